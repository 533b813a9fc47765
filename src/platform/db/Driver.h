#pragma once

#include "platform/db/Valor.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

namespace db {

// What a driver delivers for one column of a fetched row. Exact decimals keep their scale so that
// money is read without loss.
struct ValorLido {
    enum class Tipo { Nulo, Inteiro, Decimal, Float, Texto, DataHora };
    Tipo tipo = Tipo::Nulo;
    std::int64_t inteiro = 0; // Inteiro, or the scaled integer of a Decimal
    int escala = 0;           // Decimal: value = inteiro * 10^-escala
    double real = 0.0;        // Float
    QString texto;            // Texto, without padding artefacts
    DateTime dataHora;        // DataHora (a DATE column at midnight)
};

using Linha = std::vector<ValorLido>;

// An open cursor of a driver: rows are fetched one at a time, when asked for.
class Cursor {
public:
    virtual ~Cursor() = default;
    virtual const QStringList& colunas() const = 0; // upper-case names, in select order
    virtual bool proxima(Linha& linha) = 0;         // false at the end; raises EBancoDados
};

// A read-write transaction of a session (read committed). One destroyed before it was committed or
// rolled back is rolled back then, quietly.
class Transacao {
public:
    virtual ~Transacao() = default;
    virtual void executa(const QString& sql, const std::vector<Valor>& parametros) = 0;
    // Opens a cursor in this transaction. The cursor must be gone before the transaction ends.
    virtual std::unique_ptr<Cursor> abreCursor(const QString& sql, const std::vector<Valor>& parametros) = 0;
    // Commits. On a failure (EBancoDados, kind Transacao) the transaction is still there, to be
    // rolled back.
    virtual void confirma() = 0;
    virtual void desfaz() = 0; // rolls back; raises EBancoDados, kind Transacao
};

// One session of a driver. Statements use positional parameters '?' by the time they get here.
class Sessao {
public:
    virtual ~Sessao() = default;
    // Opens a cursor in its own read-only, read-committed transaction, kept until the cursor is
    // destroyed or has delivered its last row. The engine does not count such a transaction against
    // its garbage collection, so a cursor held open (a view fetching on demand) holds nothing back;
    // rows committed while it is read may show up in it.
    virtual std::unique_ptr<Cursor> abreCursor(const QString& sql, const std::vector<Valor>& parametros) = 0;
    virtual std::unique_ptr<Transacao> iniciaTransacao() = 0;
    // Asks the engine whether the session is still there (one exchange with a server); false when
    // it is gone (killed, the database shut down, the network lost). Never raises.
    virtual bool viva() { return true; }
    // Frees the statements the session keeps prepared for later uses (none in use is touched): the
    // engine then no longer holds their tables in use, so a change of those tables by another
    // program passes, and the next use prepares against the tables as they are then. Raises
    // EBancoDados for a session already found out of reach.
    virtual void liberaPreparados() {}

    // Executes in a transaction of its own and commits it; on any failure the transaction is rolled
    // back before the failure goes on, so nothing stays open or half done.
    void executa(const QString& sql, const std::vector<Valor>& parametros);
};

// A database driver chosen by DriverID ("fB" Firebird, "Ora" Oracle). Every failure raises
// EBancoDados with its kind and, when the engine reported it, the engine's code.
class Driver {
public:
    virtual ~Driver() = default;
    // Loads the client library now: `bibliotecaCliente` when it names a loadable library, else the
    // driver's default. Raises EBancoDados with the loader's text.
    virtual void carregaBiblioteca(const QString& bibliotecaCliente) = 0;
    virtual std::unique_ptr<Sessao> conecta(const QString& database, const QString& usuario,
                                            const QString& senha) = 0;
    // The file that `database` names on this machine when the driver opens it itself, as a local
    // file; empty for a database that a server opens.
    virtual QString arquivoLocal(const QString& /*database*/) const { return QString(); }
    // Whether the engine's code of a failure says the session itself is gone or unreachable (a lost
    // network connection, a shut-down database, a killed session), not that one statement failed.
    virtual bool sessaoPerdida(std::int64_t /*codigoMotor*/) const { return false; }
};

} // namespace db
