/*
 * Each shortcut fixes a title and an icon and goes through the virtual Mensagem, so a front end
 * overrides that one method to receive them.
 */
#include "shell/MensagemSistema.h"

void TMensagemSistema::MensagemInformacao(const QString& aMensagem) {
    Mensagem(QStringLiteral("Informação"), aMensagem, TTipoMensagem::Informacao);
}

void TMensagemSistema::MensagemErro(const QString& aMensagem) {
    Mensagem(QStringLiteral("Quelvano - Erro"), aMensagem, TTipoMensagem::Erro);
}

void TMensagemSistema::MensagemAtencao(const QString& aMensagem) {
    Mensagem(QStringLiteral("Quelvano - Atenção"), aMensagem, TTipoMensagem::Atencao);
}
