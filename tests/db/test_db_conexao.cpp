// The connection: driver choice, client library, open / close / re-open and the messages of a
// failed open, against a real embedded Firebird database.
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/FirebirdDriver.h"
#include "support/FirebirdTeste.h"
#include "util/Erro.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using db::Conexao;
using db::Consulta;

namespace {

QString mensagemAoAbrir(Conexao& conexao) {
    try {
        conexao.abre();
    } catch (const EBancoDados& e) {
        EXPECT_FALSE(conexao.aberta());
        return e.mensagem();
    }
    ADD_FAILURE() << "a conexão abriu";
    return QString();
}

class ConexaoFirebird : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        banco_ =
            teste::BancoTeste::criaEmbutido({}, {"CREATE TABLE T (ID INTEGER)", "INSERT INTO T VALUES (42)"});
    }
    static void TearDownTestSuite() { banco_.reset(); }

    static std::int64_t leId(Conexao& conexao) {
        Consulta q(conexao);
        q.setTexto(QStringLiteral("SELECT ID FROM T"));
        q.abre();
        return q.campoInteiro("ID");
    }

    static std::unique_ptr<teste::BancoTeste> banco_;
};

std::unique_ptr<teste::BancoTeste> ConexaoFirebird::banco_;

TEST_F(ConexaoFirebird, ParametrosEmOrdemSemDiferencaDeCaixa) {
    Conexao c;
    c.setParametro("Database", "a");
    c.setParametro("User_Name", "b");
    c.setParametro("DATABASE", "c");
    EXPECT_EQ(c.parametro("database"), QStringLiteral("c"));
    EXPECT_EQ(c.parametro("user_name"), QStringLiteral("b"));
    EXPECT_EQ(c.parametro("Password"), QString());
    c.setDriverName("fB");
    EXPECT_EQ(c.parametro("DriverID"), QStringLiteral("fB"));
    c.setParametro("DriverID", "Ora");
    EXPECT_EQ(c.driverName(), QStringLiteral("Ora"));
    c.limpaParametros();
    EXPECT_EQ(c.parametro("Database"), QString());
}

TEST_F(ConexaoFirebird, AbreFechaEReabreComOsMesmosAjustes) {
    Conexao c;
    banco_->configura(c);
    c.abre();
    c.abre(); // already open: nothing happens
    EXPECT_EQ(leId(c), 42);
    c.fecha();
    EXPECT_FALSE(c.aberta());
    EXPECT_THROW(c.sessao(), EBancoDados);
    c.abre();
    EXPECT_EQ(leId(c), 42);
    EXPECT_EQ(c.parametro("Database"), banco_->database());
}

// Re-opening puts a new session in place of the old one (or of none) and closes every statement;
// when the new one cannot be opened, the connection ends up closed with the driver's message.
TEST_F(ConexaoFirebird, ReabreTrocaASessaoOuTerminaFechada) {
    Conexao c;
    banco_->configura(c);
    c.reabre();
    ASSERT_TRUE(c.aberta());
    Consulta q(c);
    q.setTexto(QStringLiteral("SELECT ID FROM T"));
    q.abre();
    db::Sessao* antiga = &c.sessao();
    c.reabre();
    EXPECT_TRUE(c.aberta());
    EXPECT_NE(&c.sessao(), antiga);
    EXPECT_FALSE(q.aberta());
    q.abre();
    EXPECT_EQ(q.campoInteiro("ID"), 42);

    QTemporaryDir pasta;
    const QString ausente = pasta.filePath(QStringLiteral("nao-existe.fdb"));
    c.setParametro("Database", ausente);
    try {
        c.reabre();
        ADD_FAILURE() << "a conexão reabriu num banco ausente";
    } catch (const EBancoDados& e) {
        EXPECT_TRUE(e.mensagem().contains(ausente)) << e.what();
    }
    EXPECT_FALSE(c.aberta());
    EXPECT_FALSE(q.aberta());
    EXPECT_EQ(c.parametro("Database"), ausente);
    c.setParametro("Database", banco_->database());
    c.reabre();
    EXPECT_EQ(leId(c), 42);
}

TEST_F(ConexaoFirebird, DriverIDSemDiferencaDeCaixa) {
    Conexao c;
    banco_->configura(c);
    c.setParametro("DriverID", "FB");
    c.abre();
    EXPECT_EQ(leId(c), 42);
}

