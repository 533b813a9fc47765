#pragma once

#include "shell/MensagemSistema.h"

#include <QList>
#include <QString>
#include <functional>

// Records every message box instead of showing it; `aoMostrar`, when set, runs as the box is shown
// (for a test that acts while a box is open).
class MensagemTeste : public TMensagemSistema {
public:
    struct Registro {
        QString titulo;
        QString texto;
        TTipoMensagem tipo;
    };

    void Mensagem(const QString& aTitulo, const QString& aMensagem, TTipoMensagem aTipo) override;

    QList<Registro> mensagens;
    std::function<void(const Registro&)> aoMostrar;
};
