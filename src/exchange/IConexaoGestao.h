#pragma once

#include <QString>

// The back-office connection, re-opened by the exchange before every request file.
class IConexaoGestao {
public:
    virtual ~IConexaoGestao() = default;
    // True when the connection is usable; on false `erro` holds the reason. With
    // pAlimentaParametros false the installation values are not read again.
    virtual bool Conectar(QString& erro, bool pAlimentaParametros) = 0;
};
