#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace db {
class Conexao;
}

namespace teste {

// The Firebird server of the server tests, as scripts/firebird-server.sh describes it in
// scripts/firebird-server.env (QUELVANO_FB_SERVER, QUELVANO_FB_USER, QUELVANO_FB_PASSWORD,
// QUELVANO_FB_DATADIR). Absent when QUELVANO_FB_SERVER is not set: server tests then skip with
// `motivoSemServidor()`.
struct ServidorTeste {
    QString endereco;   // "127.0.0.1/3057"
    QString usuario;    // SYSDBA unless told otherwise
    QString senha;      // never printed
    QString pastaDados; // folder the server can read and write, for test databases
};
std::optional<ServidorTeste> servidorTeste();
QString motivoSemServidor();

// Shuts a database of the test server down at once (every session on it is dropped and no new one
// is accepted), or brings it back on line: a database that goes away and comes back. Runs the
// server's service manager with the credentials in its environment; raises std::runtime_error
// with its output on failure.
void tiraBancoDoAr(const ServidorTeste& servidor, const QString& arquivo);
void voltaBancoAoAr(const ServidorTeste& servidor, const QString& arquivo);

// A file of the source tree, e.g. caminhoFonte("db/firebird/schema.sql").
QString caminhoFonte(const QString& relativo);

// The environment in which the tests run the database tools (isql-fb, gfix, fbsvcmgr,
// create-database.sh): this process's own under the C.UTF-8 locale, which every Debian 12 machine
// has. Under a locale that is not UTF-8, isql drops every non-ASCII byte of the statements it reads
// from its standard input ("Ação" would be stored as "Ao").
QProcessEnvironment ambienteFerramentas();

// A fresh Firebird database for one test, built with isql-fb from script files and statements.
// Embedded databases live in their own temporary folder; server databases are created in the
// server's data folder and dropped at the end. With the embedded engine one process holds a
// database file at a time: run every script before a connection of the test opens the database.
// Failures raise std::runtime_error with isql's output.
class BancoTeste {
public:
    static std::unique_ptr<BancoTeste> criaEmbutido(const QStringList& scripts = {},
                                                    const QStringList& comandos = {});
    static std::unique_ptr<BancoTeste> criaNoServidor(const ServidorTeste& servidor,
                                                      const QStringList& scripts = {},
                                                      const QStringList& comandos = {});
    ~BancoTeste();
    BancoTeste(const BancoTeste&) = delete;
    BancoTeste& operator=(const BancoTeste&) = delete;

    QString database() const { return database_; } // the connection's "Database" parameter
    QString arquivo() const { return arquivo_; }   // the database file's path
    QString usuario() const { return usuario_; }
    QString senha() const { return senha_; }

    // DriverID "fB", Database, User_Name and Password of this database (the connection stays closed).
    void configura(db::Conexao& conexao) const;

    // Runs an isql script file (SET TERM and COMMIT as isql knows them) and commits.
    void executaScript(const QString& arquivoScript);
    // Runs each text as one statement (a statement may contain ';', as procedures and EXECUTE BLOCK
    // do), then commits.
    void executa(const QStringList& comandos);

    // Server databases only: see tiraBancoDoAr and voltaBancoAoAr.
    void tiraDoAr();
    void voltaAoAr();

private:
    BancoTeste() = default;
    void criaBanco(const QStringList& scripts, const QStringList& comandos);
    void rodaIsql(const QStringList& argumentos, const QByteArray& entrada, const QString& oQue);
    void roda(const QString& programa, const QStringList& argumentos, const QByteArray& entrada,
              const QString& oQue);

    QTemporaryDir pasta_;
    QString database_;
    QString arquivo_;
    QString usuario_ = QStringLiteral("SYSDBA");
    QString senha_ = QStringLiteral("masterkey");
    std::optional<ServidorTeste> servidor_;
};

} // namespace teste
