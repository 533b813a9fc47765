#include "shell/gui/MensagemJanela.h"

#include <QMessageBox>

void TMensagemJanela::Mensagem(const QString& aTitulo, const QString& aMensagem, TTipoMensagem aTipo) {
    QMessageBox::Icon icone = QMessageBox::Information;
    switch (aTipo) {
    case TTipoMensagem::Erro:
        icone = QMessageBox::Critical;
        break;
    case TTipoMensagem::Atencao:
        icone = QMessageBox::Warning;
        break;
    case TTipoMensagem::Informacao:
        icone = QMessageBox::Information;
        break;
    }
    QMessageBox caixa(icone, aTitulo, aMensagem, QMessageBox::Ok);
    caixa.exec();
}
