/*
 * Prepares Firebird databases for tests by building a model file through a script and handing each
 * test a private copy. Both database classes get their file from copiaModelo, which asks modelo
 * for the cached model and falls back to a new build if the copy fails. External tools run through
 * roda, and a failed script or SQL run becomes a std::runtime_error carrying its output. The
 * remaining functions write the installation settings, open connections and insert rows on a
 * database that is already in place.
 */
#include "BaseGestaoTeste.h"

#include "data/DM.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>
#include <grp.h>
#include <map>
#include <mutex>
#include <pwd.h>
#include <stdexcept>
#include <unistd.h>

namespace {

// Runs a tool and returns what it printed, with error output merged in so that callers can put it
// straight into an exception message. A tool that ends abnormally sets *codigo to -1, which
// callers treat like any other nonzero exit code. Failure to start within 30 seconds raises an
// exception instead.
QString roda(const QString& programa, const QStringList& argumentos, int* codigo) {
    QProcess p;
    p.setProcessEnvironment(teste::ambienteFerramentas());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, argumentos);
    if (!p.waitForStarted(30000)) {
        throw std::runtime_error(("cannot start " + programa).toStdString());
    }
    // Gives the tool end of input at once, so one that reads standard input does not sit waiting
    // for it.
    p.closeWriteChannel();
    p.waitForFinished(300000);
    *codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAll());
}

// The model databases are kept between test processes (ctest runs each case in a process of its
// own) in a folder of the temporary directory, named after a digest of the scripts, so that a
// changed script builds a new model. create-database.sh moves a finished build into place in one
// step, so a process never copies a half-built model.
QString digestoScripts() {
    // One hash runs over the contents of the three files in this order, so a change in any of them
    // gives a new name. The first 16 hex digits, 64 bits of the digest, are kept.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const char* nome : {"schema.sql", "demo.sql", "create-database.sh"}) {
        QFile f(QStringLiteral(QUELVANO_SOURCE_DIR "/db/firebird/") + QLatin1String(nome));
        if (!f.open(QIODevice::ReadOnly)) {
            throw std::runtime_error(std::string("cannot read db/firebird/") + nome);
        }
        hash.addData(f.readAll());
    }
    return QString::fromLatin1(hash.result().toHex().left(16));
}

// Models of other scripts may belong to another checkout whose tests run at the same time on this
// machine: they are removed only once no test has used them for a day.
constexpr int DiasSemUso = 1;

// Finds or builds the model for one kind of content. The mutex covers the build as well, so
// threads asking at the same time wait for one build instead of starting two. The returned
// reference stays valid because std::map does not move its entries when others are added.
const QString& modelo(ConteudoBase conteudo) {
    static std::mutex trava;
    static std::map<ConteudoBase, QString> modelos;
    std::lock_guard<std::mutex> guarda(trava);
    auto it = modelos.find(conteudo);
    if (it == modelos.end()) {
        const QString pasta = QDir::temp().filePath(QStringLiteral("quelvano-teste-bases"));
        QDir().mkpath(pasta);
        const QString arquivo =
            QStringLiteral("%1/%2-%3.fdb")
                .arg(pasta,
                     conteudo == ConteudoBase::Demo ? QStringLiteral("demo") : QStringLiteral("esquema"),
                     digestoScripts());
        // Old models are cleared out just after a new one was built; a process that finds its
        // model on disk skips both steps.
        if (!QFileInfo::exists(arquivo)) {
            criaBaseGestao(arquivo, conteudo);
            const QString atual = QFileInfo(arquivo).fileName();
            const QDateTime limite = QDateTime::currentDateTime().addDays(-DiasSemUso);
            QDir dir(pasta);
            for (const QFileInfo& antigo : dir.entryInfoList({QStringLiteral("*.fdb")}, QDir::Files)) {
                // The text after the last hyphen is the digest with its extension:
                // "demo-0123456789abcdef.fdb" gives "0123456789abcdef.fdb". Comparing that part
                // keeps the demo and the schema model of the current scripts alike, whatever their
                // age.
                if (!antigo.fileName().endsWith(atual.section(u'-', -1)) && antigo.lastModified() < limite) {
                    dir.remove(antigo.fileName());
                }
            }
        }
        // Recorded after the build succeeded: if criaBaseGestao throws, the map has no entry and
        // the next call tries again.
        it = modelos.emplace(conteudo, arquivo).first;
    }
    return it->second;
}

