// The same connection over TCP, against the Firebird server that scripts/firebird-server.sh starts
// on 127.0.0.1. Skipped when QUELVANO_FB_SERVER is not set.
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "support/FirebirdTeste.h"
#include "util/Erro.h"

#include <gtest/gtest.h>
#include <ibase.h>

using db::CampoDeclarado;
using db::Conexao;
using db::Consulta;

namespace {

class ServidorFirebird : public ::testing::Test {
protected:
    void SetUp() override {
        const auto servidor = teste::servidorTeste();
        if (!servidor) {
            GTEST_SKIP() << teste::motivoSemServidor().toStdString();
        }
        servidor_ = *servidor;
        banco_ = teste::BancoTeste::criaNoServidor(
            servidor_, {},
            {"CREATE TABLE T_REG (COD_LOJA INTEGER NOT NULL, DES_CLIENTE VARCHAR(50), VAL_VENDA "
             "NUMERIC(15,2), "
             "DTA_CONSULTA TIMESTAMP)",
             "INSERT INTO T_REG VALUES (1, 'Joaquim Ação', 1234567890123.45, '2026-05-04 00:00:00')"});
    }

    teste::ServidorTeste servidor_;
    std::unique_ptr<teste::BancoTeste> banco_;
};

TEST_F(ServidorFirebird, QueriesAndInsertsOverTcp) {
    Conexao c;
    banco_->configura(c);
    ASSERT_TRUE(c.parametro("Database").startsWith(servidor_.endereco + u':'));
    c.abre();

    Consulta q(c);
    q.setCamposDeclarados({{"COD_LOJA", CampoDeclarado::Tipo::Inteiro, 0, true, "Loja"}});
    q.setTabelaAtualizacao(QStringLiteral("T_REG"));
    q.setTexto(
        QStringLiteral("SELECT COD_LOJA, DES_CLIENTE, VAL_VENDA, DTA_CONSULTA FROM T_REG "
                       "WHERE DTA_CONSULTA BETWEEN :DTA_INICIO AND :DTA_TERMINO ORDER BY DTA_CONSULTA"));
    q.setParametro("dta_inicio", DateTime::fromQDate(QDate(2026, 5, 3)));
    q.setParametro("DTA_TERMINO", DateTime::fromQDate(QDate(2026, 5, 4)));
    q.abre();
    EXPECT_EQ(q.campoTexto("DES_CLIENTE"), QStringLiteral("Joaquim Ação"));
    EXPECT_EQ(q.campoMoeda("VAL_VENDA").raw(), 12345678901234500);

    q.acrescenta();
    q.setCampo("COD_LOJA", std::int64_t{2});
    q.setCampo("VAL_VENDA", Currency::fromRaw(-12345));
    q.grava();
    q.aplicaAtualizacoes();
    q.aplicaAtualizacoes();

    // A fresh session sees the committed row once.
    c.fecha();
    c.abre();
    Consulta n(c);
    n.setTexto(QStringLiteral("SELECT COUNT(*) AS N, SUM(VAL_VENDA) AS S FROM T_REG WHERE COD_LOJA = 2"));
    n.abre();
    EXPECT_EQ(n.campoInteiro("N"), 1);
    EXPECT_EQ(n.campoMoeda("S").raw(), -12300); // -1,2345 stored as -1,23
}

// The database shut down on the server drops the session under the connection: re-opening fails
// while it is down and, once it is back, replaces the dead session without a complaint about it.
TEST_F(ServidorFirebird, ReopensAfterTheDatabaseWentAwayAndCameBack) {
    Conexao c;
    banco_->configura(c);
    c.abre();
    Consulta q(c);
    q.setTexto(QStringLiteral("SELECT COUNT(*) AS N FROM T_REG"));
    q.abre();
    EXPECT_EQ(q.campoInteiro("N"), 1);

    banco_->tiraDoAr();
    try {
        c.reabre();
        ADD_FAILURE() << "reabriu com o banco fora do ar";
    } catch (const EBancoDados& e) {
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("shutdown"))) << e.what();
        EXPECT_FALSE(e.mensagem().contains(servidor_.senha));
        EXPECT_EQ(e.tipo(), EBancoDados::Tipo::Conexao);
        EXPECT_EQ(e.codigoMotor(), isc_shutdown);
    }
    EXPECT_FALSE(c.aberta());
    EXPECT_FALSE(q.aberta());
    banco_->voltaAoAr();
    c.reabre();
    q.abre();
    EXPECT_EQ(q.campoInteiro("N"), 1);

    // Down and back between two re-opens: the session held is dead, the next re-open still works.
    banco_->tiraDoAr();
    banco_->voltaAoAr();
    c.reabre();
    q.abre();
    EXPECT_EQ(q.campoInteiro("N"), 1);
}

