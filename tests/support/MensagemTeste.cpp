/*
 * Appends each message to the list before calling the optional hook, so the hook already finds it
 * recorded.
 */
#include "support/MensagemTeste.h"

void MensagemTeste::Mensagem(const QString& aTitulo, const QString& aMensagem, TTipoMensagem aTipo) {
    mensagens.append({aTitulo, aMensagem, aTipo});
    if (aoMostrar) {
        aoMostrar(mensagens.constLast());
    }
}
