#pragma once

#include <QString>

// The icon of a message box; every box has a single OK button.
enum class TTipoMensagem { Erro, Atencao, Informacao };

// Message boxes of the system. The window shows real boxes; the headless mode prints them. Each
// call returns once the operator has acknowledged the box.
class TMensagemSistema {
public:
    virtual ~TMensagemSistema() = default;

    virtual void Mensagem(const QString& aTitulo, const QString& aMensagem, TTipoMensagem aTipo) = 0;

    // "Informação" with the information icon.
    void MensagemInformacao(const QString& aMensagem);
    // The two standard boxes of the system: "Quelvano - Erro" and "Quelvano - Atenção".
    void MensagemErro(const QString& aMensagem);
    void MensagemAtencao(const QString& aMensagem);
};
