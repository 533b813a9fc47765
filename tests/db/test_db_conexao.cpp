// The connection: driver choice, client library, open / close / re-open and the messages of a
// failed open, against a real embedded Firebird database.
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/FirebirdDriver.h"
#include "support/DriverFalho.h"
#include "support/FirebirdTeste.h"
#include "support/SessaoTeste.h"
#include "util/Erro.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <ibase.h>
#include <optional>
#include <unistd.h>

using db::Conexao;
using db::Consulta;

namespace {

// The failure of an open, which is always of kind Conexao and leaves the connection closed.
EBancoDados falhaAoAbrir(Conexao& conexao) {
    try {
        conexao.abre();
    } catch (const EBancoDados& e) {
        EXPECT_FALSE(conexao.aberta());
        EXPECT_EQ(e.tipo(), EBancoDados::Tipo::Conexao) << e.what();
        return e;
    }
    ADD_FAILURE() << "a conexão abriu";
    return EBancoDados(QString());
}

QString mensagemAoAbrir(Conexao& conexao) {
    return falhaAoAbrir(conexao).mensagem();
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

TEST_F(ConexaoFirebird, ParametersKeepTheirOrderAndIgnoreCase) {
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

TEST_F(ConexaoFirebird, OpensClosesAndReopensWithTheSameSettings) {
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
TEST_F(ConexaoFirebird, ReopenReplacesTheSessionOrEndsClosed) {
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

// The session is kept while it serves, with the statements open on it; it is replaced (statements
// closed) when it was closed, ended from elsewhere, when the engine does not answer for it or a
// statement on it failed with a connection failure. A statement's own failure keeps it. The session
// that replaced it is kept in turn.
TEST_F(ConexaoFirebird, SessionIsKeptWhileItServesAndReplacedWhenItDoesNot) {
    using teste::ChamadaDriver;
    const auto falhaAoLer = [](Conexao& c, const QString& sql) {
        Consulta q(c);
        q.setTexto(sql);
        EXPECT_THROW(q.abre(), EBancoDados);
    };
    // The ping is the check here; a statement's own failure is no reason to replace the session.
    std::vector<teste::CasoSessao> casos =
        teste::casosDaSessao(*banco_, ChamadaDriver::Verifica, EBancoDados::Tipo::Conexao);
    casos.push_back({"a statement failed on its own",
                     [&](Conexao& c, teste::FalhasDriver&) { falhaAoLer(c, "SELECT X FROM NAO_EXISTE"); },
                     true});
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
        EXPECT_EQ(c.mantemOuReabre(), caso.mantida);
        EXPECT_TRUE(c.aberta());
        EXPECT_EQ(aberta.aberta(), caso.mantida);
        const std::int64_t depois = teste::numeroDaSessao(c);
        EXPECT_EQ(depois == antes, caso.mantida);
        EXPECT_EQ(leId(c), 42);

        EXPECT_TRUE(c.mantemOuReabre());
        EXPECT_EQ(teste::numeroDaSessao(c), depois);
    }
}

// With nothing to open, the connection ends up closed with the driver's message, and tries again at
// the next call.
TEST_F(ConexaoFirebird, SessionThatCannotBeReplacedLeavesTheConnectionClosed) {
    Conexao c;
    banco_->configura(c);
    c.abre();
    teste::encerraSessao(*banco_, teste::numeroDaSessao(c));
    QTemporaryDir pasta;
    const QString ausente = pasta.filePath(QStringLiteral("nao-existe.fdb"));
    c.setParametro("Database", ausente);
    try {
        c.mantemOuReabre();
        ADD_FAILURE() << "a conexão reabriu num banco ausente";
    } catch (const EBancoDados& e) {
        EXPECT_TRUE(e.mensagem().contains(ausente)) << e.what();
        EXPECT_EQ(e.tipo(), EBancoDados::Tipo::Conexao);
    }
    EXPECT_FALSE(c.aberta());
    c.setParametro("Database", banco_->database());
    EXPECT_FALSE(c.mantemOuReabre());
    EXPECT_EQ(leId(c), 42);
}

TEST_F(ConexaoFirebird, DriverIDIgnoresCase) {
    Conexao c;
    banco_->configura(c);
    c.setParametro("DriverID", "FB");
    c.abre();
    EXPECT_EQ(leId(c), 42);
}

// Oracle has no driver yet: the open fails with a message that names it (the operator reads it in
// the start-up's connection box), nothing is left open, and the same connection opens its
// database once it names the Firebird driver again.
TEST_F(ConexaoFirebird, OracleDriverIsNotAvailableYet) {
    Conexao c;
    banco_->configura(c);
    c.setDriverName("Ora");
    c.setVendorLib("oci.dll");
    const QString mensagem = mensagemAoAbrir(c);
    EXPECT_TRUE(mensagem.contains(QStringLiteral("Oracle"))) << mensagem.toStdString();
    EXPECT_THROW(leId(c), EBancoDados);

    c.setDriverName("fB");
    c.setVendorLib(QString());
    c.abre();
    EXPECT_EQ(leId(c), 42);
}

TEST_F(ConexaoFirebird, UnknownOrMissingDriverFailsToOpen) {
    Conexao semAjustes; // a re-open before any set-up
    EXPECT_FALSE(mensagemAoAbrir(semAjustes).isEmpty());

    Conexao c;
    banco_->configura(c);
    c.setParametro("DriverID", "MSSQL");
    EXPECT_TRUE(mensagemAoAbrir(c).contains(QStringLiteral("MSSQL")));
}

TEST_F(ConexaoFirebird, MissingDatabaseBringsTheServerTextAndKeepsTheSettings) {
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("nao-existe.fdb"));
    Conexao c;
    banco_->configura(c);
    c.setParametro("Database", caminho);
    for (int tentativa = 0; tentativa < 2; ++tentativa) {
        const EBancoDados falha = falhaAoAbrir(c);
        EXPECT_TRUE(falha.mensagem().contains(caminho)) << falha.what();
        EXPECT_TRUE(falha.mensagem().contains(QStringLiteral("I/O error"))) << falha.what();
        EXPECT_EQ(falha.codigoMotor(), isc_io_error);
    }
    EXPECT_EQ(c.parametro("Database"), caminho);
}

TEST_F(ConexaoFirebird, UnreachableServerFailsWithTheNetworkError) {
    Conexao c;
    banco_->configura(c);
    c.setParametro("Database", QStringLiteral("127.0.0.1/1:/tmp/quelvano-nao-existe.fdb"));
    const EBancoDados falha = falhaAoAbrir(c);
    EXPECT_TRUE(falha.mensagem().contains(QStringLiteral("network request"))) << falha.what();
    EXPECT_EQ(falha.codigoMotor(), isc_network_error);
}

// The configured client library is used when it is a loadable Firebird client; another platform's
// file, or a library without the client's entry point, falls back to the default.
TEST_F(ConexaoFirebird, ClientLibraryIsTheConfiguredOneOrTheDefault) {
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

TEST_F(ConexaoFirebird, MissingClientLibraryBringsTheLoaderText) {
    db::FirebirdDriver driver(QStringLiteral("libquelvano-ausente.so.9"));
    try {
        driver.carregaBiblioteca(QStringLiteral("/nao/existe/libfbclient.so"));
        FAIL() << "biblioteca ausente carregada";
    } catch (const EBancoDados& e) {
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("libquelvano-ausente.so.9"))) << e.what();
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("cannot open shared object file"))) << e.what();
        EXPECT_EQ(e.tipo(), EBancoDados::Tipo::Conexao);
        EXPECT_EQ(e.codigoMotor(), 0); // the loader's failure, not the engine's
    }
    EXPECT_THROW(driver.conecta(banco_->database(), "SYSDBA", "x"), EBancoDados);
}

