// Fuzz target of the installation file: sconf.xml beside the executable, read by the data module's
// reading phase (the XML data packet, the declared columns, the de-obscuring of each value and the
// conversions into the installation values). Whatever the file holds, the reading ends with the
// values or with a message, and every de-obscured value is 8-bit text.

#include "PastaFuzz.h"
#include "data/DM.h"
#include "data/DadosConexao.h"
#include "data/UCrypto.h"
#include "data/UUtilidades.h"
#include "util/xProcs.h"

#include <QFile>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void exige(bool condicao, const char* regra, const QString& detalhe = {}) {
    if (!condicao) {
        std::fprintf(stderr, "fuzz_sconf: %s %s\n", regra, detalhe.toUtf8().constData());
        std::abort();
    }
}

bool oitoBits(const QString& texto) {
    for (const QChar c : texto) {
        if (c.unicode() > 0xFF) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const QTemporaryDir& pasta = pastaFuzz();
    // The suite's folder is never looked for: the file lies beside the "executable".
    static TDM dm(AmbienteSistema{pasta.path(), [](const QString&) { return QString(); }});

    {
        QFile f(pasta.filePath(QStringLiteral("sconf.xml")));
        exige(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the file");
        f.write(reinterpret_cast<const char*>(dados), static_cast<qint64>(tamanho));
    }

    dm.Parametros = ParametrosSCONF();
    QString erro;
    if (!dm.LeParametrosSCONF(erro)) {
        exige(!erro.isEmpty(), "a failed reading without a message");
        return 0;
    }
    exige(dm.DadosConexao().Tipo == 0 || dm.DadosConexao().Tipo == 3, "database type");
    exige(dm.DadosConexao().DriverName == (dm.DadosConexao().Tipo == 0 ? u"fB" : u"Ora"), "driver");
    exige(dm.Parametros.IntervaloTimer > 0, "timer interval");
    exige(dm.Parametros.BD_Cheq == trimControle(dm.Parametros.BD_Cheq), "registry path trimmed");

    // De-obscuring gives 8-bit text and is its own inverse on it.
    const QString amostra = QString::fromLatin1(reinterpret_cast<const char*>(dados),
                                                static_cast<qsizetype>(std::min<std::size_t>(tamanho, 512)));
    const QString claro = Decrypt(amostra, ChaveSCONFPadrao);
    exige(oitoBits(claro), "de-obscured text beyond 8 bits");
    exige(Decrypt(claro, ChaveSCONFPadrao) == amostra, "de-obscuring is not its own inverse");
    return 0;
}
