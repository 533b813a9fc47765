#pragma once

#include <QString>

// Where the program keeps what it writes for itself: the behaviour settings (QUELVANO.ini) and the
// single-instance mark. By default the settings lie beside the executable; an installed service
// must not write there (the package puts the executable under /usr), so the administrator names a
// state folder in the environment variable QUELVANO_STATE_DIR, and the service unit sets it.

inline constexpr char VariavelPastaEstado[] = "QUELVANO_STATE_DIR";

// The folder named by QUELVANO_STATE_DIR, made absolute against the working folder; empty text
// when the variable is not set or empty.
QString PastaEstadoEscolhida();

// The folder of QUELVANO.ini: the chosen state folder, else the executable's folder.
QString PastaEstado();

// A chosen state folder must be an existing folder this process may write in: otherwise the
// single-instance mark could not be taken and the settings would be lost at closing. True when no
// folder is chosen; false with the reason (in the operator's language) in `erro`.
bool VerificaPastaEstado(QString& erro);
