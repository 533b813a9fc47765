/*
 * Maps the kind of box to a journal priority and hands title and text, joined as one string, to
 * the journal writer.
 */
#include "shell/MensagemConsole.h"

#include "shell/Jornal.h"

namespace {

PrioridadeJornal prioridadeDe(TTipoMensagem tipo) {
    switch (tipo) {
    case TTipoMensagem::Erro:
        return PrioridadeJornal::Erro;
    case TTipoMensagem::Atencao:
        return PrioridadeJornal::Atencao;
    case TTipoMensagem::Informacao:
        break;
    }
    // An information box ends here, as would a value outside the enumeration.
    return PrioridadeJornal::Aviso;
}

} // namespace

void TMensagemConsole::Mensagem(const QString& aTitulo, const QString& aMensagem, TTipoMensagem aTipo) {
    EscreveJornal(destino_, prioridadeDe(aTipo), aTitulo + QStringLiteral(": ") + aMensagem);
}
