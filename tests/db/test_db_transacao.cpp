// The connection's transaction: the statements of one unit of work (a request file) in one begin
// and one commit, the begin as the check of the session, and the statements that keep their rows
// beyond it reading in transactions of their own. Against a real embedded Firebird database.
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "support/DriverFalho.h"
#include "support/FirebirdTeste.h"
#include "support/SessaoTeste.h"
#include "util/Erro.h"

#include <functional>
#include <gtest/gtest.h>

using db::CampoDeclarado;
using db::Conexao;
using db::Consulta;
using teste::ChamadaDriver;

namespace {

class TransacaoConexao : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        banco_ = teste::BancoTeste::criaEmbutido(
            {}, {"CREATE TABLE T (ID INTEGER)", "INSERT INTO T VALUES (42)",
                 "CREATE TABLE T_REG (COD_LOJA INTEGER NOT NULL, DES VARCHAR(20), DTA TIMESTAMP)"});
    }
    static void TearDownTestSuite() { banco_.reset(); }

    void SetUp() override {
        banco_->configura(conexao_);
        conexao_.abre();
        banco_->configura(outra_);
        outra_.abre();
        Consulta limpa(outra_);
        limpa.setTexto(QStringLiteral("DELETE FROM T_REG"));
        limpa.executa();
    }

    static std::int64_t um(Conexao& c, const QString& sql) {
        Consulta q(c);
        q.setTexto(sql);
        q.abre();
        return q.campoInteiro(q.colunas().first());
    }

    std::int64_t linhasVistasDeFora() { return um(outra_, QStringLiteral("SELECT COUNT(*) FROM T_REG")); }

    // The transactions this connection has open in the engine, as another session sees them:
    // (read-only, isolation) pairs.
    std::vector<std::pair<bool, int>> transacoesNoMotor(Conexao& c) {
        const std::int64_t sessao = um(c, QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
        Consulta q(outra_);
        q.setTexto(
            QStringLiteral("SELECT MON$READ_ONLY AS RO, MON$ISOLATION_MODE AS ISO FROM MON$TRANSACTIONS "
                           "WHERE MON$ATTACHMENT_ID = :S"));
        q.setParametro(QStringLiteral("S"), sessao);
        std::vector<std::pair<bool, int>> r;
        for (q.abre(); !q.eof(); q.proximo()) {
            r.emplace_back(q.campoInteiro(QStringLiteral("RO")) == 1,
                           static_cast<int>(q.campoInteiro(QStringLiteral("ISO"))));
        }
        return r;
    }

    static std::unique_ptr<teste::BancoTeste> banco_;
    Conexao conexao_;
    Conexao outra_;
};

std::unique_ptr<teste::BancoTeste> TransacaoConexao::banco_;

// Reads, an execution and a pending insert of one unit of work share one transaction: what it
// writes is seen by no one else until the commit, and then once.
TEST_F(TransacaoConexao, StatementsOfAUnitOfWorkShareOneBeginAndOneCommit) {
    auto falhas = std::make_shared<teste::FalhasDriver>();
    Conexao c(teste::fabricaComFalhas(falhas));
    banco_->configura(c);
    c.abre();
    falhas->zera();

    EXPECT_TRUE(c.iniciaTransacaoMantendoSessao());
    const std::int64_t numero = um(c, QStringLiteral("SELECT CURRENT_TRANSACTION FROM RDB$DATABASE"));
    Consulta insere(c);
    insere.setTexto(QStringLiteral("INSERT INTO T_REG (COD_LOJA, DES) VALUES (1, 'executado')"));
    insere.executa();
    Consulta reg(c);
    reg.setTexto(QStringLiteral("SELECT COD_LOJA, DES, DTA FROM T_REG WHERE COD_LOJA = 2"));
    reg.setTabelaAtualizacao(QStringLiteral("T_REG"));
    reg.abre();
    reg.acrescenta();
    reg.setCampo(QStringLiteral("COD_LOJA"), std::int64_t{2});
    reg.setCampo(QStringLiteral("DES"), QStringLiteral("acrescentado"));
    reg.aplicaAtualizacoes();
    EXPECT_EQ(um(c, QStringLiteral("SELECT CURRENT_TRANSACTION FROM RDB$DATABASE")), numero);
    EXPECT_EQ(um(c, QStringLiteral("SELECT COUNT(*) FROM T_REG")), 2);
    EXPECT_EQ(linhasVistasDeFora(), 0);

    c.confirmaTransacao();
    EXPECT_FALSE(c.emTransacao());
    EXPECT_EQ(linhasVistasDeFora(), 2);
    EXPECT_EQ(falhas->chamadas(ChamadaDriver::IniciaTransacao), 1);
    EXPECT_EQ(falhas->chamadas(ChamadaDriver::Confirma), 1);
    // The begin was the only question asked of the session.
    EXPECT_EQ(falhas->chamadas(ChamadaDriver::Verifica), 0);
    // The appended row stays, written once.
    ASSERT_TRUE(reg.aberta());
    EXPECT_EQ(reg.linhasCarregadas(), 1);
    reg.aplicaAtualizacoes();
    EXPECT_EQ(linhasVistasDeFora(), 2);
}

