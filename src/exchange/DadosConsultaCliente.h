#pragma once

#include "util/Currency.h"
#include "util/DateTime.h"

#include <QString>
#include <cstdint>

// Everything known about one consultation, from the reading of its request line until its reply
// is published and the consultation registered. The exchange holds one instance per tick and
// hands it by reference to the assessment, the reply, the password check and the register, which
// change its fields in place. The order of the fields is the order of the request's life.
//
// Per request file some fields are cleared (see EstadoTroca::LimpaVariaveis), the others carry
// over from the previous file of the same tick until a step overwrites them.
struct DadosConsultaCliente {
    QString linha;                     // the request line being processed
    QString seq;                       // kept: sequence number, columns 2-7
    QString seqChSat;                  // kept: seq of the consultation found in the bad-cheque registry
    QString CNPJCPFCli;                // kept: customer identifier (normalised, registered, or "ABORTADO")
    QString CNPJCPFCliCheq;            // kept: reserved
    QString MensagStatus;              // cleared: status message for the terminal
    QString MensagAniv;                // cleared: birthday message
    QString NomeCli;                   // kept: customer name or the text standing in its place
    QString CodStatusPDV;              // kept: status code stored with the customer
    QString DesStatusPDV;              // kept: description of the status
    QString StatusPDV;                 // cleared: status value sent to the terminal
    QString StatusPDVChSat;            // kept: bad-cheque registry result ("88", "0" or empty)
    QString CNPJCPFCliChSat;           // cleared: identifier as found in the bad-cheque registry
    QString NumCGC;                    // kept: registered CPF/CNPJ
    QString NumFone;                   // kept
    QString DesEndereco;               // kept
    QString DesNumero;                 // kept
    QString DesBairro;                 // kept
    QString Finalizadora;              // kept: tender, columns 45-47
    QString EmpresaTrab;               // cleared: employer
    QString Mensagem;                  // cleared: reply line of the last answered request line
    QString OpCx;                      // kept: cashier operator, columns 128-136
    QString FiscCx;                    // kept: supervisor, columns 137-152
    QString Cidade;                    // cleared
    QString SiglaUF;                   // cleared
    QString Cep;                       // cleared
    std::int32_t CLoja = 0;            // kept: store code, columns 32-35
    std::int32_t NumPDV = 0;           // cleared: POS number, columns 36-38
    std::int32_t CodCli = 0;           // kept: customer code, 0 when not found
    std::int32_t CodConv = 0;          // kept: agreement code, 0 for none
    DateTime DtaNascimento;            // cleared
    Currency venda;                    // cleared: sale amount
    Currency limite;                   // cleared: credit limit that applies
    Currency saldodisp;                // cleared: available balance
    Currency credito;                  // cleared
    Currency debito;                   // cleared
    std::int16_t CodRetorno = 0;       // cleared: 0 when the request file is to be registered
    std::int16_t TipoStatus = 0;       // cleared: kind of status (2 blocking, 33 not registered, ...)
    std::int16_t TipoCliente = 0;      // cleared: reserved
    std::int16_t TipoEntid = 0;        // kept: type of the tender's entity
    bool FlgConfirmStatus = false;     // cleared: a consultation line of this file was assessed
    bool FlgClienteFidelidade = false; // cleared: loyalty programme member
};
