#include "data/ConferenciaSCONF.h"

#include "data/EscritaSCONF.h"
#include "data/UCrypto.h"
#include "util/Erro.h"

#include <QRegularExpression>

namespace {

// The columns the system reads.
constexpr int ColunasLidas[] = {1, 3, 5, 6, 7, 8, 9, 15, 20, 21, 23, 24, 25, 26, 29};
constexpr int ColunaTipo = 3;
constexpr int ColunasPastas[] = {23, 24};

// "/srv/pdv", "C:\PDV", "\\servidor\pdv": the folders of either platform.
bool caminhoAbsoluto(const QString& pasta) {
    static const QRegularExpression formato(QStringLiteral(R"(^(/|\\\\|[A-Za-z]:[\\/]))"));
    return formato.match(pasta).hasMatch();
}

bool temControle(const QString& texto) {
    for (const QChar c : texto) {
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool CamposSCONFIlegiveis(const QMap<int, QString>& valores) {
    // A whole number other than 0 and 3 is plainly a wrong type, and told as such; another key
    // makes most digits something else.
    const QString tipo = valores.value(ColunaTipo).trimmed();
    bool numero = false;
    static_cast<void>(tipo.toInt(&numero));
    if (!tipo.isEmpty() && !numero) {
        return true;
    }
    for (const int coluna : ColunasPastas) {
        const QString pasta = valores.value(coluna).trimmed();
        // Another key changes every character, the first one of "/srv" or "C:\" included.
        if (!pasta.isEmpty() && !caminhoAbsoluto(pasta)) {
            return true;
        }
    }
    for (const int coluna : ColunasLidas) {
        if (temControle(valores.value(coluna).trimmed())) {
            return true;
        }
    }
    return false;
}

bool SconfLidoComOutraChave(const AmbienteSistema& ambiente) {
    try {
        return CamposSCONFIlegiveis(LeCamposSCONF(GetSCONFFileName(ambiente), ChaveSCONF(ambiente.variavel)));
    } catch (const EQuelvano&) {
        return false;
    }
}
