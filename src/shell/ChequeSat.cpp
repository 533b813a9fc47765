/*
 * Connects a registry to its consumer: connection changes decide whether `liga_` receives this
 * object or null, and queries are passed through and counted.
 */
#include "shell/ChequeSat.h"

#include "data/RegistroCheques.h"
#include "util/MetricasServico.h"

TChequeSat::TChequeSat(TRegistroCheques& registro, Liga liga, QObject* parent)
    : QObject(parent), registro_(registro), liga_(std::move(liga)) {
    connect(
        &registro_, &TRegistroCheques::conexaoAlterada, this,
        [this](bool conectado) {
            if (liga_) {
                // A registry that is out for now stays handed over although it is not connected,
                // so that `disponivel` goes on being asked.
                liga_(conectado || registro_.foraDoAr() ? this : nullptr);
            }
        },
        Qt::DirectConnection);
    if (liga_) {
        liga_(registro_.conectado() ? this : nullptr);
    }
}

bool TChequeSat::disponivel() {
    return registro_.disponivel();
}

std::int64_t TChequeSat::NumRegistrosCCF(const QString& CGC_CPF_CCF_11, const QString& CGC_CPF_CCF_14) {
    MetricasServico& metricas = MetricasServico::doProcesso();
    try {
        const std::int64_t registros = registro_.QryCCF(CGC_CPF_CCF_11, CGC_CPF_CCF_14);
        metricas.contaConsultaCheques(false);
        return registros;
    } catch (...) {
        // A failed query is counted as such, then the same exception goes on to the caller.
        metricas.contaConsultaCheques(true);
        throw;
    }
}
