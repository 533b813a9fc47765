#pragma once

#include "exchange/DadosConsultaCliente.h"

#include <QString>

// The working state of one exchange tick: the consultation record and the values the tick keeps
// beside it. A tick starts from a default-constructed instance.
struct EstadoTroca {
    DadosConsultaCliente dados;
    QString Senha;                // decoded password of the last password line
    bool FlgConfirmSenha = false; // the password check ran to its end
    QString vErroConexBD;         // text of the last connection error
    QString narq;                 // name of the claimed request file ("PDVTMP." + extension)

    // Clears, for a new request file, the per-file fields of the record together with Senha,
    // FlgConfirmSenha and vErroConexBD. The other fields carry over from the previous file.
    void LimpaVariaveis();
};
