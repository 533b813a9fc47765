/*
 * Keeps the service manager's watchdog fed from a Qt timer; a failed ping is signalled once, while
 * the timer goes on trying.
 */
#include "platform/PulsoServico.h"

#include "platform/AvisoServico.h"

#include <algorithm>
#include <cstdint>
#include <systemd/sd-daemon.h>

TPulsoServico::TPulsoServico(QObject* parent) : QObject(parent) {
    connect(&timer_, &QTimer::timeout, this, &TPulsoServico::pulsa);
}

int TPulsoServico::inicia() {
    std::uint64_t microssegundos = 0;
    if (sd_watchdog_enabled(0, &microssegundos) <= 0 || microssegundos == 0) {
        return 0;
    }
    // Half the manager's interval, as systemd advises: one late ping still arrives in time.
    const int intervalo = static_cast<int>(std::max<std::uint64_t>(microssegundos / 2000, 1));
    // A watchdog of 30 seconds gives 30000000 / 2000 = 15000 ms.
    timer_.start(intervalo);
    // The timer first fires after a whole interval, so one ping goes out now.
    pulsa();
    return intervalo;
}

void TPulsoServico::pulsa() {
    const QString erro = AvisaServicoVivo();
    if (!erro.isEmpty() && !falhaInformada_) {
        falhaInformada_ = true;
        emit falhou(erro);
    }
}
