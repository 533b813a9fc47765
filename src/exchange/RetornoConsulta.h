#pragma once

#include "exchange/ComposicaoRetorno.h"
#include "exchange/IRetornoConsulta.h"

#include <QDate>
#include <cstdint>
#include <functional>

class TDM;
class ParametrosComportamento;
class IMonitor;

// The reply of a consultation as the exchange asks for it: the store's on-line check on the store
// list, and the reply line composed with the settings and installation messages of the moment.
class TRetornoConsulta : public IRetornoConsulta {
public:
    using Hoje = std::function<QDate()>;

    TRetornoConsulta(TDM& dm, const ParametrosComportamento& parametros, IMonitor& monitor,
                     Hoje hoje = &QDate::currentDate);

    bool PodeRetornarMensagem(std::int32_t CLoja, QString& MensagStatus) override;
    void ProcessaConsultaClienteRetornoPDV(DadosConsultaCliente& dados) override;

    // Whether the store has the on-line module: MOD_ONLINE "S" in the store list; a store that is
    // not in the list stays enabled. The list is closed again on every exit.
    bool ValidaModuloONLINE(std::int32_t CLoja);

private:
    TDM& dm_;
    const ParametrosComportamento& parametros_;
    IMonitor& monitor_;
    Hoje hoje_;
};
