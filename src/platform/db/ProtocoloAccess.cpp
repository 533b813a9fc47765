/*
 * Converts between lists of texts and length-prefixed messages. desempacota is meant to be called
 * repeatedly on a growing buffer, and changes the buffer and the output list only when a whole
 * message was read.
 */
#include "platform/db/ProtocoloAccess.h"

namespace db::protocolo_access {

namespace {

void acrescentaTamanho(QByteArray& destino, std::uint32_t n) {
    for (int deslocamento = 24; deslocamento >= 0; deslocamento -= 8) {
        destino.append(static_cast<char>((n >> deslocamento) & 0xFFU));
    }
}

std::uint32_t leTamanho(const QByteArray& origem, qsizetype pos) {
    std::uint32_t n = 0;
    for (qsizetype i = 0; i < 4; ++i) {
        // The cast keeps a byte of 0x80 or above from being sign-extended over the bytes already
        // read.
        n = (n << 8) | static_cast<unsigned char>(origem.at(pos + i));
    }
    return n;
}

} // namespace

QByteArray empacota(const QStringList& campos) {
    QByteArray corpo;
    for (const QString& campo : campos) {
        const QByteArray bytes = campo.toUtf8();
        acrescentaTamanho(corpo, static_cast<std::uint32_t>(bytes.size()));
        corpo.append(bytes);
    }
    QByteArray mensagem;
    mensagem.reserve(corpo.size() + 4);
    // The outer length does not count itself: the single text "ok" gives 6 here, for 4 length
    // bytes and 2 letters, and a message of 10 bytes.
    acrescentaTamanho(mensagem, static_cast<std::uint32_t>(corpo.size()));
    mensagem.append(corpo);
    return mensagem;
}

Leitura desempacota(QByteArray& buffer, QStringList& campos) {
    if (buffer.size() < 4) {
        return Leitura::Incompleta;
    }
    const std::uint32_t tamanho = leTamanho(buffer, 0);
    if (tamanho > TamanhoMaximo) {
        return Leitura::Invalida;
    }
    const qsizetype fim = 4 + static_cast<qsizetype>(tamanho);
    if (buffer.size() < fim) {
        return Leitura::Incompleta;
    }
    QStringList lidos;
    qsizetype pos = 4;
    while (pos < fim) {
        // The whole message has already arrived, so a cut length inside it cannot be completed by
        // reading more.
        if (fim - pos < 4) {
            return Leitura::Invalida;
        }
        const std::uint32_t n = leTamanho(buffer, pos);
        pos += 4;
        if (n > static_cast<std::uint32_t>(fim - pos)) {
            return Leitura::Invalida;
        }
        lidos.append(QString::fromUtf8(buffer.constData() + pos, static_cast<qsizetype>(n)));
        pos += static_cast<qsizetype>(n);
    }
    // Bytes of a following message stay at the front for the next call.
    buffer.remove(0, fim);
    campos = std::move(lidos);
    return Leitura::Completa;
}

} // namespace db::protocolo_access
