#pragma once

#include "exchange/DadosConsultaCliente.h"

#include <QString>
#include <cstdint>

// The reply to an assessed consultation.
class IRetornoConsulta {
public:
    virtual ~IRetornoConsulta() = default;
    // False when the store may not receive on-line answers; MensagStatus then holds the message
    // to show in place of the customer's name.
    virtual bool PodeRetornarMensagem(std::int32_t CLoja, QString& MensagStatus) = 0;
    // Settles status and message, replaces Mensagem with the reply line of this consultation and
    // sets CodRetorno to 0. Does not use linha.
    virtual void ProcessaConsultaClienteRetornoPDV(DadosConsultaCliente& dados) = 0;
};
