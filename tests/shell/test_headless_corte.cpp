// The service program while the network between it and its database server fails without closing
// anything (a dropped WAN link, a lost VPN/NAT state), played by a relay in this process that
// blackholes sessions: a session cut while idle, one cut in the middle of a file, an outage with
// requests waiting, SIGTERM during each, and the pings of the service manager's watchdog, which
// come from the event loop and stop while it is held.
//
// The limits come from this test's environment when it sets QUELVANO_DB_TIMEOUT and
// QUELVANO_DB_CONNECT_TIMEOUT (each test prints what it measured), else short ones.

#include "ProxyContagem.h"
#include "support/FirebirdTeste.h"
#include "support/HeadlessTeste.h"
#include "support/SocketNotificacao.h"
#include "support/exchange_linhas.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>

namespace {

const QString ErroReconexao = QStringLiteral("Erro ao tentar reconectar-se ao banco de dados ");
const QString SemResposta = QStringLiteral("não respondeu");
// How much later than the limits a step may end on a loaded machine.
constexpr qint64 FolgaMs = 6000;
// Time the exchange leaves after a failed re-open before it tries again.
constexpr qint64 IntervaloReconexaoMs = 2000;

int limiteDoAmbiente(const char* variavel, int curto) {
    bool ok = false;
    const int v = qEnvironmentVariable(variavel).toInt(&ok);
    return ok && v > 0 ? v : curto;
}

const int LimiteChamadaS = limiteDoAmbiente("QUELVANO_DB_TIMEOUT", 3);
const int LimiteConexaoS = limiteDoAmbiente("QUELVANO_DB_CONNECT_TIMEOUT", 2);

void informa(const char* medida, qint64 ms) {
    std::cout << "[medida] " << medida << ": " << ms << " ms (limits " << LimiteChamadaS << " s / "
              << LimiteConexaoS << " s)" << std::endl;
}

// The service program on a database of the test server reached through the relay, started with
// --debug and already exchanging.
class HeadlessCorte : public ::testing::Test {
protected:
    void SetUp() override {
        if (!inst.usaServidor()) {
            GTEST_SKIP() << teste::motivoSemServidor().toStdString();
        }
        const QString endereco = inst.sconf.campos[1]; // "host/port" of the server
        rele =
            std::make_unique<ProxyContagem>(endereco.section(u'/', 0, 0), endereco.section(u'/', 1).toInt());
        inst.sconf.campos[1] = QStringLiteral("127.0.0.1/%1").arg(rele->porta());
        inst.gravaSconf();
    }

    void inicia(const QStringList& extras = {}) {
        servico = std::make_unique<ProcessoHeadless>(
            inst.exe, inst.argumentos({QStringLiteral("--headless"), QStringLiteral("--debug")}),
            inst.ambiente() << QStringLiteral("QUELVANO_DB_TIMEOUT=%1").arg(LimiteChamadaS)
                            << QStringLiteral("QUELVANO_DB_CONNECT_TIMEOUT=%1").arg(LimiteConexaoS)
                            << extras);
        ASSERT_TRUE(servico->inicia());
        ASSERT_TRUE(servico->esperaAtivo()) << servico->relato().toStdString();
    }

    // A request answered: the reply is published.
    bool respondido(const QString& nome, qint64 prazoMs = 20000) {
        return esperaAte([&] { return inst.existe(inst.recebe, nome); }, static_cast<int>(prazoMs));
    }

