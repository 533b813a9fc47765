#pragma once

#include "exchange/DadosConsultaCliente.h"

// The customer assessment of a consultation line.
class IConsultaCliente {
public:
    virtual ~IConsultaCliente() = default;
    // Reads the request fields from `linha` (leLinhaConsulta), finds and assesses the customer
    // and fills the record in place; sets FlgConfirmStatus when it ran to its end. Database
    // failures pass to the caller.
    virtual void ProcessaConsultaClienteRecebidaPDV(DadosConsultaCliente& dados) = 0;
};
