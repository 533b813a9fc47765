// The headless program run as a separate process while its database goes away and comes back (a
// database on the test server, shut down and brought back on line), and with a consultation
// register it cannot read.

#include "support/FirebirdTeste.h"
#include "support/HeadlessTeste.h"
#include "support/ImpressaoQt.h"
#include "support/exchange_linhas.h"
#include "util/Cp1252.h"

#include <QFile>
#include <QRegularExpression>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString ErroReconexao = QStringLiteral("Erro ao tentar reconectar-se ao banco de dados ");

// An installation whose database is on the test server, its service started with --debug and
// already exchanging.
class HeadlessBancoForaDoAr : public TesteHeadless {
protected:
    void SetUp() override {
        if (!inst.usaServidor()) {
            GTEST_SKIP() << teste::motivoSemServidor().toStdString();
        }
        inst.gravaSconf();
        servico = std::make_unique<ProcessoHeadless>(
            inst, QStringList{QStringLiteral("--headless"), QStringLiteral("--debug")});
        ASSERT_TRUE(servico->inicia());
        ASSERT_TRUE(servico->esperaAtivo()) << servico->relato().toStdString();
    }

    InstalacaoHeadless inst{GetParam()};
    std::unique_ptr<ProcessoHeadless> servico;
};
INSTANCIA_PROGRAMAS_HEADLESS(HeadlessBancoForaDoAr);

