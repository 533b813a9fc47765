#pragma once

#include <QString>

// The back-office connection values of the installation file: one set per process, filled by the
// reading of sconf.xml (TDM::Conectar with pAlimentaParametros true) and used by the connection
// set-up. Senha is a secret: it is never logged nor shown.
class TDadosConexao {
public:
    TDadosConexao() = delete;

    static inline int Tipo = 0;     // 0 Firebird, 3 Oracle
    static inline QString Servidor; // database host
    static inline QString
        LocalGestao; // the database the connection opens ("host:path", "path", connect string)
    static inline QString LibraryName; // recorded only
    static inline QString VendorLib;   // the vendor's client library file
    static inline QString Usuario;
    static inline QString Senha;
    static inline QString DriverName; // "fB" or "Ora"

    // Back to the start values (all empty, Tipo 0).
    static void Limpa();
};
