#include "platform/AvisoServico.h"

#include <cstring>
#include <systemd/sd-daemon.h>

namespace {

QString avisa(const char* estado) {
    // 0: the variable stays, for nothing else in the process reads it and a re-exec keeps it.
    const int r = sd_notify(0, estado);
    if (r >= 0) {
        return QString();
    }
    return QStringLiteral("Não foi possível avisar o gerenciador de serviços (%1): %2")
        .arg(QString::fromLatin1(estado).section(QLatin1Char('\n'), 0, 0),
             QString::fromLocal8Bit(std::strerror(-r)));
}

} // namespace

QString AvisaServicoPronto() {
    return avisa("READY=1\nSTATUS=Troca com os PDVs ativada");
}

QString AvisaServicoEncerrando() {
    return avisa("STOPPING=1\nSTATUS=Encerrando");
}

QString AvisaServicoVivo() {
    return avisa("WATCHDOG=1");
}
