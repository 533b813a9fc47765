#include "shell/Jornal.h"

#include "shell/LinhaComando.h"

#include <cstdio>

void EscreveJornal(PrioridadeJornal prioridade, const QString& texto) {
    EscreveLinha(stderr, QStringLiteral("<%1>").arg(static_cast<int>(prioridade)) + texto);
}
