/*
 * Builds throwaway Firebird databases for tests by running the command-line tools as child
 * processes. Both factories settle the path and the credentials first, then go through criaBanco,
 * which creates the file, makes its writes asynchronous and runs the scripts before the loose
 * statements. Tool runs end in rodaFerramenta, which turns a failed start, a timeout or a bad exit
 * into std::runtime_error. Shutting a database down and bringing it back goes through the service
 * manager instead, and needs a database made on the server.
 */
#include "FirebirdTeste.h"

#include "platform/db/Conexao.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUuid>
#include <stdexcept>

namespace teste {

namespace {

// Runs a Firebird tool with the credentials in its environment (never on a command line).
QByteArray rodaFerramenta(const QString& programa, const QStringList& argumentos, const QByteArray& entrada,
                          const QString& usuario, const QString& senha, const QString& oQue) {
    QProcess processo;
    QProcessEnvironment env = ambienteFerramentas();
    // The Firebird tools fall back to these two variables when no user or password option is
    // given, so the argument lists here carry neither.
    env.insert(QStringLiteral("ISC_USER"), usuario);
    env.insert(QStringLiteral("ISC_PASSWORD"), senha);
    processo.setProcessEnvironment(env);
    // Errors join the normal output in one stream, so the single readAll below puts both into the
    // exception's text.
    processo.setProcessChannelMode(QProcess::MergedChannels);
    processo.start(programa, argumentos);
    if (!processo.waitForStarted(30000)) {
        throw std::runtime_error((programa + " did not start: " + processo.errorString()).toStdString());
    }
    processo.write(entrada);
    // Gives the tool end of file. An isql reading its statements from standard input would
    // otherwise wait for more until the five-minute limit.
    processo.closeWriteChannel();
    if (!processo.waitForFinished(300000)) {
        // Kills and then reaps the child, so that the QProcess is not destroyed with a process
        // still running while the exception unwinds.
        processo.kill();
        processo.waitForFinished();
        throw std::runtime_error((programa + " did not finish: " + oQue).toStdString());
    }
    const QByteArray saida = processo.readAll();
    // Both are checked because the exit code means nothing when the tool crashed.
    if (processo.exitStatus() != QProcess::NormalExit || processo.exitCode() != 0) {
        throw std::runtime_error(
            QStringLiteral("%1 failed (%2): %3").arg(programa, oQue, QString::fromUtf8(saida)).toStdString());
    }
    return saida;
}

void propriedadesDoBanco(const ServidorTeste& servidor, const QString& arquivo, const QStringList& acao) {
    // The service manager is addressed as the server followed by ":service_mgr", while -dbname
    // takes the path as the server sees it, without a host in front.
    rodaFerramenta(QStringLiteral("fbsvcmgr"),
                   QStringList{servidor.endereco + QStringLiteral(":service_mgr"),
                               QStringLiteral("-action_properties"), QStringLiteral("-dbname"), arquivo} +
                       acao,
                   {}, servidor.usuario, servidor.senha, acao.join(u' '));
}

// Quotes a text for SQL by doubling its apostrophes: a'b becomes 'a''b'.
QString literalSql(const QString& texto) {
    QString t = texto;
    t.replace(u'\'', QLatin1String("''"));
    return u'\'' + t + u'\'';
}

} // namespace

std::optional<ServidorTeste> servidorTeste() {
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString endereco = env.value(QStringLiteral("QUELVANO_FB_SERVER"));
    if (endereco.isEmpty()) {
        return std::nullopt;
    }
    ServidorTeste s;
    s.endereco = endereco;
    // The default applies only to a variable that is missing; one set to empty stays empty. The
    // password and the data folder have no default.
    s.usuario = env.value(QStringLiteral("QUELVANO_FB_USER"), QStringLiteral("SYSDBA"));
    s.senha = env.value(QStringLiteral("QUELVANO_FB_PASSWORD"));
    s.pastaDados = env.value(QStringLiteral("QUELVANO_FB_DATADIR"));
    return s;
}

QString motivoSemServidor() {
    return QStringLiteral("QUELVANO_FB_SERVER is not set: start the test server with "
                          "`scripts/firebird-server.sh start` and source scripts/firebird-server.env "
                          "(scripts/test.sh does both)");
}

void tiraBancoDoAr(const ServidorTeste& servidor, const QString& arquivo) {
    // Full mode keeps out even the owner and SYSDBA; the zero is the number of seconds to wait
    // before sessions are forced off.
    propriedadesDoBanco(servidor, arquivo,
                        {QStringLiteral("-prp_shutdown_mode"), QStringLiteral("prp_sm_full"),
                         QStringLiteral("-prp_force_shutdown"), QStringLiteral("0")});
}

void voltaBancoAoAr(const ServidorTeste& servidor, const QString& arquivo) {
    propriedadesDoBanco(servidor, arquivo, {QStringLiteral("-prp_db_online")});
}

QString caminhoFonte(const QString& relativo) {
    // An absolute path comes back unchanged, since QDir::filePath joins only relative ones.
    return QDir(QStringLiteral(QUELVANO_SOURCE_DIR)).filePath(relativo);
}

QProcessEnvironment ambienteFerramentas() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL wins over LANG and every other LC_ variable.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return env;
}

