#include "data/UCrypto.h"

#include <QtGlobal>

QString BinaryMethod(const QString& aText, quint16 aKey) {
    const auto k = static_cast<char16_t>((aKey >> 8) & 0xFF);
    if (k == 0) {
        return aText;
    }
    QString resultado(aText.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < aText.size(); ++i) {
        resultado[i] = QChar(static_cast<char16_t>((aText[i].unicode() & 0xFF) ^ k));
    }
    return resultado;
}

quint16 ChaveSCONF(const std::function<QString(const QString&)>& variavel) {
    const QString texto = variavel ? variavel(QStringLiteral("QUELVANO_SCONF_KEY")).trimmed() : QString();
    if (texto.isEmpty()) {
        return ChaveSCONFPadrao;
    }
    bool ok = false;
    uint valor = 0;
    if (texto.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const QString digitos = texto.mid(2);
        // toUInt would also take a sign or blanks after the prefix; only hex digits are a key.
        for (const QChar c : digitos) {
            const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
            if (!hex) {
                return ChaveSCONFPadrao;
            }
        }
        valor = digitos.toUInt(&ok, 16);
    } else {
        for (const QChar c : texto) {
            if (c < u'0' || c > u'9') {
                return ChaveSCONFPadrao;
            }
        }
        valor = texto.toUInt(&ok, 10);
    }
    if (!ok || valor > 0xFFFF) {
        return ChaveSCONFPadrao;
    }
    return static_cast<quint16>(valor);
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
