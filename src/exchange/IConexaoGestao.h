#pragma once

#include <QString>

// The back-office connection, as the exchange uses it for each request file: before the file is
// claimed it makes sure the session serves (re-opening it when it does not) and begins the file's
// transaction; after the file it commits that transaction, or rolls it back after a failure.
class IConexaoGestao {
public:
    virtual ~IConexaoGestao() = default;
    // True when the connection is usable; on false `erro` holds the reason. With
    // pAlimentaParametros false the installation values are not read again, and the file's
    // transaction is begun.
    virtual bool Conectar(QString& erro, bool pAlimentaParametros) = 0;
    // Commits what the file did (its register row); raises when that fails, and then nothing of
    // the file was written.
    virtual void ConfirmaArquivo() {}
    // Rolls back what the file did; never raises.
    virtual void DesfazArquivo() noexcept {}
};
