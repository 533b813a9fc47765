#pragma once

#include <QString>

// The headless front end, shared by `quelvano --headless` and the service program `quelvanod`:
// the single-instance test, the same start-up sequence as the window, then the exchange switched
// on (a service has no switch to click), until SIGTERM, SIGINT or the automatic closing runs the
// closing sequence. Message boxes and error-list entries are lines on standard error; with
// `depuracao` the trace goes to standard output. `aNomeMarca` names the single-instance mark. The
// service manager hears READY=1 once the exchange is on and STOPPING=1 when the closing begins, and
// follows the status line (TStatusServico) in between. Lines on standard error carry the journal's
// priority (Jornal.h). The figures for the chain's monitoring go to the file of
// QUELVANO_METRICS_FILE (TEscritaMetricas).
// Returns the exit status: 1 when the state folder is unusable, another instance holds the mark
// or the start-up asked to end.
int ExecutaHeadless(int argc, char* argv[], bool depuracao, const QString& aNomeMarca);

// The single-instance mark of the service program. The service is the headless program under its
// daemon name (quelvanod for quelvano), so it takes the mark of the program it serves: its own
// file name without the final "d". The window, `quelvano --headless` and the service then never
// run side by side over the same folders. A name without that ending keeps its own mark.
QString NomeMarcaServico(const QString& aNomeExecutavel);