TEST_P(HeadlessBancoForaDoAr, RequestsWaitUntouchedWhileTheDatabaseIsAwayAndAreAnsweredOnceItIsBack) {

    inst.deixaPedido(QStringLiteral("RETAG.001"), {linhaClienteDemo()});
    ASSERT_TRUE(esperaAte([&] { return inst.existe(inst.recebe, QStringLiteral("RETAG.001")); }))
        << servico->relato().toStdString();
    // The reply goes out before the register row is written: the first file is done once its row is
    // there (a server database can be read while the service runs).
    ASSERT_TRUE(esperaAte([&] { return inst.linhasRegistro() == 1; })) << servico->relato().toStdString();

    inst.tiraBancoDoAr();
    const QByteArray pedido = arquivoPedido({linhaClienteDemo()});
    inst.deixaPedido(QStringLiteral("RETAG.002"), {linhaClienteDemo()});
    ASSERT_TRUE(servico->esperaErro(ErroReconexao)) << servico->relato().toStdString();
    // A few more ticks: each tries again and leaves the request alone (the error list counts the
    // repeated line on its entry).
    const qsizetype encontradas = servico->saida().count(QStringLiteral("Encontrou Arquivo"));
    ASSERT_TRUE(esperaAte([&] {
        return servico->saida().count(QStringLiteral("Encontrou Arquivo")) >= encontradas + 3;
    })) << servico->relato().toStdString();
    EXPECT_EQ(inst.arquivos(inst.manda), QStringList{QStringLiteral("RETAG.002")});
    EXPECT_EQ(inst.conteudo(inst.manda, QStringLiteral("RETAG.002")), pedido);
    EXPECT_EQ(inst.arquivos(inst.recebe), QStringList{QStringLiteral("RETAG.001")});
    EXPECT_TRUE(servico->rodando());

    inst.voltaBancoAoAr();
    ASSERT_TRUE(esperaAte([&] { return inst.existe(inst.recebe, QStringLiteral("RETAG.002")); }))
        << servico->relato().toStdString();
    const QString resposta = deCp1252(inst.conteudo(inst.recebe, QStringLiteral("RETAG.002")));
    EXPECT_EQ(resposta.size(), 496);
    EXPECT_EQ(resposta.mid(39, 30).trimmed(), "NADA CONSTA");
    EXPECT_TRUE(esperaAte([&] { return inst.arquivos(inst.manda).isEmpty(); }));

    servico->sinal(SIGTERM);
    ASSERT_TRUE(servico->esperaFim()) << servico->relato().toStdString();
    EXPECT_EQ(servico->codigoSaida(), 0);
    // Every error-list entry (the database's message runs over several lines) is about reconnecting.
    const QRegularExpression inicioEntrada(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d - "));
    for (const QString& linha : servico->linhasErro()) {
        if (inicioEntrada.match(linha).hasMatch()) {
            EXPECT_TRUE(linha.contains(ErroReconexao)) << linha.toStdString();
        }
    }
    EXPECT_EQ(inst.linhasRegistro(), 2);
    EXPECT_EQ(inst.descricoesLog(), (QStringList{"Abertura", "Fechamento"}));
}

TEST_P(HeadlessBancoForaDoAr, DatabaseAwayAtClosingCostsOneErrorLineAndTheServiceStillEnds) {

    // A waiting request makes every tick re-open the connection, which fails while the database is
    // away.
    inst.tiraBancoDoAr();
    inst.deixaPedido(QStringLiteral("RETAG.006"), {linhaClienteDemo()});
    ASSERT_TRUE(servico->esperaErro(ErroReconexao)) << servico->relato().toStdString();

    // The log cannot be written: one line, and the closing goes on, settings saved.
    servico->sinal(SIGTERM);
    ASSERT_TRUE(servico->esperaFim()) << servico->relato().toStdString();
    EXPECT_EQ(servico->codigoSaida(), 0);
    EXPECT_EQ(servico->erros().count(QStringLiteral("Exceção não tratada em bloco protegido: ")), 1)
        << servico->relato().toStdString();
    EXPECT_TRUE(QFile::exists(inst.caminhoIni()));
    // The request waits for the next run, untouched.
    EXPECT_TRUE(inst.existe(inst.manda, QStringLiteral("RETAG.006")));
    inst.voltaBancoAoAr();
    EXPECT_EQ(inst.descricoesLog(), QStringList{"Abertura"});
}

class HeadlessBanco : public TesteHeadless {};
INSTANCIA_PROGRAMAS_HEADLESS(HeadlessBanco);

TEST_P(HeadlessBanco, RegisterThatCannotBeReadIsReportedAndTheServiceStillAnswers) {
    InstalacaoHeadless inst(GetParam());
    // The history and the register both name this column.
    inst.base.executaSql(QStringLiteral("ALTER TABLE TAB_QUELVANO DROP OPERADOR_CX;"));
    inst.gravaSconf();
    ProcessoHeadless servico(inst, {QStringLiteral("--headless"), QStringLiteral("--debug")});
    ASSERT_TRUE(servico.inicia());
    ASSERT_TRUE(servico.esperaAtivo()) << servico.relato().toStdString();
    // Loading today's history at activation fails: an error-list line, no message box.
    ASSERT_TRUE(servico.esperaErro(QStringLiteral("Exceção não tratada em bloco protegido: ")))
        << servico.relato().toStdString();
    EXPECT_TRUE(servico.caixas().isEmpty()) << servico.relato().toStdString();
    const qsizetype antes = servico.linhasErro().size();

    // The reply is published before the register fails.
    inst.deixaPedido(QStringLiteral("RETAG.005"), {linhaClienteDemo()});
    ASSERT_TRUE(esperaAte([&] { return inst.existe(inst.recebe, QStringLiteral("RETAG.005")); }))
        << servico.relato().toStdString();
    EXPECT_EQ(deCp1252(inst.conteudo(inst.recebe, QStringLiteral("RETAG.005"))).size(), 496);
    // The register fails with the history's own message: the error list counts it on that entry
    // instead of writing it again. The service goes on answering.
    inst.deixaPedido(QStringLiteral("RETAG.006"), {linhaClienteDemo()});
    ASSERT_TRUE(esperaAte([&] { return inst.existe(inst.recebe, QStringLiteral("RETAG.006")); }))
        << servico.relato().toStdString();
    EXPECT_EQ(servico.linhasErro().size(), antes) << servico.relato().toStdString();

    servico.sinal(SIGTERM);
    ASSERT_TRUE(servico.esperaFim()) << servico.relato().toStdString();
    EXPECT_EQ(servico.codigoSaida(), 0);
    EXPECT_EQ(inst.descricoesLog(), (QStringList{"Abertura", "Fechamento"}));
}

} // namespace
