#pragma once

#include <QString>

// Tells the service manager how the service is doing, by systemd's notification protocol
// (libsystemd's sd_notify on the socket named by NOTIFY_SOCKET). Outside a service manager the
// variable is not set and nothing is sent. Each returns the reason when a notification could not
// be sent, else empty text; the caller decides whether to say so.

// READY=1: the start-up is over and the service is at work (a Type=notify unit is "active" from
// here on, and `systemctl start` returns), with the status line `status` (see AvisaStatusServico).
QString AvisaServicoPronto(const QString& status);

// STOPPING=1: the closing sequence begins.
QString AvisaServicoEncerrando();

// WATCHDOG=1: the event loop is turning (see TPulsoServico).
QString AvisaServicoVivo();

// STATUS=<texto>: the line `systemctl status` shows under the service's name. A line end in the
// text would start another assignment: each becomes a blank.
QString AvisaStatusServico(const QString& texto);