// QFile::copy refuses to overwrite, so an earlier file at the destination is removed first. The
// copy takes over the model's permissions, and the explicit ones then let owner and group write to
// it.
bool copia(const QString& origem, const QString& destino) {
    QFile::remove(destino);
    if (!QFile::copy(origem, destino)) {
        return false;
    }
    QFile::setPermissions(destino,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    return true;
}

// A copy of the model at `destino`. The model is marked as used; one removed meanwhile (by the
// tests of an older checkout) is built again.
void copiaModelo(ConteudoBase conteudo, const QString& destino) {
    const QString& origem = modelo(conteudo);
    if (!copia(origem, destino)) {
        criaBaseGestao(origem, conteudo);
        if (!copia(origem, destino)) {
            throw std::runtime_error(("cannot copy the model database to " + destino).toStdString());
        }
    }
    // The modification time is what the clean-up in modelo compares with its one-day limit, so
    // each use postpones removal. Setting it needs an open file; if the model cannot be opened,
    // the copy already made still stands.
    QFile usado(origem);
    if (usado.open(QIODevice::ReadWrite)) {
        usado.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
    }
}

} // namespace

// Replaces whatever is at `arquivo`, which lets copiaModelo call it again for the same path.
void criaBaseGestao(const QString& arquivo, ConteudoBase conteudo) {
    QStringList argumentos = {QStringLiteral(QUELVANO_SOURCE_DIR "/db/firebird/create-database.sh"), arquivo,
                              QStringLiteral("--replace")};
    if (conteudo == ConteudoBase::Demo) {
        argumentos.append(QStringLiteral("--demo"));
    }
    int codigo = 0;
    const QString saida = roda(QStringLiteral("bash"), argumentos, &codigo);
    if (codigo != 0) {
        throw std::runtime_error(("create-database.sh failed: " + saida).toStdString());
    }
}

// The temporary folder must exist before the path is formed in it. With the default argument the
// copy contains the demo data.
BaseGestaoTeste::BaseGestaoTeste(ConteudoBase conteudo) {
    if (!pasta_.isValid()) {
        throw std::runtime_error("no temporary folder for the test database");
    }
    caminho_ = pasta_.filePath(QStringLiteral("GESTAO.FDB"));
    copiaModelo(conteudo, caminho_);
}

