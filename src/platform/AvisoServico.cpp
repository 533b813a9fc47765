/*
 * Builds the service manager's notification texts and sends them through one helper, which turns a
 * failed send into a message for the caller.
 */
#include "platform/AvisoServico.h"

#include <QByteArray>
#include <cstring>
#include <systemd/sd-daemon.h>

namespace {

QString avisa(const QByteArray& estado) {
    // 0: the variable stays, for nothing else in the process reads it and a re-exec keeps it.
    const int r = sd_notify(0, estado.constData());
    // Zero means no socket is set and a positive result means sent; a failure comes back as a
    // negative errno, hence the -r below.
    if (r >= 0) {
        return QString();
    }
    return QStringLiteral("Não foi possível avisar o gerenciador de serviços (%1): %2")
        .arg(QString::fromUtf8(estado).section(QLatin1Char('\n'), 0, 0),
             QString::fromLocal8Bit(std::strerror(-r)));
}

} // namespace

namespace {

// A CR LF pair becomes two blanks.
QByteArray linhaStatus(const QString& texto) {
    QString linha = texto;
    linha.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return "STATUS=" + linha.toUtf8();
}

} // namespace

QString AvisaServicoPronto(const QString& status) {
    // One notification carries both assignments, so state and status arrive together.
    return avisa("READY=1\n" + linhaStatus(status));
}

QString AvisaServicoEncerrando() {
    return avisa("STOPPING=1\nSTATUS=Encerrando");
}

QString AvisaServicoVivo() {
    return avisa("WATCHDOG=1");
}

QString AvisaStatusServico(const QString& texto) {
    return avisa(linhaStatus(texto));
}
