#pragma once

#include "shell/MensagemSistema.h"

// The window's message boxes: a real modal box owned by the application, with the title, the icon
// of its kind and a single OK button.
class TMensagemJanela : public TMensagemSistema {
public:
    void Mensagem(const QString& aTitulo, const QString& aMensagem, TTipoMensagem aTipo) override;
};
