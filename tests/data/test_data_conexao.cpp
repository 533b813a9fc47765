// TDM::Conectar: set-up from the installation file, re-open, the Boolean-plus-message contract,
// against real Firebird databases built from db/firebird (embedded, and a server over TCP when
// QUELVANO_FB_SERVER names one).

#include "data/CatalogoConsultas.h"
#include "data/DM.h"
#include "support/BaseGestaoTeste.h"
#include "support/ImpressaoQt.h"
#include "support/SconfTeste.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

// Lets a failed check print erro through <<. The text goes out as UTF-8 between quotes, so an
// empty message shows as "" instead of vanishing from the output.
static std::ostream& operator<<(std::ostream& os, const QString& s) {
    return os << '"' << s.toStdString() << '"';
}

namespace {

// A text that would not turn up in a message by chance, so the tests can search erro for it and
// notice a message that discloses the password.
const QString SenhaSecreta = QStringLiteral("Pw#Segredo-8841");
// Starting value of erro. A successful Conectar must leave it as it is and a failing one must
// replace it; with an empty start, "left alone" and "cleared" would look the same.
const QString NaoMexido = QStringLiteral("<não mexido>");

// Gives each test its own database and a way to build a TDM on it. modulo writes the installation
// file and builds the module but does not connect, so the test decides when Conectar runs, with
// what file in place, and whether it reads that file (true) or re-opens (false).
class DataConexao : public ::testing::Test {
protected:
    // A data module whose executable folder holds `sconf` as sconf.xml.
    std::unique_ptr<TDM> modulo(const SconfTeste& sconf) {
        const QString bin = base.pasta() + QStringLiteral("/bin");
        // The folder must exist before grava writes into it; mkpath also succeeds when it is
        // already there.
        QDir().mkpath(bin);
        sconf.grava(bin + QStringLiteral("/sconf.xml"));
        // The function handed over answers an empty text whatever it is asked, so the module gets
        // nothing through it from the machine that runs the tests.
        return std::make_unique<TDM>(AmbienteSistema{bin, [](const QString&) { return QString(); }});
    }
    // Deletes the file modulo wrote. After that, a Conectar that succeeds must be working from the
    // settings the module already holds.
    void removeSconf() { QFile::remove(base.pasta() + QStringLiteral("/bin/sconf.xml")); }

    // Whether the session really answers: a statement of the module runs on it.
    static bool responde(TDM& dm) {
        // Closed first, so that the answer has to come from a new abre and not from rows an
        // earlier use left open.
        dm.QryConsStatus.fecha();
        dm.QryConsStatus.setParametro(QStringLiteral("CODST"), std::int64_t{3});
        dm.QryConsStatus.abre();
        // Status 3 is BLOQUEADO in the demo data. The result is kept in ok so that the statement
        // can be closed before returning and leaves no rows open on the session.
        const bool ok = dm.QryConsStatus.campoTexto(QStringLiteral("DES_STATUS_PDV")) == u"BLOQUEADO";
        dm.QryConsStatus.fecha();
        return ok;
    }

