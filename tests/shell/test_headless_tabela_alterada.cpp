// The service on a shared database whose administrator changes a table while the service runs:
// the statements it keeps prepared hold their tables in use only until a quiet spell, after which
// the change passes and the next request is prepared against the table as it is then. Skipped
// without the test server.
#include "data/DM.h"
#include "support/BaseGestaoTeste.h"
#include "support/FirebirdTeste.h"
#include "support/HeadlessTeste.h"
#include "support/exchange_linhas.h"
#include "util/Cp1252.h"
#include "util/Erro.h"

#include <csignal>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Short enough for a test, long enough that the change tried right after a file surely comes
// within it on a loaded machine.
constexpr int FolgaS = 10;

// The authorised buyers' table as the administrator re-creates it: without the foreign key, and
// in the second form without the column the customer lookup searches.
const QString TabelaAutorizados = QStringLiteral(
    "RECREATE TABLE TAB_CLIENTE_AUTORIZ (COD_CLIENTE INTEGER NOT NULL, NUM_CGC_CPF VARCHAR(19) NOT NULL, "
    "DES_AUTORIZADO VARCHAR(50))");
const QString TabelaAutorizadosSemCpf = QStringLiteral(
    "RECREATE TABLE TAB_CLIENTE_AUTORIZ (COD_CLIENTE INTEGER NOT NULL, DES_AUTORIZADO VARCHAR(50))");

QString linhaDoIdentificador(const QString& cpf, const QString& seq) {
    CamposConsulta campos;
    campos.seq = seq;
    campos.identificador = cpf.rightJustified(19, u'0');
    campos.loja = QStringLiteral("0001");
    return linhaConsulta(campos);
}

// One change of the administrator, committed at once; the engine's message when it is refused.
std::optional<QString> tentaAlterar(db::Conexao& administrador, const QString& sql) {
    try {
        executaSql(administrador, sql);
        return std::nullopt;
    } catch (const EBancoDados& e) {
        return e.mensagem();
    }
}

// The same through a session of its own: the administrator's own statements, kept, would hold the
// table in use too.
std::optional<QString> tentaAlterar(const InstalacaoHeadless& inst, const QString& sql) {
    return tentaAlterar(inst.conectaBanco()->FCnxGestao, sql);
}

TEST(HeadlessTabelaAlterada, TableChangedUnderPreparedStatementsPassesAfterAQuietSpellAndTheNextFileUsesIt) {
    InstalacaoHeadless inst(ProgramaHeadless::Quelvanod);
    if (!inst.usaServidor()) {
        GTEST_SKIP() << teste::motivoSemServidor().toStdString();
    }
    inst.gravaSconf();
    ProcessoHeadless servico(inst.exe, inst.argumentos({QStringLiteral("--debug")}),
                             inst.ambiente() << QStringLiteral("QUELVANO_DB_IDLE_RELEASE=%1").arg(FolgaS));
    ASSERT_TRUE(servico.inicia());
    ASSERT_TRUE(servico.esperaAtivo()) << servico.relato().toStdString();

    // A file answered: its statements stay prepared, and their tables in use. The administrator's
    // session is open beforehand, so that the change comes right after the reply.
    std::unique_ptr<TDM> administrador = inst.conectaBanco();
    inst.deixaPedido(QStringLiteral("RETAG.001"), {linhaClienteDemo()});
    ASSERT_TRUE(esperaAte([&] { return inst.existe(inst.recebe, QStringLiteral("RETAG.001")); }))
        << servico.relato().toStdString();
    const std::optional<QString> recusa = tentaAlterar(administrador->FCnxGestao, TabelaAutorizados);
    administrador.reset();
    ASSERT_TRUE(recusa.has_value()) << "the change passed while the statements were kept";
    EXPECT_TRUE(recusa->contains(QStringLiteral("in use"))) << recusa->toStdString();
    ASSERT_TRUE(esperaAte([&] { return inst.linhasRegistro() == 1; })) << servico.relato().toStdString();

    // After the quiet spell the same change passes.
    ASSERT_TRUE(esperaAte([&] { return !tentaAlterar(inst, TabelaAutorizados); }, FolgaS * 5000))
        << servico.relato().toStdString();
    ASSERT_FALSE(tentaAlterar(
        inst, QStringLiteral("INSERT INTO TAB_CLIENTE_AUTORIZ VALUES (1001, '22233344405', 'JOSE')")));

    // The next file is answered from the new table: the buyer it authorises finds the customer.
    inst.deixaPedido(QStringLiteral("RETAG.002"),
                     {linhaDoIdentificador(QStringLiteral("22233344405"), QStringLiteral("000002"))});
    ASSERT_TRUE(esperaAte([&] { return inst.linhasRegistro() == 2; })) << servico.relato().toStdString();
    EXPECT_TRUE(
        deCp1252(inst.conteudo(inst.recebe, QStringLiteral("RETAG.002"))).contains(u"MARIA DA SILVA"));

    // The column the lookup searches dropped, once the statements are freed again: the next file
    // fails as a statement that cannot be prepared does, and the service goes on.
    ASSERT_TRUE(esperaAte([&] { return !tentaAlterar(inst, TabelaAutorizadosSemCpf); }, FolgaS * 5000))
        << servico.relato().toStdString();
    inst.deixaPedido(QStringLiteral("RETAG.003"), {linhaClienteDemo(QStringLiteral("000003"))});
    ASSERT_TRUE(servico.esperaErro(QStringLiteral("Exceção não tratada em bloco protegido: ")))
        << servico.relato().toStdString();
    EXPECT_TRUE(esperaAte([&] { return inst.arquivos(inst.manda).isEmpty(); }))
        << servico.relato().toStdString();
    EXPECT_FALSE(inst.existe(inst.recebe, QStringLiteral("RETAG.003")));
    EXPECT_EQ(inst.linhasRegistro(), 2);
    EXPECT_TRUE(servico.rodando()) << servico.relato().toStdString();

    // The table back as the lookup needs it: the next file is answered.
    ASSERT_TRUE(esperaAte([&] { return !tentaAlterar(inst, TabelaAutorizados); }, FolgaS * 5000));
    inst.deixaPedido(QStringLiteral("RETAG.004"), {linhaClienteDemo(QStringLiteral("000004"))});
    ASSERT_TRUE(esperaAte([&] { return inst.linhasRegistro() == 3; })) << servico.relato().toStdString();
    EXPECT_TRUE(inst.existe(inst.recebe, QStringLiteral("RETAG.004")));

    servico.sinal(SIGTERM);
    ASSERT_TRUE(servico.esperaFim()) << servico.relato().toStdString();
    EXPECT_EQ(servico.codigoSaida(), 0);
}

} // namespace
