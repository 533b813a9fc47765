#pragma once

#include <QString>

// The running executable: its full path, its folder (where QUELVANO.ini lives unless a state
// folder is chosen, see PastaEstado.h) and its file name (the name of the single-instance mark and
// of the process control).
QString CaminhoExecutavel();
QString PastaExecutavel();
QString NomeExecutavel();