    // As a fixture member it outlives the TDM, which is a local of the test body, so the database
    // is still there when the module lets go of its connection.
    BaseGestaoTeste base;
    QString erro = NaoMexido;
};

TEST_F(DataConexao, SetUpOpensTheDatabaseOfTheInstallationFile) {
    SconfTeste s = base.sconf();
    // Field 9 is the password. The embedded engine opens the file without checking it, so an
    // invented one can be followed into the Password parameter below.
    s.campos[9] = SenhaSecreta;
    auto dm = modulo(s);
    ASSERT_TRUE(dm->Conectar(erro, true)) << erro;
    EXPECT_EQ(erro, NaoMexido);
    EXPECT_TRUE(dm->FCnxGestao.aberta());
    EXPECT_EQ(dm->PathBdGestao, base.caminho());
    EXPECT_EQ(dm->FCnxGestao.parametro(QStringLiteral("Database")), base.caminho());
    EXPECT_EQ(dm->FCnxGestao.parametro(QStringLiteral("User_Name")), QStringLiteral("SYSDBA"));
    EXPECT_EQ(dm->FCnxGestao.parametro(QStringLiteral("Password")), SenhaSecreta);
    EXPECT_EQ(dm->FCnxGestao.parametro(QStringLiteral("DriverID")), QStringLiteral("fB"));
    // Qt treats a null and an empty QString as equal, so this asks only that no client library is
    // named.
    EXPECT_EQ(dm->FCnxGestao.vendorLib(), QString());
    EXPECT_TRUE(responde(*dm));
}

// Before each request file: a session that serves is kept with its statements; one that does not
// (here: closed) is replaced, which closes them. The installation file is not read again.
TEST_F(DataConexao, ReopenKeepsASessionThatServesAndReplacesOneThatDoesNot) {
    auto dm = modulo(base.sconf());
    bool mantida = false;
    ASSERT_TRUE(dm->Conectar(erro, true, &mantida)) << erro;
    EXPECT_FALSE(mantida);
    // From here on a Conectar that went back to the installation file would find none.
    removeSconf();

    // Left open on purpose as a marker: replacing the session would close it, so finding it still
    // open after the next Conectar shows that the session was kept.
    dm->QryLoja.abre();
    ASSERT_TRUE(dm->QryLoja.aberta());
    ASSERT_TRUE(dm->Conectar(erro, false, &mantida)) << erro;
    EXPECT_EQ(erro, NaoMexido);
    EXPECT_TRUE(mantida);
    EXPECT_TRUE(dm->QryLoja.aberta());
    EXPECT_TRUE(responde(*dm));

    // Closes the session without the module being told. mantida is true from the previous call, so
    // the false expected below must be written by this Conectar.
    dm->FCnxGestao.fecha();
    ASSERT_TRUE(dm->Conectar(erro, false, &mantida)) << erro;
    EXPECT_EQ(erro, NaoMexido);
    EXPECT_FALSE(mantida);
    EXPECT_TRUE(dm->FCnxGestao.aberta());
    EXPECT_TRUE(responde(*dm));
}

// The installation file is in place here, yet a re-open must not fall back to reading it: without
// an earlier set-up there are no settings to connect with.
TEST_F(DataConexao, ReopenBeforeAnySetUpFails) {
    auto dm = modulo(base.sconf());
    EXPECT_FALSE(dm->Conectar(erro, false));
    EXPECT_NE(erro, NaoMexido);
    EXPECT_FALSE(erro.isEmpty());
    EXPECT_FALSE(dm->FCnxGestao.aberta());
}

TEST_F(DataConexao, ReadingFailureLeavesTheConnectionAlone) {
    SconfTeste s = base.sconf();
    // Field 3 is the database type. 3 selects Oracle in a later test; 1 is refused while the
    // settings are read, before an opening is tried.
    s.campos[3] = QStringLiteral("1");
    auto dm = modulo(s);
    EXPECT_FALSE(dm->Conectar(erro, true));
    EXPECT_EQ(erro, QStringLiteral("Tipo BD não suportado!"));
    EXPECT_FALSE(dm->FCnxGestao.aberta());
    // A Firebird set-up would have put fB here and a path in Database. Ora with an empty Database
    // shows that the refusal came before those were applied.
    EXPECT_EQ(dm->FCnxGestao.parametro(QStringLiteral("DriverID")), QStringLiteral("Ora"));
    EXPECT_TRUE(dm->FCnxGestao.parametro(QStringLiteral("Database")).isEmpty());
    EXPECT_TRUE(dm->PathBdGestao.isEmpty());
}

TEST_F(DataConexao, MissingDatabaseFailsAndALaterReopenTriesTheSameSettings) {
    const QString ausente = base.pasta() + QStringLiteral("/ainda-nao.fdb");
    SconfTeste s = base.sconf();
    // Field 5 is the database path; it names a file that is not there yet.
    s.campos[5] = ausente;
    s.campos[9] = SenhaSecreta;
    auto dm = modulo(s);
    EXPECT_FALSE(dm->Conectar(erro, true));
    EXPECT_FALSE(erro.isEmpty());
    EXPECT_NE(erro, NaoMexido);
    EXPECT_FALSE(erro.contains(SenhaSecreta)) << erro;
    EXPECT_FALSE(dm->FCnxGestao.aberta());
    // PathBdGestao is filled by a successful opening, unlike the Database parameter, which already
    // holds the path after this failure.
    EXPECT_TRUE(dm->PathBdGestao.isEmpty());
    // The parameters stay set: once the database is there, a re-open reaches it.
    EXPECT_EQ(dm->FCnxGestao.parametro(QStringLiteral("Database")), ausente);
    removeSconf();
    // QFile::copy does not overwrite, so this step also requires that the failed opening left no
    // file behind.
    ASSERT_TRUE(QFile::copy(base.caminho(), ausente));
    // The failed call wrote its message here; the starting value is put back so that "left
    // untouched" can be checked again.
    erro = NaoMexido;
    ASSERT_TRUE(dm->Conectar(erro, false)) << erro;
    EXPECT_EQ(erro, NaoMexido);
    EXPECT_TRUE(responde(*dm));
}

TEST_F(DataConexao, ReopenFailsWhileTheDatabaseIsGoneAndRecoversAfter) {
    auto dm = modulo(base.sconf());
    ASSERT_TRUE(dm->Conectar(erro, true)) << erro;
    // Closed before the rename: on a POSIX system an open session keeps working on a file that has
    // changed its name, and Conectar could then find it still serving.
    dm->FCnxGestao.fecha();
    const QString guardado = base.pasta() + QStringLiteral("/guardado.fdb");
    ASSERT_TRUE(QFile::rename(base.caminho(), guardado));
    EXPECT_FALSE(dm->Conectar(erro, false));
    EXPECT_NE(erro, NaoMexido);
    EXPECT_FALSE(dm->FCnxGestao.aberta());
    ASSERT_TRUE(QFile::rename(guardado, base.caminho()));
    erro = NaoMexido;
    EXPECT_TRUE(dm->Conectar(erro, false)) << erro;
    EXPECT_TRUE(responde(*dm));
}

// A restore puts another GESTAO.FDB in place by rename while the program runs: the next re-open
// reaches it, and the log and register rows written after it go into it, none into the old file.
TEST_F(DataConexao, ReopenReachesADatabaseRestoredOverTheOpenOne) {
    auto dm = modulo(base.sconf());
    ASSERT_TRUE(dm->Conectar(erro, true)) << erro;
    ASSERT_TRUE(responde(*dm));
    const QString antigo = base.pasta() + QStringLiteral("/antigo.fdb");
    // A hard link is a second name for the same file, so the old database stays readable after its
    // first name is taken over. A copy would not do: rows the old session wrote later would not
    // appear in it.
    ASSERT_EQ(::link(QFile::encodeName(base.caminho()).constData(), QFile::encodeName(antigo).constData()),
              0);

    // A second database from the same model. Its changed text for status 3 tells which file
    // answers a query.
    BaseGestaoTeste restaurada;
    restaurada.executaSql(QStringLiteral(
        "UPDATE TAB_CLIENTE_STATUS_PDV SET DES_STATUS_PDV = 'RESTAURADO' WHERE COD_STATUS_PDV = 3;"));
    const QString copia = base.pasta() + QStringLiteral("/restaurando.fdb");
    // The copy is made next to the target because rename works only within one file system. It
    // also leaves the restored database's own file as a reference for the counts.
    ASSERT_TRUE(QFile::copy(restaurada.caminho(), copia));
    // The system call replaces an existing target in one step, whereas QFile::rename refuses to.
    ASSERT_EQ(::rename(QFile::encodeName(copia).constData(), QFile::encodeName(base.caminho()).constData()),
              0);

    // Starts true so that the false must come from Conectar. The old session was never closed and
    // can still answer from the replaced file, so answering is not enough for it to be kept.
    bool mantida = true;
    ASSERT_TRUE(dm->Conectar(erro, false, &mantida)) << erro;
    EXPECT_EQ(erro, NaoMexido);
    EXPECT_FALSE(mantida);
    dm->QryConsStatus.setParametro(QStringLiteral("CODST"), std::int64_t{3});
    dm->QryConsStatus.abre();
    EXPECT_EQ(dm->QryConsStatus.campoTexto(QStringLiteral("DES_STATUS_PDV")), QStringLiteral("RESTAURADO"));
    dm->QryConsStatus.fecha();
    dm->QryInsereLog.setParametro(QStringLiteral("pDTA_LOG"), DateTime::now());
    dm->QryInsereLog.setParametro(QStringLiteral("pCOD_LOJA"), std::int64_t{0});
    dm->QryInsereLog.setParametro(QStringLiteral("pDES_LOG"), QStringLiteral("Depois da restauração"));
    dm->QryInsereLog.setParametro(QStringLiteral("pMANDA"), QStringLiteral("/pdv/manda"));
    dm->QryInsereLog.setParametro(QStringLiteral("pRECEBE"), QStringLiteral("/pdv/recebe"));
    dm->QryInsereLog.executa();
    // Adds the one TAB_QUELVANO row counted below, as QryInsereLog has just done for the log
    // table.
    preencheRegistroDoDia(dm->FCnxGestao, QDate::currentDate(), 1);
    // Ends the module's session before linhas opens the same file through a connection of its own.
    dm->FCnxGestao.fecha();

    // Both files began as the same model, which the restore's own file still is.
    const auto linhas = [](const QString& arquivo, const char* tabela) {
        // The connection is declared before the statement that uses it, so it is destroyed after
        // it. The table name is put into the text because SQL takes no parameter in that place.
        db::Conexao c;
        abreBaseEmbutida(c, arquivo);
        db::Consulta q(c);
        q.setTexto(QStringLiteral("SELECT COUNT(*) AS N FROM %1").arg(QLatin1String(tabela)));
        q.abre();
        return q.campoInteiro(QStringLiteral("N"));
    };
    for (const char* tabela : {"TAB_LOG_ONLINE_QUELVANO", "TAB_QUELVANO"}) {
        // The model may already hold rows, so the counts are relative: with 5 in the model, the
        // database in place must have 6 and the old file still 5.
        const std::int64_t modelo = linhas(restaurada.caminho(), tabela);
        EXPECT_EQ(linhas(base.caminho(), tabela), modelo + 1) << tabela;
        EXPECT_EQ(linhas(antigo, tabela), modelo) << tabela;
    }
}

TEST_F(DataConexao, OracleReachesTheOracleDriverAndFailsClearly) {
    SconfTeste s = base.sconf();
    s.campos[3] = QStringLiteral("3");
    // Field 1 is the host and field 5 already a full Oracle connect string. Database must equal
    // field 5 alone, without the host and colon that the server tests expect for Firebird.
    s.campos[1] = QStringLiteral("srvora");
    s.campos[5] = QStringLiteral("//srvora:1521/GESTAO");
    // Field 7 is the client library, which reaches vendorLib even though the opening fails.
    s.campos[7] = QStringLiteral("/opt/oracle/libclntsh.so");
    s.campos[9] = SenhaSecreta;
    auto dm = modulo(s);
    EXPECT_FALSE(dm->Conectar(erro, true));
    EXPECT_TRUE(erro.contains(QStringLiteral("Oracle"))) << erro;
    EXPECT_FALSE(erro.contains(SenhaSecreta)) << erro;
    EXPECT_EQ(dm->FCnxGestao.parametro(QStringLiteral("DriverID")), QStringLiteral("Ora"));
    EXPECT_EQ(dm->FCnxGestao.parametro(QStringLiteral("Database")), QStringLiteral("//srvora:1521/GESTAO"));
    EXPECT_EQ(dm->FCnxGestao.vendorLib(), QStringLiteral("/opt/oracle/libclntsh.so"));
    EXPECT_EQ(dm->Parametros.BD_RTG, 3);
    // On Oracle the log query keeps TRUNC.
    EXPECT_TRUE(dm->QryLogAplicacao.texto().contains(QStringLiteral("TRUNC(DTA_LOG)")));
}

TEST_F(DataConexao, LogQueryComparesTheDayInTheFormOfTheDatabase) {
    auto dm = modulo(base.sconf());
    ASSERT_TRUE(dm->Conectar(erro, true)) << erro;
    EXPECT_TRUE(
        dm->QryLogAplicacao.texto().contains(QStringLiteral("where  CAST(DTA_LOG AS DATE)   =:pDTA")));
    EXPECT_FALSE(dm->QryLogAplicacao.texto().contains(QStringLiteral("TRUNC")));
    // Apart from that line, both forms are the same text.
    QStringList oracle = TextoLogAplicacao(true);
    QStringList firebird = TextoLogAplicacao(false);
    // Must stop the test on a mismatch, because the loop uses the size of one list to index both.
    ASSERT_EQ(oracle.size(), firebird.size());
    for (qsizetype i = 0; i < oracle.size(); ++i) {
        // Index 8 is the where line, the one place where the two forms may differ.
        if (i != 8) {
            EXPECT_EQ(oracle[i], firebird[i]);
        }
    }
    EXPECT_EQ(oracle[8], QStringLiteral("where  TRUNC(DTA_LOG)   =:pDTA"));
}

// ---------------------------------------------------------------------------------------------
// Server over TCP (scripts/firebird-server.sh start; source scripts/firebird-server.env)

class DataConexaoServidor : public DataConexao {
protected:
    // Without a server the test is skipped here and gtest does not run its body, so the tests
    // below use servidor and remota without checking them.
    void SetUp() override {
        DataConexao::SetUp();
        servidor = teste::servidorTeste();
        if (!servidor) {
            GTEST_SKIP() << teste::motivoSemServidor().toStdString();
        }
        remota = std::make_unique<BaseServidorTeste>(*servidor);
    }

