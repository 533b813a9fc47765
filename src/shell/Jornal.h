#pragma once

#include <QString>
#include <cstdio>

// Lines for the service's journal. systemd reads a "<N>" prefix on a line of standard error as the
// line's priority (syslog's levels), so `journalctl -p` can pick lines by it; a line without one
// gets the unit's default.
enum class PrioridadeJornal {
    Erro = 3,       // needs someone: error-list entries, a failed re-open of the database
    Atencao = 4,    // warnings: warning boxes, a notice to the service manager that could not be sent
    Aviso = 5,      // worth knowing, nothing to do: information boxes
    Informacao = 6, // the service at work: what it answered
    Depuracao = 7,  // the debug trace
};

// One line on standard error with its priority prefix, written at once.
void EscreveJornal(PrioridadeJornal prioridade, const QString& texto);
// The same on `destino`.
void EscreveJornal(std::FILE* destino, PrioridadeJornal prioridade, const QString& texto);

// Whether `arquivo` is the journal's own stream: systemd names the stream it connects standard
// output and standard error to in JOURNAL_STREAM ("<device>:<inode>"). A line written by hand, to
// a terminal or a file, is not.
bool VaiParaJornal(std::FILE* arquivo);

// A line of the debug trace on standard output: as it is on a terminal or a file (a `--debug` run
// by hand), with the debug priority when standard output is the journal.
void EscreveRastro(const QString& linha);