// The script file is rewritten on each call. Its text is saved as UTF-8 to match the SET NAMES
// line, and -b makes isql stop at the first error with a nonzero exit code, so the closing COMMIT
// is not reached after a failed statement.
void BaseGestaoTeste::executaSql(const QString& sql) const {
    const QString roteiro = pasta_.filePath(QStringLiteral("executa.sql"));
    QFile f(roteiro);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw std::runtime_error("cannot write the SQL script");
    }
    f.write(("SET NAMES UTF8;\n" + sql + "\nCOMMIT;\n").toUtf8());
    f.close();
    int codigo = 0;
    const QString saida =
        roda(QStringLiteral("isql-fb"),
             {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-i"), roteiro, caminho_}, &codigo);
    if (codigo != 0) {
        throw std::runtime_error(("isql-fb failed: " + saida).toStdString());
    }
}

// Starts from the local installation and points fields 23 and 24 at the two exchange folders.
// mkpath also succeeds on an existing folder, so repeated calls are fine.
SconfTeste BaseGestaoTeste::sconf() const {
    SconfTeste s = SconfTeste::firebirdLocal(caminho_);
    s.campos[23] = pasta_.filePath(QStringLiteral("manda"));
    s.campos[24] = pasta_.filePath(QStringLiteral("recebe"));
    QDir(pasta_.path()).mkpath(QStringLiteral("manda"));
    QDir(pasta_.path()).mkpath(QStringLiteral("recebe"));
    return s;
}

std::unique_ptr<TDM> BaseGestaoTeste::conectaDM() const {
    return conectaDM(sconf());
}

// sconf.xml has to be in the bin folder before the module is created and connected, since that
// folder is the one the module is given. The lambda answers every environment lookup with an empty
// string, which keeps the machine's own variables out of the test.
std::unique_ptr<TDM> BaseGestaoTeste::conectaDM(const SconfTeste& sconf) const {
    const QString bin = pasta_.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    sconf.grava(bin + QStringLiteral("/sconf.xml"));
    auto dm = std::make_unique<TDM>(AmbienteSistema{bin, [](const QString&) { return QString(); }});
    QString erro;
    if (!dm->Conectar(erro, true)) {
        throw std::runtime_error(("Conectar failed: " + erro).toStdString());
    }
    return dm;
}

void abreBaseEmbutida(db::Conexao& conexao, const QString& arquivo) {
    conexao.setDriverName(QStringLiteral("fB"));
    // Parameters left from an earlier setup are dropped before the new ones are set, and all of
    // them are in place before the connection opens.
    conexao.limpaParametros();
    conexao.setParametro(QStringLiteral("Database"), arquivo);
    conexao.setParametro(QStringLiteral("User_Name"), QStringLiteral("SYSDBA"));
    conexao.setParametro(QStringLiteral("Password"), QStringLiteral("masterkey"));
    conexao.setParametro(QStringLiteral("DriverID"), QStringLiteral("fB"));
    conexao.abre();
}

// N yields 0 to 99 and its cross join with itself numbers the rows i = A.I * 100 + B.I, from 0 to
// 9999. Row 7 goes to store 1 + (7 mod 5) = 3 at 00:00:07. The last possible row falls at
// 02:46:39, so all rows stay within `dia`. A `quantas` of zero or less inserts nothing, and one
// above 10000 still gives 10000 rows.
void preencheRegistroDoDia(db::Conexao& conexao, const QDate& dia, int quantas) {
    db::Consulta q(conexao);
    q.setTexto(QStringList{
        "INSERT INTO TAB_QUELVANO (COD_LOJA, NUM_PDV, DTA_CONSULTA, NUM_CGC_CPF, DES_CLIENTE, STATUS, "
        "CHEQSAT,",
        "  MENSAGEM, FINALIZADORA, VAL_LIMITE, VAL_VENDA, VAL_SALDO_ANT, VAL_SALDO_POST)",
        "WITH RECURSIVE N AS (SELECT 0 AS I FROM RDB$DATABASE UNION ALL SELECT I + 1 FROM N WHERE I < 99)",
        "SELECT 1 + MOD(A.I * 100 + B.I, 5), 1, DATEADD(A.I * 100 + B.I SECOND TO CAST(:INICIO AS "
        "TIMESTAMP)),",
        "  '11111111111', 'CLIENTE', 'NC', 'OFF', '', '01', 100, 10, 90, 80",
        "FROM N A CROSS JOIN N B WHERE A.I * 100 + B.I < :QUANTAS"});
    q.setParametro(QStringLiteral("INICIO"), DateTime::fromQDate(dia));
    q.setParametro(QStringLiteral("QUANTAS"), std::int64_t{quantas});
    q.executa();
}

void executaSql(db::Conexao& conexao, const QString& sql) {
    db::Consulta consulta(conexao);
    consulta.setTexto(sql);
    consulta.executa();
}

// The random identifier in the file name keeps tests that share the server's data folder from
// overwriting each other's database.
BaseServidorTeste::BaseServidorTeste(const teste::ServidorTeste& servidor, ConteudoBase conteudo) {
    if (servidor.pastaDados.isEmpty()) {
        throw std::runtime_error("QUELVANO_FB_DATADIR is not set");
    }
    caminho_ =
        QDir(servidor.pastaDados)
            .filePath(
                QStringLiteral("quelvano-teste-%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128)));
    copiaModelo(conteudo, caminho_);
    // The server runs as the firebird user, which must own the file it opens.
    if (const passwd* pw = getpwnam("firebird")) {
        if (::chown(QFile::encodeName(caminho_).constData(), pw->pw_uid, pw->pw_gid) != 0) {
            throw std::runtime_error(("cannot give " + caminho_ + " to the firebird user").toStdString());
        }
    }
    // The server's address goes in front of the path, so the client connects over the network
    // instead of opening the file itself.
    database_ = servidor.endereco + u':' + caminho_;
}

BaseServidorTeste::~BaseServidorTeste() {
    QFile::remove(caminho_);
}
