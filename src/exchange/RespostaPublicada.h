#pragma once

#include <QString>
#include <cstdint>

// What a published reply was, for the service's journal: enough to follow a terminal's day without
// a desktop. The customer's identifier travels whole; whoever writes it out decides how much of it
// to show.
struct RespostaPublicada {
    QString nome;               // the reply's name in the receive folder: "RETAG." + extension
    std::int32_t loja = 0;      // store code of the request
    std::int32_t pdv = 0;       // POS number (0 for a password check, which does not carry it)
    QString registro;           // record code of the answered line ("01", "05"); empty when none was
    QString status;             // status code sent: a consultation's columns 37-39, a password check's 10-13
    QString cliente;            // customer identifier as answered (normalised, or "ABORTADO")
    std::int64_t duracaoMs = 0; // from the request seen in place (the tick's listing) to the reply in place
};
