/*
 * Recovers obscured text by XORing each character with one byte of a 16-bit key. The key text
 * comes from a caller's lookup or the process environment, is trimmed and parsed strictly, and
 * gives way to the default when parsing yields nothing. Nothing is cached: the one-argument
 * Decrypt reads the environment at each call.
 */
#include "data/UCrypto.h"

#include <QtGlobal>
#include <optional>

QString BinaryMethod(const QString& aText, quint16 aKey) {
    const auto k = static_cast<char16_t>((aKey >> 8) & 0xFF);
    // Without this return, a zero high byte would still cut codes above 0xFF to 8 bits in the
    // loop.
    if (k == 0) {
        return aText;
    }
    QString resultado(aText.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < aText.size(); ++i) {
        // With key 0x1200, k is 0x12 and 'A' (0x41) becomes 0x53, 'S'.
        resultado[i] = QChar(static_cast<char16_t>((aText[i].unicode() & 0xFF) ^ k));
    }
    return resultado;
}

namespace {

QString textoDaChave(const std::function<QString(const QString&)>& variavel) {
    return variavel ? variavel(QStringLiteral("QUELVANO_SCONF_KEY")).trimmed() : QString();
}

// A key written in decimal or as 0x hexadecimal, within 16 bits; nothing for anything else.
std::optional<quint16> leChave(const QString& texto) {
    bool ok = false;
    uint valor = 0;
    if (texto.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const QString digitos = texto.mid(2);
        // toUInt would also take a sign or blanks after the prefix; only hex digits are a key.
        for (const QChar c : digitos) {
            const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
            if (!hex) {
                return std::nullopt;
            }
        }
        // A bare "0x" passes the loop with no digits and is refused here, as ok becomes false.
        valor = digitos.toUInt(&ok, 16);
    } else {
        for (const QChar c : texto) {
            if (c < u'0' || c > u'9') {
                return std::nullopt;
            }
        }
        valor = texto.toUInt(&ok, 10);
    }
    // "65536" fits uint but not the key, so the cast below would turn it into 0.
    if (!ok || valor > 0xFFFF) {
        return std::nullopt;
    }
    return static_cast<quint16>(valor);
}

} // namespace

quint16 ChaveSCONF(const std::function<QString(const QString&)>& variavel) {
    // "0" is a valid key, not a missing one, and leaves text unchanged.
    return leChave(textoDaChave(variavel)).value_or(ChaveSCONFPadrao);
}

bool chaveSCONFIlegivel(const std::function<QString(const QString&)>& variavel) {
    const QString texto = textoDaChave(variavel);
    // Blanks alone count as unset, because the text arrives trimmed.
    return !texto.isEmpty() && !leChave(texto);
}

quint16 ChaveSCONF() {
    return ChaveSCONF(
        [](const QString& nome) { return qEnvironmentVariable(nome.toLocal8Bit().constData()); });
}

QString Decrypt(const QString& InString, quint16 chave) {
    return BinaryMethod(InString, chave);
}

QString Decrypt(const QString& InString) {
    return BinaryMethod(InString, ChaveSCONF());
}