// A session kept on the server: the database shut down under it makes the check re-open, which
// fails while the database is down (the connection ends up closed) and reaches it once it is back;
// a session ended by an administrator between two checks is replaced as well.
TEST_F(ServidorFirebird, KeptSessionIsReplacedAfterTheDatabaseWentAwayOrTheSessionWasEnded) {
    Conexao c;
    banco_->configura(c);
    c.abre();
    Consulta q(c);
    q.setTexto(QStringLiteral("SELECT COUNT(*) AS N FROM T_REG"));
    q.abre();
    EXPECT_TRUE(c.mantemOuReabre());
    EXPECT_TRUE(q.aberta());

    banco_->tiraDoAr();
    try {
        c.mantemOuReabre();
        ADD_FAILURE() << "reabriu com o banco fora do ar";
    } catch (const EBancoDados& e) {
        EXPECT_EQ(e.tipo(), EBancoDados::Tipo::Conexao);
        EXPECT_EQ(e.codigoMotor(), isc_shutdown);
        EXPECT_FALSE(e.mensagem().contains(servidor_.senha));
    }
    EXPECT_FALSE(c.aberta());
    EXPECT_FALSE(q.aberta());
    banco_->voltaAoAr();
    EXPECT_FALSE(c.mantemOuReabre());
    q.abre();
    EXPECT_EQ(q.campoInteiro("N"), 1);

    // Down and back between two checks: the kept session is dead and is replaced.
    banco_->tiraDoAr();
    banco_->voltaAoAr();
    EXPECT_FALSE(c.mantemOuReabre());
    q.fecha();
    q.abre();
    EXPECT_EQ(q.campoInteiro("N"), 1);

    // Ended by an administrator from another session.
    Consulta numero(c);
    numero.setTexto(QStringLiteral("SELECT CURRENT_CONNECTION AS N FROM RDB$DATABASE"));
    numero.abre();
    const std::int64_t sessao = numero.campoInteiro("N");
    numero.fecha();
    {
        Conexao admin;
        banco_->configura(admin);
        admin.abre();
        Consulta mata(admin);
        mata.setTexto(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :N"));
        mata.setParametro("N", sessao);
        mata.executa();
    }
    EXPECT_FALSE(c.mantemOuReabre());
    numero.abre();
    EXPECT_NE(numero.campoInteiro("N"), sessao);
    EXPECT_TRUE(c.mantemOuReabre());
}

TEST_F(ServidorFirebird, WrongPasswordBringsTheServerText) {
    Conexao c;
    banco_->configura(c);
    c.setParametro("Password", servidor_.senha + QStringLiteral("-errada"));
    try {
        c.abre();
        FAIL() << "senha errada aceita";
    } catch (const EBancoDados& e) {
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("password"))) << e.what();
        EXPECT_FALSE(e.mensagem().contains(servidor_.senha));
        EXPECT_EQ(e.tipo(), EBancoDados::Tipo::Conexao);
        EXPECT_EQ(e.codigoMotor(), isc_login);
    }
    EXPECT_FALSE(c.aberta());
}

TEST_F(ServidorFirebird, MissingDatabaseOnTheServerLeavesTheConnectionClosed) {
    Conexao c;
    banco_->configura(c);
    const QString caminho = servidor_.pastaDados + QStringLiteral("/nao-existe.fdb");
    c.setParametro("Database", servidor_.endereco + u':' + caminho);
    try {
        c.abre();
        FAIL() << "banco inexistente aberto";
    } catch (const EBancoDados& e) {
        EXPECT_TRUE(e.mensagem().contains(caminho)) << e.what();
        EXPECT_EQ(e.tipo(), EBancoDados::Tipo::Conexao);
        EXPECT_EQ(e.codigoMotor(), isc_io_error);
    }
}

} // namespace
