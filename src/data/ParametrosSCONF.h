#pragma once

#include "util/Currency.h"

#include <QString>

// The installation values read from sconf.xml at start-up (TDM::Conectar with pAlimentaParametros
// true) and then kept unchanged for the life of the process. The connection values are the data
// module's TDadosConexao; these are the ones the window, the exchange and the
// assessment use. The start values are what a field keeps when the reading stops before its step.
struct ParametrosSCONF {
    static constexpr int IntervaloTimerPadrao = 500;

    quint16 BD_RTG = 0;                        // CAMPO_03 as a number: 3 Oracle, 0 Firebird
    int CodStPdv = 0;                          // CAMPO_21: status of a customer who is not registered
    Currency CrPadrao;                         // CAMPO_20: credit of a customer who is not registered
    QString BD_Cheq;                           // CAMPO_15: the cheque registry database
    QString Mensagem_CheqSat;                  // CAMPO_26
    QString Mensagem_Padrao;                   // CAMPO_25 ("DEFAULT": the status description)
    QString PathManda;                         // CAMPO_23: send folder ("PDV Manda")
    QString PathRecebe;                        // CAMPO_24: receive folder ("PDV Recebe")
    int IntervaloTimer = IntervaloTimerPadrao; // CAMPO_29 when greater than 0: exchange timer, ms
};
