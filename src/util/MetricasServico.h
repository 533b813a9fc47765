#pragma once

#include <QMap>
#include <QPair>
#include <QString>
#include <chrono>
#include <cstdint>
#include <vector>

// How long something took, as a histogram: how many took at most each bound, their number and
// their sum. The bounds are in seconds, ascending; a time beyond the last only counts in the
// number and the sum.
class HistogramaTempo {
public:
    explicit HistogramaTempo(std::vector<double> limitesSegundos);

    void registra(std::chrono::nanoseconds duracao);

    const std::vector<double>& limites() const { return limites_; }
    // Cumulative: how many took at most limites()[i].
    std::uint64_t ateLimite(std::size_t i) const;
    std::uint64_t quantidade() const { return quantidade_; }
    double somaSegundos() const { return somaSegundos_; }

private:
    std::vector<double> limites_;
    std::vector<std::uint64_t> porFaixa_; // not cumulative: those above the previous bound
    std::uint64_t quantidade_ = 0;
    double somaSegundos_ = 0;
};

// The figures of a running service, for the chain's monitoring: what was answered and how fast,
// how the database and the cheque registry fare. Every layer feeds it where the event happens; the
// service writes it out. Fed and read on the event loop's thread only, as every call to the
// database is made there.
class MetricasServico {
public:
    // What became of a request file.
    enum class Resultado {
        Respondido,     // its reply was written into the receive folder
        PassadoAdiante, // left for a later tick: its terminal was still writing it
        Falhou,         // its answer failed (file or database), the tick ended
    };

    // The figures of this process.
    static MetricasServico& doProcesso();

    MetricasServico();

    // `registro` is the record code of the line answered (or being answered at the failure); empty
    // when none was read.
    void contaPedido(const QString& registro, Resultado resultado);
    // A reply in place, `duracao` after its request was seen in place; `momento` is the wall
    // clock's time of it, in milliseconds since the epoch.
    void contaResposta(std::chrono::nanoseconds duracao, std::int64_t momentoMs);
    void contaChamadaBanco(std::chrono::nanoseconds duracao);
    // An attempt to re-open the back-office session for the exchange; `momentoMs` as above.
    void contaReabertura(bool conseguiu, std::int64_t momentoMs);
    void contaEntradaErro() { ++entradasErro_; }
    void contaConsultaCheques(bool falhou);
    void defineTrocaAtiva(bool ativa) { trocaAtiva_ = ativa; }
    void defineInicio(std::int64_t momentoMs, const QString& versao);

    // (record, result) -> count.
    const QMap<QPair<QString, Resultado>, std::uint64_t>& pedidos() const { return pedidos_; }
    const HistogramaTempo& tempoResposta() const { return tempoResposta_; }
    const HistogramaTempo& tempoChamadaBanco() const { return tempoChamadaBanco_; }
    std::uint64_t reaberturas() const { return reaberturas_; }
    std::uint64_t falhasReabertura() const { return falhasReabertura_; }
    // Since when the exchange has been failing to re-open the session; 0 while it is connected.
    std::int64_t reconectandoDesdeMs() const { return reconectandoDesdeMs_; }
    std::uint64_t entradasErro() const { return entradasErro_; }
    std::uint64_t consultasCheques() const { return consultasCheques_; }
    std::uint64_t falhasCheques() const { return falhasCheques_; }
    std::int64_t ultimaRespostaMs() const { return ultimaRespostaMs_; } // 0: none yet
    bool trocaAtiva() const { return trocaAtiva_; }
    std::int64_t inicioMs() const { return inicioMs_; }
    const QString& versao() const { return versao_; }

private:
    QMap<QPair<QString, Resultado>, std::uint64_t> pedidos_;
    HistogramaTempo tempoResposta_;
    HistogramaTempo tempoChamadaBanco_;
    std::uint64_t reaberturas_ = 0;
    std::uint64_t falhasReabertura_ = 0;
    std::int64_t reconectandoDesdeMs_ = 0;
    std::uint64_t entradasErro_ = 0;
    std::uint64_t consultasCheques_ = 0;
    std::uint64_t falhasCheques_ = 0;
    std::int64_t ultimaRespostaMs_ = 0;
    bool trocaAtiva_ = false;
    std::int64_t inicioMs_ = 0;
    QString versao_;
};