    // Starts from the local settings and replaces host, path, user and password (fields 1, 5, 8
    // and 9), so the database type stays Firebird. The password is passed in so that a wrong one
    // can be tried.
    SconfTeste sconfServidor(const QString& senha) const {
        SconfTeste s = base.sconf();
        s.campos[1] = servidor->endereco;
        s.campos[5] = remota->caminho();
        s.campos[8] = servidor->usuario;
        s.campos[9] = senha;
        return s;
    }

    std::optional<teste::ServidorTeste> servidor;
    // Created in SetUp from servidor and declared after it, so it is destroyed first.
    std::unique_ptr<BaseServidorTeste> remota;
};

TEST_F(DataConexaoServidor, HostColonPathReachesTheServer) {
    auto dm = modulo(sconfServidor(servidor->senha));
    ASSERT_TRUE(dm->Conectar(erro, true)) << erro;
    // Host and path are joined by a colon: host "h" and path "/d/x.fdb" give "h:/d/x.fdb".
    EXPECT_EQ(dm->PathBdGestao, servidor->endereco + u':' + remota->caminho());
    EXPECT_EQ(dm->PathBdGestao, remota->database());
    EXPECT_TRUE(responde(*dm));
    ASSERT_TRUE(dm->Conectar(erro, false)) << erro;
    EXPECT_TRUE(responde(*dm));
}

TEST_F(DataConexaoServidor, WrongPasswordGivesTheServersMessage) {
    // A prefix makes it a text of its own; neither this password nor the server's real one may
    // appear in the message.
    const QString errada = QStringLiteral("errada-") + SenhaSecreta;
    auto dm = modulo(sconfServidor(errada));
    EXPECT_FALSE(dm->Conectar(erro, true));
    EXPECT_NE(erro, NaoMexido);
    EXPECT_FALSE(erro.isEmpty());
    EXPECT_FALSE(erro.contains(errada)) << erro;
    EXPECT_FALSE(erro.contains(servidor->senha));
    EXPECT_FALSE(dm->FCnxGestao.aberta());
    // A re-open tries the same settings, and fails the same way.
    QString erro2;
    EXPECT_FALSE(dm->Conectar(erro2, false));
    EXPECT_FALSE(erro2.contains(errada));
}

} // namespace
