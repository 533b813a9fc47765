/*
 * Prepares the starting states for tests of a connection's session check. One helper asks the
 * engine for a connection's session number, the other deletes that session through a second
 * connection, and the case table combines them with armed driver failures. The cases only set up
 * the state; running the check is left to the caller.
 */
#include "support/SessaoTeste.h"

#include "platform/db/Consulta.h"

#include <gtest/gtest.h>

namespace teste {

std::int64_t numeroDaSessao(db::Conexao& conexao) {
    db::Consulta q(conexao);
    q.setTexto(QStringLiteral("SELECT CURRENT_CONNECTION AS N FROM RDB$DATABASE"));
    q.abre();
    return q.campoInteiro("N");
}

void encerraSessao(const BancoTeste& banco, std::int64_t numero) {
    db::Conexao outra;
    banco.configura(outra);
    outra.abre();
    db::Consulta mata(outra);
    mata.setTexto(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :N"));
    mata.setParametro("N", numero);
    mata.executa();
}

std::vector<CasoSessao> casosDaSessao(const BancoTeste& banco, ChamadaDriver verificacao,
                                      EBancoDados::Tipo tipo) {
    // The lambda captures this pointer, not a copy, so banco must outlive the returned cases.
    const BancoTeste* b = &banco;
    return {
        {"serves", [](db::Conexao&, FalhasDriver&) {}, true},
        {"closed", [](db::Conexao& c, FalhasDriver&) { c.fecha(); }, false},
        {"ended by another session",
         [b](db::Conexao& c, FalhasDriver&) { encerraSessao(*b, numeroDaSessao(c)); }, false},
        {"the check finds the network gone",
         [verificacao, tipo](db::Conexao&, FalhasDriver& f) { f.arma(verificacao, 1, falhaDeRede(tipo)); },
         false},
        {"a statement found the network gone",
         [](db::Conexao& c, FalhasDriver& f) {
             f.arma(ChamadaDriver::Busca, 1, falhaDeRede(EBancoDados::Tipo::Comando));
             db::Consulta q(c);
             q.setTexto(QStringLiteral("SELECT 1 AS N FROM RDB$DATABASE"));
             // The expected exception is consumed here, so the case ends normally with the failure
             // already met on the connection.
             EXPECT_THROW(q.abre(), EBancoDados);
         },
         false},
    };
}

} // namespace teste
