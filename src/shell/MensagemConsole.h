#pragma once

#include "shell/MensagemSistema.h"

#include <cstdio>

// Message boxes of the headless mode: one line "<title>: <text>" on standard error (UTF-8), written
// at once so that a service log keeps it even when the process ends right after. The line carries
// the journal's priority of its kind of box: error, warning, or notice for an information box.
class TMensagemConsole : public TMensagemSistema {
public:
    explicit TMensagemConsole(std::FILE* aDestino = stderr) : destino_(aDestino) {}

    void Mensagem(const QString& aTitulo, const QString& aMensagem, TTipoMensagem aTipo) override;

private:
    std::FILE* destino_;
};
