/*
 * Writes the service's metrics to a text file, once at the start and then at each timer tick. An
 * empty path turns the writing off. `grava` reports its result as text, empty for success, and
 * `gravaPeriodica` turns that into at most one signal per run of failures.
 */
#include "shell/EscritaMetricas.h"

#include "shell/TextoMetricas.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

QString TEscritaMetricas::CaminhoConfigurado(const std::function<QString(const QString&)>& variavel) {
    const QString configurado = variavel(QStringLiteral("QUELVANO_METRICS_FILE"));
    // Null means the variable is not set; one set to an empty text is returned as it is, which
    // turns the writing off even where the default folder exists.
    if (!configurado.isNull()) {
        return configurado;
    }
    const QString pasta = QString::fromLatin1(PastaColetorTexto);
    if (QFileInfo(pasta).isDir()) {
        return QDir(pasta).filePath(QStringLiteral("quelvano.prom"));
    }
    return QString();
}

TEscritaMetricas::TEscritaMetricas(const MetricasServico& metricas, QString caminho, QObject* parent)
    : QObject(parent), metricas_(metricas), caminho_(std::move(caminho)) {
    timer_.setInterval(IntervaloMs);
    connect(&timer_, &QTimer::timeout, this, &TEscritaMetricas::gravaPeriodica);
}

void TEscritaMetricas::inicia() {
    if (caminho_.isEmpty()) {
        return;
    }
    gravaPeriodica();
    timer_.start();
}

void TEscritaMetricas::gravaPeriodica() {
    const QString erro = grava();
    if (erro.isEmpty()) {
        // A success rearms the warning: two failures, a success and another failure emit `falhou`
        // twice.
        falhaInformada_ = false;
    } else if (!falhaInformada_) {
        falhaInformada_ = true;
        emit falhou(erro);
    }
}

QString TEscritaMetricas::grava() {
    if (caminho_.isEmpty()) {
        return QString();
    }
    // A temporary file beside it, renamed over it once whole.
    QSaveFile arquivo(caminho_);
    if (arquivo.open(QIODevice::WriteOnly)) {
        const QByteArray texto = TextoMetricas(metricas_);
        // Readable by the collector, which runs as another user.
        arquivo.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                               QFileDevice::ReadOther);
        // A short write skips the commit, so the previous file stays in place and the temporary
        // one is discarded.
        if (arquivo.write(texto) == texto.size() && arquivo.commit()) {
            return QString();
        }
    }
    return QStringLiteral("Não foi possível gravar as métricas em %1: %2")
        .arg(caminho_, arquivo.errorString());
}