TEST_F(ConexaoFirebird, DriverOracleAindaNaoDisponivel) {
    Conexao c;
    banco_->configura(c);
    c.setDriverName("Ora");
    c.setVendorLib("oci.dll");
    EXPECT_EQ(
        mensagemAoAbrir(c),
        QStringLiteral("Suporte a Oracle ainda não disponível nesta versão do Quelvano (DriverID=Ora)"));
}

TEST_F(ConexaoFirebird, DriverDesconhecidoOuAusente) {
    Conexao semAjustes; // a re-open before any set-up
    EXPECT_FALSE(mensagemAoAbrir(semAjustes).isEmpty());

    Conexao c;
    banco_->configura(c);
    c.setParametro("DriverID", "MSSQL");
    EXPECT_TRUE(mensagemAoAbrir(c).contains(QStringLiteral("MSSQL")));
}

TEST_F(ConexaoFirebird, BancoInexistenteTrazATextoDoServidorEMantemOsAjustes) {
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("nao-existe.fdb"));
    Conexao c;
    banco_->configura(c);
    c.setParametro("Database", caminho);
    for (int tentativa = 0; tentativa < 2; ++tentativa) {
        const QString mensagem = mensagemAoAbrir(c);
        EXPECT_TRUE(mensagem.contains(caminho)) << mensagem.toStdString();
        EXPECT_TRUE(mensagem.contains(QStringLiteral("I/O error"))) << mensagem.toStdString();
    }
    EXPECT_EQ(c.parametro("Database"), caminho);
}

TEST_F(ConexaoFirebird, ServidorInalcancavel) {
    Conexao c;
    banco_->configura(c);
    c.setParametro("Database", QStringLiteral("127.0.0.1/1:/tmp/quelvano-nao-existe.fdb"));
    const QString mensagem = mensagemAoAbrir(c);
    EXPECT_TRUE(mensagem.contains(QStringLiteral("network request"))) << mensagem.toStdString();
}

// The configured client library is used when it is a loadable Firebird client; another platform's
// file, or a library without the client's entry point, falls back to the default.
TEST_F(ConexaoFirebird, BibliotecaClienteConfiguradaOuPadrao) {
    struct Caso {
        const char* configurada;
        const char* carregada;
    };
    for (const Caso& caso :
         {Caso{"", "libfbclient.so.2"}, Caso{"C:\\Program Files\\Firebird\\fbclient.dll", "libfbclient.so.2"},
          Caso{"libc.so.6", "libfbclient.so.2"},
          Caso{"/usr/lib/x86_64-linux-gnu/libfbclient.so.2", "/usr/lib/x86_64-linux-gnu/libfbclient.so.2"}}) {
        db::FirebirdDriver driver;
        driver.carregaBiblioteca(QString::fromUtf8(caso.configurada));
        EXPECT_EQ(driver.bibliotecaCarregada(), QString::fromUtf8(caso.carregada)) << caso.configurada;
    }
    Conexao c;
    banco_->configura(c);
    c.setVendorLib(QStringLiteral("C:\\Program Files\\Firebird\\fbclient.dll"));
    c.abre();
    EXPECT_EQ(leId(c), 42);
}

TEST_F(ConexaoFirebird, BibliotecaClienteAusenteTrazATextoDoCarregador) {
    db::FirebirdDriver driver(QStringLiteral("libquelvano-ausente.so.9"));
    try {
        driver.carregaBiblioteca(QStringLiteral("/nao/existe/libfbclient.so"));
        FAIL() << "biblioteca ausente carregada";
    } catch (const EBancoDados& e) {
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("libquelvano-ausente.so.9"))) << e.what();
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("cannot open shared object file"))) << e.what();
    }
    EXPECT_THROW(driver.conecta(banco_->database(), "SYSDBA", "x"), EBancoDados);
}

TEST_F(ConexaoFirebird, ConsultaSobreviveAConexao) {
    auto c = std::make_unique<Conexao>();
    banco_->configura(*c);
    c->abre();
    Consulta q(*c);
    q.setTexto(QStringLiteral("SELECT ID FROM T"));
    q.abre();
    c.reset();
    EXPECT_FALSE(q.aberta());
    EXPECT_THROW(q.abre(), EBancoDados);
}

} // namespace
