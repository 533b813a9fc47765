#pragma once

#include <QString>

// The back-office connection, checked by the exchange before every request file: the session is
// kept while it serves and re-opened when it does not.
class IConexaoGestao {
public:
    virtual ~IConexaoGestao() = default;
    // True when the connection is usable; on false `erro` holds the reason. With
    // pAlimentaParametros false the installation values are not read again.
    virtual bool Conectar(QString& erro, bool pAlimentaParametros) = 0;
};