std::unique_ptr<BancoTeste> BancoTeste::criaEmbutido(const QStringList& scripts,
                                                     const QStringList& comandos) {
    // The constructor is private, out of reach of std::make_unique, hence the plain new.
    std::unique_ptr<BancoTeste> banco(new BancoTeste);
    if (!banco->pasta_.isValid()) {
        throw std::runtime_error("could not create a temporary folder for the test database");
    }
    banco->arquivo_ = banco->pasta_.filePath(QStringLiteral("teste.fdb"));
    // With no host in front, the name is a local file, so both members hold the same text here.
    banco->database_ = banco->arquivo_;
    banco->criaBanco(scripts, comandos);
    return banco;
}

std::unique_ptr<BancoTeste> BancoTeste::criaNoServidor(const ServidorTeste& servidor,
                                                       const QStringList& scripts,
                                                       const QStringList& comandos) {
    if (servidor.pastaDados.isEmpty()) {
        throw std::runtime_error("QUELVANO_FB_DATADIR is not set");
    }
    std::unique_ptr<BancoTeste> banco(new BancoTeste);
    // Set before criaBanco runs: if a script fails there, the exception destroys this object and
    // the destructor still tries to drop the half-built database.
    banco->servidor_ = servidor;
    banco->usuario_ = servidor.usuario;
    banco->senha_ = servidor.senha;
    // A new UUID in each name keeps tests that share the server's data folder from colliding.
    banco->arquivo_ =
        QDir(servidor.pastaDados)
            .filePath(QStringLiteral("qv-%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128)));
    // Clients need the server in front of the path; arquivo_ keeps the bare path for the service
    // manager.
    banco->database_ = servidor.endereco + u':' + banco->arquivo_;
    banco->criaBanco(scripts, comandos);
    return banco;
}

BancoTeste::~BancoTeste() {
    // An embedded database needs no drop: its file goes away with the temporary folder.
    if (servidor_ && !database_.isEmpty()) {
        try {
            // DROP DATABASE acts on the attached database, so CONNECT comes first. After tiraDoAr
            // that connection is refused until voltaAoAr has run. No exception may leave a
            // destructor, hence the catch.
            rodaIsql({}, QStringLiteral("CONNECT %1;\nDROP DATABASE;\n").arg(literalSql(database_)).toUtf8(),
                     QStringLiteral("DROP DATABASE"));
        } catch (const std::exception&) {
            // The server may be gone already; the file then stays in its data folder.
        }
    }
}

void BancoTeste::configura(db::Conexao& conexao) const {
    conexao.limpaParametros();
    conexao.setParametro(QStringLiteral("Database"), database_);
    conexao.setParametro(QStringLiteral("User_Name"), usuario_);
    conexao.setParametro(QStringLiteral("Password"), senha_);
    conexao.setParametro(QStringLiteral("DriverID"), QStringLiteral("fB"));
}

void BancoTeste::criaBanco(const QStringList& scripts, const QStringList& comandos) {
    // No database is named in the arguments because none exists yet; isql gets the statement on
    // its standard input.
    rodaIsql({},
             QStringLiteral("CREATE DATABASE %1 PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;\n")
                 .arg(literalSql(database_))
                 .toUtf8(),
             QStringLiteral("CREATE DATABASE"));
    // A test database needs no flush to disk after every commit; that alone would make the tests
    // several times slower.
    roda(QStringLiteral("gfix"), {QStringLiteral("-write"), QStringLiteral("async"), database_}, {},
         QStringLiteral("gfix -write async"));
    // Scripts come first, in list order, so that the statements can use the tables they create.
    for (const QString& script : scripts) {
        executaScript(script);
    }
    if (!comandos.isEmpty()) {
        executa(comandos);
    }
}

void BancoTeste::executaScript(const QString& arquivoScript) {
    // Checked here so that the message names the missing path before any tool is started.
    if (!QFile::exists(arquivoScript)) {
        throw std::runtime_error(("script not found: " + arquivoScript).toStdString());
    }
    // isql commits what the script left open when it reaches the script's end.
    rodaIsql({QStringLiteral("-i"), arquivoScript, database_}, {}, arquivoScript);
}

void BancoTeste::executa(const QStringList& comandos) {
    // With ^ as terminator a statement may hold semicolons, but it must not hold a ^ itself. For
    // one statement X, isql reads SET TERM ^ ; then X, ^, COMMIT^ and SET TERM ; ^, each SET TERM
    // being closed by the terminator still in force.
    QString script = QStringLiteral("SET TERM ^ ;\n");
    for (const QString& comando : comandos) {
        script += comando + QStringLiteral("\n^\n");
    }
    script += QStringLiteral("COMMIT^\nSET TERM ; ^\n");
    rodaIsql({database_}, script.toUtf8(), QStringLiteral("statements"));
}

void BancoTeste::rodaIsql(const QStringList& argumentos, const QByteArray& entrada, const QString& oQue) {
    // -b makes isql stop at the first failing statement with a nonzero exit code, which
    // rodaFerramenta needs to notice the failure; -ch matches the UTF-8 text sent to it.
    roda(QStringLiteral("isql-fb"),
         QStringList{QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-ch"),
                     QStringLiteral("UTF8")} +
             argumentos,
         entrada, oQue);
}

void BancoTeste::roda(const QString& programa, const QStringList& argumentos, const QByteArray& entrada,
                      const QString& oQue) {
    rodaFerramenta(programa, argumentos, entrada, usuario_, senha_, oQue);
}

void BancoTeste::tiraDoAr() {
    if (!servidor_) {
        throw std::runtime_error("only a server database can be shut down");
    }
    tiraBancoDoAr(*servidor_, arquivo_);
}

void BancoTeste::voltaAoAr() {
    if (!servidor_) {
        throw std::runtime_error("only a server database can be shut down");
    }
    voltaBancoAoAr(*servidor_, arquivo_);
}

} // namespace teste
