#pragma once

#include <QString>

// Lines for the service's journal. systemd reads a "<N>" prefix on a line of standard error as the
// line's priority (syslog's levels), so `journalctl -p` can pick lines by it; a line without one
// gets the unit's default.
enum class PrioridadeJornal {
    Informacao = 6, // the service at work: what it answered
};

// One line on standard error with its priority prefix, written at once.
void EscreveJornal(PrioridadeJornal prioridade, const QString& texto);
