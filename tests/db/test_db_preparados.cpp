// Statements kept prepared by a session hold their tables in use: another program cannot drop or
// re-create those tables until the session frees them after a quiet spell. Against the Firebird
// server that scripts/firebird-server.sh starts; skipped when QUELVANO_FB_SERVER is not set.
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "support/FirebirdTeste.h"
#include "util/Erro.h"

#include <QThread>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>

using namespace std::chrono_literals;

namespace {

const QString TabelaNova = QStringLiteral("RECREATE TABLE T_ALVO (ID INTEGER, NOME VARCHAR(20))");

class PreparadosServidor : public ::testing::Test {
protected:
    void SetUp() override {
        const auto servidor = teste::servidorTeste();
        if (!servidor) {
            GTEST_SKIP() << teste::motivoSemServidor().toStdString();
        }
        banco_ = teste::BancoTeste::criaNoServidor(
            *servidor, {},
            {"CREATE TABLE T_ALVO (ID INTEGER, NOME VARCHAR(20))", "INSERT INTO T_ALVO VALUES (1, 'antes')"});
        banco_->configura(servico_);
        servico_.abre();
    }

    // The administrator's change, committed at once in a session of its own (whose statements,
    // kept, would hold the table in use too); the engine's message when it is refused.
    std::optional<QString> altera(const QString& sql) {
        try {
            db::Conexao administrador;
            banco_->configura(administrador);
            administrador.abre();
            db::Consulta alteracao(administrador);
            alteracao.setTexto(sql);
            alteracao.executa();
            return std::nullopt;
        } catch (const EBancoDados& e) {
            return e.mensagem();
        }
    }

    // The service's lookup: the name of row 1.
    QString nome(db::Consulta& q) {
        q.fecha();
        q.abre();
        const QString n = q.campoTexto(QStringLiteral("NOME"));
        q.fecha();
        return n;
    }

    std::unique_ptr<teste::BancoTeste> banco_;
    db::Conexao servico_;
};

TEST_F(PreparadosServidor, KeptStatementsAreFreedOnlyAfterAQuietSpellOutsideATransaction) {
    struct Caso {
        const char* quando;
        bool transacaoAberta;
        std::chrono::milliseconds folga;
        bool liberados;
    };
    const Caso casos[] = {
        {"a spell not over keeps them", false, 1h, false},
        {"an open transaction keeps them", true, 0ms, false},
        {"a quiet session frees them", false, 0ms, true},
    };
    db::Consulta q(servico_);
    q.setTexto(QStringLiteral("SELECT NOME FROM T_ALVO WHERE ID = 1"));
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.quando);
        ASSERT_EQ(nome(q), "antes"); // prepared and kept
        if (caso.transacaoAberta) {
            servico_.iniciaTransacaoMantendoSessao();
        }
        QThread::msleep(5);
        EXPECT_EQ(servico_.liberaPreparadosSeOciosa(caso.folga), caso.liberados);
        const std::optional<QString> recusa = altera(TabelaNova);
        EXPECT_EQ(recusa.has_value(), !caso.liberados) << recusa.value_or(QString()).toStdString();
        if (recusa) {
            EXPECT_TRUE(recusa->contains(QStringLiteral("in use"))) << recusa->toStdString();
        }
        servico_.desfazTransacao();
        ASSERT_FALSE(altera(QStringLiteral("DELETE FROM T_ALVO")));
        ASSERT_FALSE(altera(QStringLiteral("INSERT INTO T_ALVO VALUES (1, 'antes')")));
    }
    EXPECT_TRUE(servico_.mantemOuReabre()) << "the session itself is kept throughout";
}

TEST_F(PreparadosServidor, NextUseAfterTheFreeReadsTheNewTableOrFailsOnAMissingColumn) {
    db::Consulta q(servico_);
    q.setTexto(QStringLiteral("SELECT NOME FROM T_ALVO WHERE ID = 1"));
    ASSERT_EQ(nome(q), "antes");
    QThread::msleep(5);
    ASSERT_TRUE(servico_.liberaPreparadosSeOciosa(0ms));

    ASSERT_FALSE(altera(TabelaNova));
    ASSERT_FALSE(altera(QStringLiteral("INSERT INTO T_ALVO VALUES (1, 'depois')")));
    EXPECT_EQ(nome(q), "depois");

    QThread::msleep(5);
    ASSERT_TRUE(servico_.liberaPreparadosSeOciosa(0ms));
    ASSERT_FALSE(altera(QStringLiteral("RECREATE TABLE T_ALVO (ID INTEGER)")));
    EXPECT_THROW(nome(q), EBancoDados);
    // A statement the engine refuses costs the statement, not the session.
    EXPECT_TRUE(servico_.mantemOuReabre());
    db::Consulta outra(servico_);
    outra.setTexto(QStringLiteral("SELECT COUNT(*) AS N FROM T_ALVO"));
    outra.abre();
    EXPECT_EQ(outra.campoInteiro(QStringLiteral("N")), 0);
}

} // namespace