    // A request of many consultation lines, whose file takes a while: the link is cut as soon as it
    // is claimed, in the middle of its statements.
    void cortaNoMeioDe(const QString& nome) {
        QStringList linhas;
        for (int i = 1; i <= 400; ++i) {
            linhas << linhaClienteDemo(QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')));
        }
        const QString tomado = QStringLiteral("PDVTMP.") + nome.mid(6, 3);
        inst.deixaPedido(nome, linhas);
        ASSERT_TRUE(esperaAteRapido([&] { return inst.existe(inst.manda, tomado); }))
            << servico->relato().toStdString();
        rele->corta();
    }

    // Polls without sleeping between two looks.
    static bool esperaAteRapido(const std::function<bool()>& condicao, int prazoMs = 20000) {
        QElapsedTimer relogio;
        relogio.start();
        while (!condicao()) {
            if (relogio.elapsed() > prazoMs) {
                return false;
            }
            QThread::usleep(200);
        }
        return true;
    }

    // SIGTERM, and how long until the program ended (exit status 0, settings saved).
    qint64 terminaPorSigterm() {
        QElapsedTimer relogio;
        relogio.start();
        servico->sinal(SIGTERM);
        EXPECT_TRUE(servico->esperaFim(static_cast<int>(LimiteChamadaS * 1000 + 2000 + FolgaMs)))
            << servico->relato().toStdString();
        const qint64 ms = relogio.elapsed();
        EXPECT_TRUE(servico->terminouNormalmente());
        EXPECT_EQ(servico->codigoSaida(), 0) << servico->relato().toStdString();
        EXPECT_TRUE(QFile::exists(inst.caminhoIni()));
        EXPECT_LT(ms, LimiteChamadaS * 1000 + 2000 + FolgaMs);
        return ms;
    }

    InstalacaoHeadless inst{ProgramaHeadless::Quelvanod};
    std::unique_ptr<ProxyContagem> rele;
    std::unique_ptr<ProcessoHeadless> servico;
};

TEST_F(HeadlessCorte, SessionCutWhileIdleCostsARequestOneLimitAndSigtermEndsTheServiceAsQuickly) {
    inicia();
    inst.deixaPedido(QStringLiteral("RETAG.001"), {linhaClienteDemo()});
    ASSERT_TRUE(respondido(QStringLiteral("RETAG.001"))) << servico->relato().toStdString();
    // The reply goes out before the register row is written: the file is done once its row is there.
    ASSERT_TRUE(esperaAte([&] { return inst.linhasRegistro() == 1; })) << servico->relato().toStdString();

    rele->corta();
    QElapsedTimer relogio;
    relogio.start();
    inst.deixaPedido(QStringLiteral("RETAG.002"), {linhaClienteDemo()});
    ASSERT_TRUE(respondido(QStringLiteral("RETAG.002"), LimiteChamadaS * 1000 + FolgaMs + 10000))
        << servico->relato().toStdString();
    const qint64 ms = relogio.elapsed();
    informa("cut while idle -> answer", ms);
    // The session check waited for its whole limit, then a new session answered.
    EXPECT_GE(ms, LimiteChamadaS * 1000 - 200);
    EXPECT_LT(ms, LimiteChamadaS * 1000 + FolgaMs);
    ASSERT_TRUE(esperaAte([&] { return inst.linhasRegistro() == 2; })) << servico->relato().toStdString();

    // Cut again while idle: the closing's log write waits for its limit, fails with one line, and
    // the closing goes on.
    rele->corta();
    informa("cut while idle, SIGTERM -> exit", terminaPorSigterm());
    EXPECT_EQ(servico->erros().count(QStringLiteral("Exceção não tratada em bloco protegido: ")), 1)
        << servico->relato().toStdString();
    EXPECT_TRUE(servico->erros().contains(SemResposta)) << servico->relato().toStdString();
    EXPECT_EQ(inst.descricoesLog(), QStringList{QStringLiteral("Abertura")});
}

TEST_F(HeadlessCorte, SessionCutInTheMiddleOfAFileEndsItsTickWithinTheLimitAndTheNextRequestIsAnswered) {
    inicia();
    inst.deixaPedido(QStringLiteral("RETAG.001"), {linhaClienteDemo()});
    ASSERT_TRUE(respondido(QStringLiteral("RETAG.001"))) << servico->relato().toStdString();
    // The reply goes out before the register row is written: the file is done once its row is there.
    ASSERT_TRUE(esperaAte([&] { return inst.linhasRegistro() == 1; })) << servico->relato().toStdString();

    cortaNoMeioDe(QStringLiteral("RETAG.002"));
    QElapsedTimer relogio;
    relogio.start();
    inst.deixaPedido(QStringLiteral("RETAG.003"), {linhaClienteDemo()});
    ASSERT_TRUE(respondido(QStringLiteral("RETAG.003"), LimiteChamadaS * 1000 + FolgaMs + 10000))
        << servico->relato().toStdString();
    informa("cut in the middle of a file -> next request answered", relogio.elapsed());
    EXPECT_LT(relogio.elapsed(), LimiteChamadaS * 1000 + FolgaMs);
    // The file under way when the link died ends as any database failure while answering does: no
    // reply, its claimed file removed, one line saying the database did not answer.
    EXPECT_FALSE(inst.existe(inst.recebe, QStringLiteral("RETAG.002")));
    EXPECT_TRUE(esperaAte([&] { return inst.arquivos(inst.manda).isEmpty(); }));
    // The reply can be in place before this process has read the service's standard error.
    EXPECT_TRUE(servico->esperaErro(SemResposta, 5000)) << servico->relato().toStdString();

    // SIGTERM while a call waits on a link cut under a file.
    cortaNoMeioDe(QStringLiteral("RETAG.004"));
    informa("cut in the middle of a file, SIGTERM -> exit", terminaPorSigterm());
}

TEST_F(HeadlessCorte, OutageWithARequestWaitingIsAnsweredSoonAfterTheLinkIsBackAndSigtermEndsTheService) {
    inicia();
    inst.deixaPedido(QStringLiteral("RETAG.001"), {linhaClienteDemo()});
    ASSERT_TRUE(respondido(QStringLiteral("RETAG.001"))) << servico->relato().toStdString();
    // The reply goes out before the register row is written: the file is done once its row is there.
    ASSERT_TRUE(esperaAte([&] { return inst.linhasRegistro() == 1; })) << servico->relato().toStdString();

    rele->defineInterrupcao(true);
    QElapsedTimer relogio;
    relogio.start();
    const QByteArray pedido = arquivoPedido({linhaClienteDemo()});
    inst.deixaPedido(QStringLiteral("RETAG.002"), {linhaClienteDemo()});
    const qint64 duracaoMs = qEnvironmentVariableIntValue("QUELVANO_TEST_OUTAGE_S") > 0
                                 ? qEnvironmentVariableIntValue("QUELVANO_TEST_OUTAGE_S") * 1000
                                 : (LimiteChamadaS + 2 * LimiteConexaoS) * 1000 + 2 * IntervaloReconexaoMs;
    // The first line comes once the session check and the attach after it reached their limits.
    ASSERT_TRUE(servico->esperaErro(ErroReconexao, static_cast<int>(duracaoMs + FolgaMs)))
        << servico->relato().toStdString();
    while (relogio.elapsed() < duracaoMs) {
        QThread::msleep(50);
    }
    // The request waited, untouched, with at most one line per attempt (a repeat of the same line is
    // counted in the error list, not written again): attempts are spaced by the attach limit and
    // the time left after a failure, not made on every tick.
    EXPECT_EQ(inst.conteudo(inst.manda, QStringLiteral("RETAG.002")), pedido);
    const qint64 tentativas = servico->erros().count(ErroReconexao);
    EXPECT_LE(tentativas, duracaoMs / (LimiteConexaoS * 1000 + IntervaloReconexaoMs) + 1)
        << servico->relato().toStdString();

    rele->defineInterrupcao(false);
    relogio.restart();
    ASSERT_TRUE(respondido(QStringLiteral("RETAG.002"),
                           LimiteConexaoS * 1000 + IntervaloReconexaoMs + FolgaMs + 10000))
        << servico->relato().toStdString();
    informa("outage over -> answer", relogio.elapsed());
    EXPECT_LT(relogio.elapsed(), LimiteConexaoS * 1000 + IntervaloReconexaoMs + FolgaMs);

    // SIGTERM during an outage, with a request waiting: once the file's commit is over, so that the
    // outage meets the check before the claim, not the end of RETAG.002.
    ASSERT_TRUE(esperaAte([&] { return inst.linhasRegistro() == 2; })) << servico->relato().toStdString();
    const QString Encontrou = QStringLiteral("|| Encontrou Arquivo");
    const qsizetype antes = servico->saida().count(Encontrou);
    rele->defineInterrupcao(true);
    inst.deixaPedido(QStringLiteral("RETAG.003"), {linhaClienteDemo()});
    // The tick found it and its session check is waiting on the dead link (the repeated
    // re-open line is counted in the error list, not written again, so the trace tells).
    ASSERT_TRUE(
        esperaAte([&] { return servico->saida().count(Encontrou) > antes; }, static_cast<int>(FolgaMs)))
        << servico->relato().toStdString();
    QThread::msleep(static_cast<unsigned long>(LimiteChamadaS * 1000));
    informa("outage, SIGTERM -> exit", terminaPorSigterm());
    EXPECT_TRUE(inst.existe(inst.manda, QStringLiteral("RETAG.003")));
}

TEST_F(HeadlessCorte, WatchdogPingsComeFromTheEventLoopAndStopWhileItIsHeld) {
    SocketNotificacao socket;
    // A watchdog of one second: a ping every half second.
    inicia({socket.variavel(), QStringLiteral("WATCHDOG_USEC=1000000")});
    ASSERT_TRUE(socket.espera(QStringLiteral("READY=1"))) << servico->relato().toStdString();
    const QString Vivo = QStringLiteral("WATCHDOG=1");
    QThread::msleep(4000);
    const QList<qint64> saudavel = socket.momentos(Vivo);
    ASSERT_GE(saudavel.size(), 5) << servico->relato().toStdString();
    // At the asked rate: about two a second, never a burst.
    const double porSegundo = static_cast<double>(saudavel.size() - 1) * 1000.0 /
                              static_cast<double>(saudavel.last() - saudavel.first());
    EXPECT_GT(porSegundo, 1.0);
    EXPECT_LT(porSegundo, 3.0);

    // A request on a cut session holds the event loop for the call limit: no ping meanwhile.
    inst.deixaPedido(QStringLiteral("RETAG.001"), {linhaClienteDemo()});
    ASSERT_TRUE(respondido(QStringLiteral("RETAG.001"))) << servico->relato().toStdString();
    // The reply goes out before the register row is written: the file is done once its row is there.
    ASSERT_TRUE(esperaAte([&] { return inst.linhasRegistro() == 1; })) << servico->relato().toStdString();
    rele->corta();
    const qsizetype antes = socket.momentos(Vivo).size();
    inst.deixaPedido(QStringLiteral("RETAG.002"), {linhaClienteDemo()});
    ASSERT_TRUE(respondido(QStringLiteral("RETAG.002"), LimiteChamadaS * 1000 + FolgaMs + 10000))
        << servico->relato().toStdString();
    QThread::msleep(2000);
    const QList<qint64> depois = socket.momentos(Vivo).mid(antes - 1);
    qint64 maiorIntervalo = 0;
    for (qsizetype i = 1; i < depois.size(); ++i) {
        maiorIntervalo = std::max(maiorIntervalo, depois[i] - depois[i - 1]);
    }
    EXPECT_GE(maiorIntervalo, LimiteChamadaS * 1000 - 600);
    // And they came back once the loop was free.
    EXPECT_GE(depois.size(), 4);
    informa("longest gap between two pings while a call waited on a cut session", maiorIntervalo);
    terminaPorSigterm();
}

} // namespace
