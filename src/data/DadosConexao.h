#pragma once

#include <QString>

// The back-office connection values of the installation file, as the reading of sconf.xml left
// them (TDM::LeParametrosSCONF). The data module owns them and sets its connection up from them.
// Senha is a secret: it is never logged nor shown.
struct TDadosConexao {
    int Tipo = 0;        // 0 Firebird, 3 Oracle
    QString Servidor;    // database host
    QString LocalGestao; // the database the connection opens ("host:path", "path", connect string)
    QString LibraryName; // recorded only
    QString VendorLib;   // the vendor's client library file
    QString Usuario;
    QString Senha;
    QString DriverName; // "fB" or "Ora"
};