// A commit that fails writes nothing: the transaction is rolled back, the failure goes on, and the
// row the statement applied in it is dropped from its rows (it was never written).
TEST_F(TransacaoConexao, FailedCommitWritesNothingAndDropsTheAppliedRow) {
    auto falhas = std::make_shared<teste::FalhasDriver>();
    Conexao c(teste::fabricaComFalhas(falhas));
    banco_->configura(c);
    c.abre();
    Consulta reg(c);
    reg.setTexto(QStringLiteral("SELECT COD_LOJA, DES FROM T_REG"));
    reg.setTabelaAtualizacao(QStringLiteral("T_REG"));
    reg.setTransacaoPropria(true);
    reg.abre();

    c.iniciaTransacaoMantendoSessao();
    reg.acrescenta();
    reg.setCampo(QStringLiteral("COD_LOJA"), std::int64_t{3});
    reg.aplicaAtualizacoes();
    EXPECT_EQ(reg.linhasCarregadas(), 1);
    falhas->arma(ChamadaDriver::Confirma, 1,
                 EBancoDados(QStringLiteral("falha forçada"), EBancoDados::Tipo::Transacao));
    EXPECT_THROW(c.confirmaTransacao(), EBancoDados);
    EXPECT_FALSE(c.emTransacao());
    EXPECT_EQ(linhasVistasDeFora(), 0);
    EXPECT_TRUE(reg.aberta()) << "a statement reading in its own transaction stays open";
    EXPECT_EQ(reg.linhasCarregadas(), 0);
    EXPECT_EQ(reg.atualizacoesPendentes(), 0);
    EXPECT_TRUE(transacoesNoMotor(c).size() <= 1u);
}

// A cursor does not outlive the transaction it reads in: one still open there is closed with its
// statement at the commit. A statement that keeps its rows beyond the unit of work reads in a
// read-only, read-committed transaction of its own, which stays open while its cursor does and
// which the engine does not count against its garbage collection; nothing else stays open.
TEST_F(TransacaoConexao, OnlyCursorsOfTheirOwnOutliveTheUnitOfWorkAndThoseReadCommitted) {
    Consulta outra(outra_);
    outra.setTexto(QStringLiteral("INSERT INTO T_REG (COD_LOJA) VALUES (:N)"));
    for (int i = 1; i <= 300; ++i) { // more rows than the client fetches at once
        outra.setParametro(QStringLiteral("N"), std::int64_t{i});
        outra.executa();
    }
    Consulta naTransacao(conexao_);
    naTransacao.setTexto(QStringLiteral("SELECT COD_LOJA FROM T_REG ORDER BY COD_LOJA"));
    Consulta propria(conexao_);
    propria.setTexto(QStringLiteral("SELECT COD_LOJA FROM T_REG ORDER BY COD_LOJA DESC"));
    propria.setTransacaoPropria(true);

    conexao_.iniciaTransacaoMantendoSessao();
    naTransacao.abre();
    propria.abre();
    conexao_.confirmaTransacao();

    EXPECT_FALSE(naTransacao.aberta());
    ASSERT_TRUE(propria.aberta());
    const auto transacoes = transacoesNoMotor(conexao_);
    ASSERT_EQ(transacoes.size(), 1u);
    EXPECT_TRUE(transacoes[0].first);
    EXPECT_TRUE(transacoes[0].second == 2 || transacoes[0].second == 3) << transacoes[0].second;
    // The rows go on being fetched on demand.
    propria.carregaMais(400);
    EXPECT_EQ(propria.linhasCarregadas(), 300);
    EXPECT_TRUE(transacoesNoMotor(conexao_).empty());
}

// Before each unit of work the begin is the check of the session: a session that serves is kept with
// its statements; one that is gone, or that a statement found lost, is replaced (its statements
// closed) and the transaction begun in the new one. A begin that fails on its own goes on as a
// failure and keeps the session.
TEST_F(TransacaoConexao, BeginChecksTheSessionAndReplacesOneThatDoesNotServe) {
    // The begin of the unit of work is the check here.
    const std::vector<teste::CasoSessao> casos =
        teste::casosDaSessao(*banco_, ChamadaDriver::IniciaTransacao, EBancoDados::Tipo::Transacao);
    for (const teste::CasoSessao& caso : casos) {
        SCOPED_TRACE(caso.nome);
        auto falhas = std::make_shared<teste::FalhasDriver>();
        Conexao c(teste::fabricaComFalhas(falhas));
        banco_->configura(c);
        c.abre();
        const std::int64_t antes = teste::numeroDaSessao(c);
        Consulta aberta(c);
        aberta.setTexto(QStringLiteral("SELECT ID FROM T"));
        aberta.abre();

        caso.antes(c, *falhas);
        EXPECT_EQ(c.iniciaTransacaoMantendoSessao(), caso.mantida);
        EXPECT_TRUE(c.emTransacao());
        EXPECT_EQ(aberta.aberta(), caso.mantida);
        EXPECT_EQ(teste::numeroDaSessao(c) == antes, caso.mantida);
        EXPECT_EQ(um(c, QStringLiteral("SELECT ID FROM T")), 42);
        c.confirmaTransacao();
        EXPECT_EQ(falhas->chamadas(ChamadaDriver::Verifica), 0);
    }

    auto falhas = std::make_shared<teste::FalhasDriver>();
    Conexao propria(teste::fabricaComFalhas(falhas));
    banco_->configura(propria);
    propria.abre();
    const std::int64_t antes = teste::numeroDaSessao(propria);
    falhas->arma(ChamadaDriver::IniciaTransacao, 1,
                 EBancoDados(QStringLiteral("recusada"), EBancoDados::Tipo::Transacao));
    EXPECT_THROW(propria.iniciaTransacaoMantendoSessao(), EBancoDados);
    EXPECT_FALSE(propria.emTransacao());
    EXPECT_EQ(teste::numeroDaSessao(propria), antes);
}

} // namespace
