#pragma once

#include "platform/db/Driver.h"
#include "util/Erro.h"

#include <QList>
#include <QPair>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

namespace db {

class Consulta;

// Makes the driver named by a DriverID; raises EBancoDados (kind Conexao) for a name it does not
// know. Each open asks it for a new driver object.
using FabricaDriver = std::function<std::unique_ptr<Driver>(const QString& driverId)>;

// The drivers of this program: "fB" Firebird, "Ora" Oracle, names without regard to case.
std::unique_ptr<Driver> criaDriver(const QString& driverId);

// A database connection: a driver chosen by name, its client library, an ordered parameter list
// (Database, User_Name, Password, DriverID) and open / close / re-open. Closing it closes every
// statement opened on it. The drivers come from `fabrica`, which tests replace to make a chosen
// call fail.
class Conexao {
public:
    explicit Conexao(FabricaDriver fabrica = criaDriver);
    ~Conexao();
    Conexao(const Conexao&) = delete;
    Conexao& operator=(const Conexao&) = delete;

    // "fB" Firebird, "Ora" Oracle. Takes effect at the next open.
    void setDriverName(const QString& nome);
    QString driverName() const;
    // File of the vendor's client library; empty uses the driver's default.
    void setVendorLib(const QString& arquivo);
    QString vendorLib() const;

    void limpaParametros();
    void setParametro(const QString& nome, const QString& valor); // names without regard to case
    QString parametro(const QString& nome) const;
    // The file the embedded engine opens for the "Database" parameter; empty for a server's
    // database, or when the DriverID names no driver.
    QString arquivoLocal() const;

    void abre(); // raises EBancoDados with the driver's message
    void fecha();
    // Closes and opens again with the settings it has, opening the new session before closing the
    // old one, so that the engine keeps the database open between sessions. When the database is a
    // local file and the file at its path is no longer the one that was opened (a restore put
    // another file in its place, or it was moved away), the old session is closed first: otherwise
    // the engine would go on serving the file it has open. When the new session cannot be opened
    // the connection ends up closed and the driver's message is raised. Either way every statement
    // is closed.
    void reabre();
    // Keeps the session while it serves: it is open, no statement on it failed with a connection
    // failure since it opened, the database file at the configured path is the one it has open, and
    // the engine still answers for it (one exchange with a server). Otherwise closes (which closes
    // every statement) and opens afresh. True when the session was kept; false when it was replaced;
    // when the new one cannot be opened the connection ends up closed and the driver's message is
    // raised.
    bool mantemOuReabre();
    bool aberta() const;

    // Frees the statements the session keeps prepared once it has gone `folga` without a statement,
    // a transaction or a session check, and no transaction is open: a quiet spell lets another
    // program change the tables they use, and the next use prepares against the tables as they are
    // then. True when they were freed. Never raises: a session that cannot be reached counts as
    // lost, and the next mantemOuReabre replaces it.
    bool liberaPreparadosSeOciosa(std::chrono::milliseconds folga) noexcept;

    // The connection's transaction, for one unit of work (a request file): one begin and one commit
    // for all its statements. While it is open every statement runs in it (cursors, executions and
    // pending inserts), except the cursors of statements that keep rows beyond it
    // (Consulta::setTransacaoPropria), which read in transactions of their own.
    //
    // Begins it in a session that serves: kept, or re-opened as mantemOuReabre does, except that the
    // begin itself is what asks the engine for the session (one exchange with a server instead of a
    // separate check): a begin that fails with a lost session replaces the session and begins again.
    // True when the session was kept. Raises EBancoDados when no transaction could be begun; when the
    // session could not be replaced the connection ends up closed.
    bool iniciaTransacaoMantendoSessao();
    // Commits it. The statements with a cursor still open in it are closed first. On a failure the
    // transaction is rolled back and the failure goes on: nothing of it was written.
    void confirmaTransacao();
    // Rolls it back (nothing when there is none); never raises: a session that cannot roll back is
    // lost, and the engine rolls back on its side.
    void desfazTransacao() noexcept;
    bool emTransacao() const;
    Transacao* transacao(); // the open one; nullptr when none

    Sessao& sessao(); // raises EBancoDados when closed

    // Statements register themselves so that closing the connection closes them.
    void registra(Consulta* consulta);
    void desregistra(Consulta* consulta);
    // Statements report their failures here: a connection failure marks the session as lost, so
    // that the next mantemOuReabre replaces it whatever the engine says.
    void notificaFalha(const EBancoDados& falha);

private:
    struct Nova;
    Nova conectaNova() const;
    bool arquivoTrocado() const;
    // The one rule for keeping the session: it is open, no statement on it failed with a
    // connection failure, the file at the database's path is the one it has open, and `responde`
    // (one exchange with the engine) goes well. `responde` returns false, or raises after marking
    // the session lost, when the engine no longer answers for it; then the session is closed and
    // opened afresh. Any other failure of `responde` goes on, with the session kept. True when kept.
    bool mantemSeResponde(const std::function<bool()>& responde);
    void iniciaTransacao();
    void encerraTransacao(bool confirma);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace db
