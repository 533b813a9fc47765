#include "util/MetricasServico.h"

#include <algorithm>
#include <utility>

HistogramaTempo::HistogramaTempo(std::vector<double> limitesSegundos)
    : limites_(std::move(limitesSegundos)), porFaixa_(limites_.size(), 0) {}

void HistogramaTempo::registra(std::chrono::nanoseconds duracao) {
    const double segundos = std::chrono::duration<double>(duracao).count();
    const auto faixa = std::lower_bound(limites_.begin(), limites_.end(), segundos);
    if (faixa != limites_.end()) {
        ++porFaixa_[static_cast<std::size_t>(faixa - limites_.begin())];
    }
    ++quantidade_;
    somaSegundos_ += segundos;
}

std::uint64_t HistogramaTempo::ateLimite(std::size_t i) const {
    std::uint64_t total = 0;
    for (std::size_t j = 0; j <= i && j < porFaixa_.size(); ++j) {
        total += porFaixa_[j];
    }
    return total;
}

MetricasServico& MetricasServico::doProcesso() {
    static MetricasServico metricas;
    return metricas;
}

// An answer takes a few milliseconds on a store's own network and up to the database's limits
// (seconds) over a slow link; a database call mostly well under a millisecond on the same
// machine, up to the call limit when the link dies.
MetricasServico::MetricasServico()
    : tempoResposta_({0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10, 30}),
      tempoChamadaBanco_({0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10}) {}

void MetricasServico::contaPedido(const QString& registro, Resultado resultado) {
    ++pedidos_[qMakePair(registro, resultado)];
}

void MetricasServico::contaResposta(std::chrono::nanoseconds duracao, std::int64_t momentoMs) {
    tempoResposta_.registra(duracao);
    ultimaRespostaMs_ = momentoMs;
}

void MetricasServico::contaChamadaBanco(std::chrono::nanoseconds duracao) {
    tempoChamadaBanco_.registra(duracao);
}

void MetricasServico::contaReabertura(bool conseguiu, std::int64_t momentoMs) {
    if (conseguiu) {
        ++reaberturas_;
        reconectandoDesdeMs_ = 0;
        return;
    }
    ++falhasReabertura_;
    if (reconectandoDesdeMs_ == 0) {
        reconectandoDesdeMs_ = momentoMs;
    }
}

void MetricasServico::contaConsultaCheques(bool falhou) {
    ++consultasCheques_;
    if (falhou) {
        ++falhasCheques_;
    }
}

void MetricasServico::defineInicio(std::int64_t momentoMs, const QString& versao) {
    inicioMs_ = momentoMs;
    versao_ = versao;
}
