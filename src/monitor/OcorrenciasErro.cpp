/*
 * Keeps a bounded list of messages beside a hash of running entry numbers, which stay valid when
 * the front of the list is dropped.
 */
#include "monitor/OcorrenciasErro.h"

OcorrenciasErro::OcorrenciasErro(int limite) : limite_(limite) {}

OcorrenciasErro::Ocorrencia* OcorrenciasErro::daMensagem(const QString& mensagem) {
    const auto it = entradaDaMensagem_.constFind(mensagem);
    if (it == entradaDaMensagem_.cend()) {
        return nullptr;
    }
    // With 3 entries already dropped, entry number 5 is at index 2.
    return &ocorrencias_[static_cast<qsizetype>(it.value() - primeiraOcorrencia_)];
}

int OcorrenciasErro::acrescenta(const QString& mensagem, const QDateTime& momento) {
    ocorrencias_.append({mensagem, 1, momento, momento});
    entradaDaMensagem_.insert(mensagem, primeiraOcorrencia_ + ocorrencias_.size() - 1);
    int descartadas = 0;
    while (ocorrencias_.size() > limite_) {
        // The hash may already point to a newer entry of the same message, which must stay
        // findable when the older one leaves.
        if (entradaDaMensagem_.value(ocorrencias_.first().mensagem, -1) == primeiraOcorrencia_) {
            entradaDaMensagem_.remove(ocorrencias_.first().mensagem);
        }
        ocorrencias_.removeFirst();
        ++primeiraOcorrencia_;
        ++descartadas;
    }
    return descartadas;
}

int OcorrenciasErro::vezes(int linha) const {
    return linha >= 0 && linha < ocorrencias_.size() ? ocorrencias_.at(linha).vezes : 0;
}