TEST_F(ConexaoFirebird, QueryOutlivesItsConnection) {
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

// A database file replaced under the running program keeps its path but not its identity: the
// re-open must leave the file the engine has open and reach the one now at the path, while an
// untouched file keeps being served without closing it in between.
class ConexaoArquivoTrocado : public ::testing::Test {
protected:
    static std::unique_ptr<teste::BancoTeste> bancoComMarca(int marca) {
        return teste::BancoTeste::criaEmbutido(
            {}, {"CREATE TABLE MARCA (N INTEGER)", QStringLiteral("INSERT INTO MARCA VALUES (%1)").arg(marca),
                 "CREATE TABLE GRAVADO (N INTEGER)"});
    }

    static std::int64_t le(Conexao& conexao, const QString& sql) {
        Consulta q(conexao);
        q.setTexto(sql);
        q.abre();
        return q.campoInteiro(q.colunas().first());
    }

    // Rows of GRAVADO in a database file, through a connection of its own.
    static std::int64_t gravadasEm(const teste::BancoTeste& banco, const QString& arquivo) {
        Conexao c;
        banco.configura(c);
        c.setParametro("Database", arquivo);
        c.abre();
        return le(c, QStringLiteral("SELECT COUNT(*) FROM GRAVADO"));
    }

    // Pages the engine fetched for the database since it opened the file (not since the session).
    static std::int64_t paginasDesdeQueOMotorAbriu(Conexao& conexao) {
        return le(conexao,
                  QStringLiteral("SELECT MON$PAGE_FETCHES FROM MON$IO_STATS WHERE MON$STAT_GROUP = 0"));
    }
};

TEST_F(ConexaoArquivoTrocado, ReopenReachesTheFileNowAtThePath) {
    enum class Troca { Nenhuma, CopiaRenomeadaPorCima, MovidoParaOutroLugar };
    struct Caso {
        const char* nome;
        Troca troca;
        std::optional<int> marcaVista; // none: the re-open fails
        int gravadasNoAntigo;
    };
    const Caso casos[] = {
        {"mesmo arquivo", Troca::Nenhuma, 1, 1},
        {"cópia restaurada renomeada sobre ele", Troca::CopiaRenomeadaPorCima, 2, 0},
        {"movido para outro lugar", Troca::MovidoParaOutroLugar, std::nullopt, 0},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        auto atual = bancoComMarca(1);
        auto restaurado = bancoComMarca(2);
        const QDir pasta = QFileInfo(atual->arquivo()).dir();
        // A second name for the file first opened, to look into it afterwards.
        const QString antigo = pasta.filePath(QStringLiteral("antigo.fdb"));
        ASSERT_EQ(
            ::link(QFile::encodeName(atual->arquivo()).constData(), QFile::encodeName(antigo).constData()),
            0);

        Conexao c;
        atual->configura(c);
        c.abre();
        ASSERT_EQ(le(c, QStringLiteral("SELECT N FROM MARCA")), 1);
        c.reabre();

        if (caso.troca == Troca::CopiaRenomeadaPorCima) {
            const QString copia = pasta.filePath(QStringLiteral("restaurando.fdb"));
            ASSERT_TRUE(QFile::copy(restaurado->arquivo(), copia));
            ASSERT_EQ(::rename(QFile::encodeName(copia).constData(),
                               QFile::encodeName(atual->arquivo()).constData()),
                      0);
        } else if (caso.troca == Troca::MovidoParaOutroLugar) {
            ASSERT_EQ(::unlink(QFile::encodeName(atual->arquivo()).constData()), 0);
        }

        if (!caso.marcaVista) {
            try {
                c.reabre();
                ADD_FAILURE() << "reaberta sem arquivo no caminho";
            } catch (const EBancoDados& e) {
                EXPECT_TRUE(e.mensagem().contains(atual->arquivo())) << e.what();
            }
            EXPECT_FALSE(c.aberta());
        } else {
            c.reabre();
            EXPECT_EQ(le(c, QStringLiteral("SELECT N FROM MARCA")), *caso.marcaVista);
            Consulta grava(c);
            grava.setTexto(QStringLiteral("INSERT INTO GRAVADO VALUES (7)"));
            grava.executa();
            c.reabre(); // a second re-open stays on the file it reached
            EXPECT_EQ(le(c, QStringLiteral("SELECT N FROM MARCA")), *caso.marcaVista);
            c.fecha();
            EXPECT_EQ(gravadasEm(*atual, atual->arquivo()), 1);
        }
        c.fecha();
        EXPECT_EQ(gravadasEm(*atual, antigo), caso.gravadasNoAntigo);
    }
}

// The check costs the engine nothing when the file stayed: the database is not closed in between,
// so what the engine counts for it since it opened the file keeps growing across re-opens.
TEST_F(ConexaoArquivoTrocado, FileThatStayedIsNotClosedInTheEngine) {
    auto banco = bancoComMarca(1);
    Conexao c;
    banco->configura(c);
    c.abre();
    for (int i = 0; i < 20; ++i) {
        le(c, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS"));
    }
    const std::int64_t antes = paginasDesdeQueOMotorAbriu(c);
    c.reabre();
    const std::int64_t depois = paginasDesdeQueOMotorAbriu(c);
    EXPECT_GE(depois, antes);

    c.fecha(); // with no session left the engine closes the file and starts counting afresh
    c.abre();
    EXPECT_LT(paginasDesdeQueOMotorAbriu(c), antes);
}

// Only a path without a host is a local file; "host:path" is the server's business.
TEST(FirebirdDriverArquivoLocal, OnlyAPathWithoutAServerIsALocalFile) {
    struct Caso {
        const char* database;
        const char* arquivo;
    };
    const Caso casos[] = {{"/srv/marvion/GESTAO.FDB", "/srv/marvion/GESTAO.FDB"},
                          {"dados/GESTAO.FDB", "dados/GESTAO.FDB"},
                          {"GESTAO", "GESTAO"}, // an alias: no such file, nothing to check
                          {"srvgestao:/srv/marvion/GESTAO.FDB", ""},
                          {"localhost:/srv/marvion/GESTAO.FDB", ""},
                          {"127.0.0.1/3050:/srv/marvion/GESTAO.FDB", ""},
                          {"inet://srvgestao/GESTAO", ""},
                          {"", ""}};
    db::FirebirdDriver driver;
    for (const Caso& caso : casos) {
        EXPECT_EQ(driver.arquivoLocal(QString::fromUtf8(caso.database)), QString::fromUtf8(caso.arquivo))
            << caso.database;
    }
}

} // namespace
