// Fuzz target of the registry file's header check: page 0 of a Jet database, its signature and
// version, the masked creation date and the database password. Whatever the page holds, the check
// ends with a verdict, and only a valid header can accept a password.

#include "platform/db/AccessMdb.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void exige(bool condicao, const char* regra) {
    if (!condicao) {
        std::fprintf(stderr, "fuzz_cabecalho_jet: %s\n", regra);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const QByteArray pagina(reinterpret_cast<const char*>(dados), static_cast<qsizetype>(tamanho));
    const db::CabecalhoJet cabecalho(pagina);
    // The bytes after the header, read as UTF-16, are a candidate password of any length.
    const QByteArray resto = pagina.mid(db::CabecalhoJet::TamanhoCabecalho);
    const QString candidata =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(resto.constData()), resto.size() / 2);
    const bool confere = cabecalho.senhaConfere(candidata);
    const bool valido = cabecalho.situacao() == db::CabecalhoJet::Situacao::Valido;
    exige(valido || !confere, "a header that is not valid accepted a password");
    exige(valido || !cabecalho.senhaConfere(QString()), "a header that is not valid accepted no password");
    if (valido) {
        exige(cabecalho.versao() == db::CabecalhoJet::VersaoJet4, "a valid header of another version");
        exige(cabecalho.temSenha() || confere, "a header without a password refused a candidate");
        exige(!cabecalho.temSenha() || !cabecalho.senhaConfere(QString()),
              "a password-protected header accepted the empty password");
    }
    return 0;
}
