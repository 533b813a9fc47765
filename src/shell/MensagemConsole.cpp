#include "shell/MensagemConsole.h"

void TMensagemConsole::Mensagem(const QString& aTitulo, const QString& aMensagem, TTipoMensagem) {
    const QByteArray linha = (aTitulo + QStringLiteral(": ") + aMensagem + QLatin1Char('\n')).toUtf8();
    std::fwrite(linha.constData(), 1, static_cast<std::size_t>(linha.size()), destino_);
    std::fflush(destino_);
}
