#pragma once

#include <QString>

// Whether this process may really write where it must: permissions, ownership, a read-only mount
// and a service manager's sandbox (systemd's ReadWritePaths) all say no only when tried, so the
// start-up tries instead of asking whether a folder exists.

struct ProvaEscrita {
    bool gravavel = true;
    bool somenteLeitura = false; // refused by a file system mounted read-only (for this process)
    QString motivo;              // the platform's text when refused
};

// Creates a hidden file of its own in `pasta`, renames it without replacing anything (as requests
// and replies are renamed) and deletes it, leaving the folder as it was.
ProvaEscrita ProvaEscritaPasta(const QString& pasta);

// Whether the existing file `arquivo` may be opened for writing by this process, asked of the
// system without opening it (an open file's locks are not disturbed).
ProvaEscrita ProvaEscritaArquivo(const QString& arquivo);
