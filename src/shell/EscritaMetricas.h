#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class MetricasServico;

// Writes the service's figures to a file, for a node exporter's text-file collector to serve:
// every IntervaloMs while running, and once more at closing. Each write is a new file renamed over
// the old one, so the collector never reads half a file. No socket of its own is opened.
class TEscritaMetricas : public QObject {
    Q_OBJECT
public:
    static constexpr int IntervaloMs = 5000;
    // Where Debian's node exporter reads text files.
    static constexpr const char* PastaColetorTexto = "/var/lib/prometheus/node-exporter";

    // The file named by QUELVANO_METRICS_FILE; set and empty, none (writing is off). Unset: the
    // file quelvano.prom in the node exporter's folder where that folder exists, else none.
    // `variavel` gives an environment variable's value, null when it is unset.
    static QString CaminhoConfigurado(const std::function<QString(const QString&)>& variavel);

    TEscritaMetricas(const MetricasServico& metricas, QString caminho, QObject* parent = nullptr);

    const QString& caminho() const { return caminho_; }
    // Writes now and every IntervaloMs from here on; nothing when no file is set.
    void inicia();
    // Writes the file now; the reason when it could not be written, else empty text.
    QString grava();

signals:
    // A write failed after the last good one (or the first one): told once until a write succeeds.
    void falhou(const QString& erro);

private:
    void gravaPeriodica();

    const MetricasServico& metricas_;
    QString caminho_;
    QTimer timer_;
    bool falhaInformada_ = false;
};
