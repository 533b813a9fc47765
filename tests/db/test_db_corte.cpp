// A dead network link under the Firebird connection, played by a relay between the connection and
// the test server that blackholes sessions without closing them (nothing passes either way), as a
// dropped WAN link or a lost VPN/NAT state does. Every wait ends within its limit; the session then
// counts as lost and a new one is opened. Also the watchdog itself, without a database.
#include "ProxyContagem.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/LimitesBanco.h"
#include "platform/db/VigiaChamadas.h"
#include "support/FirebirdTeste.h"
#include "util/Erro.h"

#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

using db::Conexao;
using db::Consulta;
using namespace std::chrono_literals;

namespace {

// The limits these tests give the driver, and how much later than its limit a call may end on a
// loaded machine.
constexpr int LimiteChamada = 2;
constexpr int LimiteConexao = 2;
constexpr qint64 FolgaMs = 4000;

TEST(VigiaChamadas, ActsOnceOnACallThatOutlivesItsLimitAndNeverOnOneThatEndsInTime) {
    struct Caso {
        const char* nome;
        std::chrono::milliseconds duracao; // how long the call takes unless the action ends it
        bool esgota;
    };
    const Caso casos[] = {{"ends in time", 0ms, false}, {"blocked", 20000ms, true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        std::atomic<int> acoes{0};
        bool esgotou = false;
        QElapsedTimer relogio;
        relogio.start();
        {
            db::GuardaChamada guarda(200ms, [&] { ++acoes; });
            // An inner guard is covered by the outer one: it never acts on its own.
            db::GuardaChamada interna(1ms, [&] { acoes += 100; });
            while (acoes.load() == 0 && relogio.elapsed() < c.duracao.count()) {
                std::this_thread::sleep_for(5ms);
            }
            esgotou = guarda.esgotou();
        }
        std::this_thread::sleep_for(400ms); // a late action would show now
        EXPECT_EQ(esgotou, c.esgota);
        EXPECT_EQ(acoes.load(), c.esgota ? 1 : 0);
        EXPECT_LT(relogio.elapsed(), 200 + FolgaMs + 400);
    }
}

TEST(LimitesBanco, SettingsAreWholeSecondsWithinRangeElseTheDefault) {
    const struct {
        const char* texto;
        int esperado;
    } casos[] = {{"", 10},    {"3", 3},    {" 7 ", 7},     {"0", 10},   {"-2", 10},
                 {"2.5", 10}, {"abc", 10}, {"3600", 3600}, {"3601", 10}};
    for (const auto& c : casos) {
        EXPECT_EQ(db::LimitesBanco::leSegundos(QString::fromLatin1(c.texto), 10).count(), c.esperado)
            << c.texto;
    }
}

class CorteRede : public ::testing::Test {
protected:
    void SetUp() override {
        const auto servidor = teste::servidorTeste();
        if (!servidor) {
            GTEST_SKIP() << teste::motivoSemServidor().toStdString();
        }
        qputenv(db::LimitesBanco::VariavelChamada, QByteArray::number(LimiteChamada));
        qputenv(db::LimitesBanco::VariavelConexao, QByteArray::number(LimiteConexao));
        banco_ = teste::BancoTeste::criaNoServidor(
            *servidor, {},
            {"CREATE TABLE T_NUM (N INTEGER NOT NULL)",
             "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 3000) DO BEGIN "
             "INSERT INTO T_NUM VALUES (:I); I = I + 1; END END"});
        const QString endereco = servidor->endereco; // "host/port"
        rele_ =
            std::make_unique<ProxyContagem>(endereco.section(u'/', 0, 0), endereco.section(u'/', 1).toInt());
        banco_->configura(conexao_);
        // The same database, through the relay.
        const QString direto = banco_->database();
        conexao_.setParametro(QStringLiteral("Database"),
                              QStringLiteral("127.0.0.1/%1:").arg(rele_->porta()) + direto.section(u':', 1));
    }

    void TearDown() override {
        qunsetenv(db::LimitesBanco::VariavelChamada);
        qunsetenv(db::LimitesBanco::VariavelConexao);
    }

    // Runs `f`, which must fail with a lost session, and gives how long it took.
    template <typename F>
    qint64 falhaComSessaoPerdida(F&& f) {
        QElapsedTimer relogio;
        relogio.start();
        try {
            f();
            ADD_FAILURE() << "the call did not fail";
        } catch (const EBancoDados& e) {
            EXPECT_EQ(e.tipo(), EBancoDados::Tipo::Conexao) << e.mensagem().toStdString();
        }
        return relogio.elapsed();
    }

    // Runs `f`, which must not wait on the dead link.
    template <typename F>
    void relogioCurto(F&& f) {
        QElapsedTimer relogio;
        relogio.start();
        f();
        EXPECT_LT(relogio.elapsed(), FolgaMs);
    }

    int conta() {
        Consulta q(conexao_);
        q.setTexto(QStringLiteral("SELECT COUNT(*) AS N FROM T_NUM"));
        q.abre();
        return static_cast<int>(q.campoInteiro("N"));
    }

    std::unique_ptr<teste::BancoTeste> banco_;
    std::unique_ptr<ProxyContagem> rele_;
    Conexao conexao_;
};

TEST_F(CorteRede, SessionCutWhileIdleIsFoundDeadWithinTheLimitAndReplaced) {
    conexao_.abre();
    ASSERT_EQ(conta(), 3000);
    rele_->corta();

    QElapsedTimer relogio;
    relogio.start();
    EXPECT_FALSE(conexao_.mantemOuReabre()); // the session check waits no longer than its limit
    EXPECT_GE(relogio.elapsed(), LimiteChamada * 1000 - 100);
    EXPECT_LT(relogio.elapsed(), LimiteChamada * 1000 + FolgaMs);
    EXPECT_EQ(conta(), 3000); // the new session passes
    EXPECT_TRUE(conexao_.mantemOuReabre());
}

TEST_F(CorteRede, SessionCutInTheMiddleOfAReadFailsAsLostWithinTheLimit) {
    conexao_.abre();
    Consulta q(conexao_);
    q.setTexto(QStringLiteral("SELECT N FROM T_NUM ORDER BY N"));
    q.abre();
    ASSERT_EQ(q.campoInteiro("N"), 0);
    rele_->corta();
    // The rows already fetched in the client's buffer come first; the next batch waits on the link.
    const qint64 ms = falhaComSessaoPerdida([&] {
        for (int i = 0; i < 3000; ++i) {
            q.proximo();
        }
    });
    EXPECT_LT(ms, LimiteChamada * 1000 + FolgaMs);
    // Counted as lost: the next check replaces it without asking the dead link again.
    relogioCurto([&] { EXPECT_FALSE(conexao_.mantemOuReabre()); });
    EXPECT_EQ(conta(), 3000);
}

TEST_F(CorteRede, WritesAndTheirCommitEndWithinTheLimitOnACutSession) {
    conexao_.abre();
    Consulta w(conexao_);
    w.setTexto(QStringLiteral("INSERT INTO T_NUM VALUES (:N)"));
    w.setParametro(QStringLiteral("N"), std::int64_t{-1});
    w.executa();
    rele_->corta();
    const qint64 ms = falhaComSessaoPerdida([&] {
        w.setParametro(QStringLiteral("N"), std::int64_t{-2});
        w.executa();
    });
    EXPECT_LT(ms, LimiteChamada * 1000 + FolgaMs);
    // Closing a session whose link is dead waits for nothing.
    relogioCurto([&] { conexao_.fecha(); });
    conexao_.abre();
    EXPECT_EQ(conta(), 3001);
}

// A write that meets a row another session holds fails with the engine's own conflict short of
// the call limit, whatever the limit: the session stays (no new connection) and answers the next
// call. A conflict that outlived the limit would cost the session, as a dead link does.
TEST_F(CorteRede, WriteMeetingARowHeldElsewhereFailsWithTheConflictAndKeepsTheSession) {
    struct Caso {
        int limite;            // seconds
        qint64 esperaMinimaMs; // the write waits at least this long for the row (the engine counts
                               // its wait in whole seconds, from a timer of its own)
    };
    const Caso casos[] = {{LimiteChamada, 0}, {LimiteChamada + 2, 500}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.limite);
        qputenv(db::LimitesBanco::VariavelChamada, QByteArray::number(c.limite));
        Conexao outra;
        banco_->configura(outra);
        outra.abre();
        ASSERT_TRUE(outra.iniciaTransacaoMantendoSessao());
        Consulta trava(outra);
        trava.setTexto(QStringLiteral("UPDATE T_NUM SET N = N WHERE N = 7"));
        trava.executa();

        conexao_.abre();
        ASSERT_EQ(conta(), 3000);
        const std::uint64_t conexoes = rele_->contagem().conexoes;
        ASSERT_TRUE(conexao_.iniciaTransacaoMantendoSessao());
        Consulta w(conexao_);
        w.setTexto(QStringLiteral("UPDATE T_NUM SET N = -7 WHERE N = 7"));
        QElapsedTimer relogio;
        relogio.start();
        try {
            w.executa();
            ADD_FAILURE() << "the write did not fail";
        } catch (const EBancoDados& e) {
            EXPECT_NE(e.tipo(), EBancoDados::Tipo::Conexao) << e.mensagem().toStdString();
            EXPECT_TRUE(e.mensagem().contains(QStringLiteral("lock"))) << e.mensagem().toStdString();
        }
        EXPECT_GE(relogio.elapsed(), c.esperaMinimaMs);
        EXPECT_LT(relogio.elapsed(), c.limite * 1000);
        conexao_.desfazTransacao();
        outra.desfazTransacao();
        EXPECT_TRUE(conexao_.aberta());
        EXPECT_EQ(conta(), 3000);
        EXPECT_EQ(rele_->contagem().conexoes, conexoes);
        conexao_.fecha();
    }
}

TEST_F(CorteRede, AttachDuringAnOutageFailsWithinItsLimitAndSucceedsOnceTheLinkIsBack) {
    rele_->defineInterrupcao(true);
    const qint64 ms = falhaComSessaoPerdida([&] { conexao_.abre(); });
    EXPECT_LT(ms, LimiteConexao * 1000 + FolgaMs);
    EXPECT_FALSE(conexao_.aberta());
    rele_->defineInterrupcao(false);
    conexao_.abre();
    EXPECT_EQ(conta(), 3000);
}

} // namespace
