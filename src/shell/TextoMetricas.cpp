/*
 * Renders a snapshot of the service's counters, histograms and gauges as one text, built by
 * appending to a single byte array. The small helpers format numbers and label values, the next
 * layer writes headers and samples, and TextoMetricas calls them family by family. The samples of
 * a family must directly follow its header, so nothing may be appended between the two.
 */
#include "shell/TextoMetricas.h"

#include <QString>

namespace {

// The figures' own numbers: integers as they are, others in the shortest form that reads back
// the same.
QByteArray numero(double valor) {
    return QByteArray::number(valor, 'g', 17);
}

// Keeps counts out of the double overload, which could not hold every integer above 2^53. The cast
// settles on one overload of QByteArray::number, whichever type std::uint64_t is on the platform.
QByteArray numero(std::uint64_t valor) {
    return QByteArray::number(static_cast<qulonglong>(valor));
}

// Dividing as double keeps the fraction: 1500 ms gives 1.5. Zero stays "0", the value that the
// help texts of the timestamp gauges give a meaning of its own.
QByteArray segundosDe(std::int64_t ms) {
    return numero(static_cast<double>(ms) / 1000.0);
}

// A label value: backslash, double quote and line end escaped.
QByteArray rotulo(const QString& valor) {
    QByteArray r = valor.toUtf8();
    // The backslash must go first. Replaced last, it would double the backslashes just added for
    // quotes and line ends, and a quote in the value would then close the label early.
    r.replace('\\', "\\\\").replace('"', "\\\"").replace('\n', "\\n");
    return r;
}

// The help text goes in as it is, without escaping, so it must contain no line break or backslash.
// Call this once per family, before its samples.
void familia(QByteArray& texto, const char* nome, const char* tipo, const char* ajuda) {
    texto += QByteArray("# HELP ") + nome + ' ' + ajuda + '\n';
    texto += QByteArray("# TYPE ") + nome + ' ' + tipo + '\n';
}

void amostra(QByteArray& texto, const char* nome, const QByteArray& valor) {
    texto += QByteArray(nome) + ' ' + valor + '\n';
}

// A family of one sample without labels.
void unica(QByteArray& texto, const char* nome, const char* tipo, const char* ajuda,
           const QByteArray& valor) {
    familia(texto, nome, tipo, ajuda);
    amostra(texto, nome, valor);
}

// Prometheus reads buckets as cumulative: ateLimite(i) has to count every time up to limit i, not
// just those above the previous limit. The limits must also rise from one bucket to the next.
void histograma(QByteArray& texto, const char* nome, const char* ajuda, const HistogramaTempo& h) {
    familia(texto, nome, "histogram", ajuda);
    const QByteArray base(nome);
    for (std::size_t i = 0; i < h.limites().size(); ++i) {
        texto += base + "_bucket{le=\"" + numero(h.limites()[i]) + "\"} " + numero(h.ateLimite(i)) + '\n';
    }
    // The +Inf bucket and _count must be equal in this format, so both take the same figure.
    texto += base + "_bucket{le=\"+Inf\"} " + numero(h.quantidade()) + '\n';
    texto += base + "_sum " + numero(h.somaSegundos()) + '\n';
    texto += base + "_count " + numero(h.quantidade()) + '\n';
}

const char* nomeResultado(MetricasServico::Resultado resultado) {
    switch (resultado) {
    case MetricasServico::Resultado::Respondido:
        return "answered";
    case MetricasServico::Resultado::PassadoAdiante:
        return "passed_over";
    case MetricasServico::Resultado::Falhou:
        // Falhou shares the final return, so the function yields a label even for a value outside
        // the enumeration.
        break;
    }
    return "failed";
}

} // namespace

QByteArray TextoMetricas(const MetricasServico& m) {
    QByteArray t;
    // Written before the loop and outside it: the header appears once, and also while no request
    // has been counted.
    familia(t, "quelvano_requests_total", "counter",
            "Request files by record code of the line answered (empty when none was read) and outcome: "
            "answered, passed_over (its terminal was still writing it) or failed.");
    // The map's key pairs record code and outcome, so each pair becomes one sample. Three requests
    // passed over, which are counted without a code, give
    // quelvano_requests_total{record="",outcome="passed_over"} 3.
    for (auto it = m.pedidos().cbegin(); it != m.pedidos().cend(); ++it) {
        t += "quelvano_requests_total{record=\"" + rotulo(it.key().first) + "\",outcome=\"" +
             nomeResultado(it.key().second) + "\"} " + numero(it.value()) + '\n';
    }
    histograma(t, "quelvano_answer_duration_seconds",
               "Time from a request file seen in place to its reply in place.", m.tempoResposta());
    histograma(t, "quelvano_database_call_duration_seconds", "Time of each call to the back-office database.",
               m.tempoChamadaBanco());
    unica(t, "quelvano_database_reopens_total", "counter", "Re-opens of the back-office session.",
          numero(m.reaberturas()));
    unica(t, "quelvano_database_reopen_failures_total", "counter",
          "Failed attempts to re-open the back-office session.", numero(m.falhasReabertura()));
    unica(t, "quelvano_database_reconnecting_since_timestamp_seconds", "gauge",
          "Since when the back-office session has failed to re-open, in seconds since the epoch; 0 while "
          "connected.",
          segundosDe(m.reconectandoDesdeMs()));
    unica(t, "quelvano_error_list_entries_total", "counter",
          "Messages written to the error list, a repeat of one still in it included.",
          numero(m.entradasErro()));
    unica(t, "quelvano_cheque_registry_lookups_total", "counter", "Lookups in the bad-cheque registry.",
          numero(m.consultasCheques()));
    unica(t, "quelvano_cheque_registry_lookup_failures_total", "counter",
          "Lookups in the bad-cheque registry that failed.", numero(m.falhasCheques()));
    unica(t, "quelvano_last_answer_timestamp_seconds", "gauge",
          "When the last reply was put in place, in seconds since the epoch; 0 before the first.",
          segundosDe(m.ultimaRespostaMs()));
    unica(t, "quelvano_exchange_active", "gauge", "1 while the exchange with the terminals is on.",
          m.trocaAtiva() ? "1" : "0");
    unica(t, "quelvano_start_time_seconds", "gauge", "When the service started, in seconds since the epoch.",
          segundosDe(m.inicioMs()));
    // Uses familia directly because unica writes samples without labels, and here the label
    // carries the information.
    familia(t, "quelvano_build_info", "gauge", "The running version, as a label; always 1.");
    t += "quelvano_build_info{version=\"" + rotulo(m.versao()) + "\"} 1\n";
    return t;
}
