#include "util/Cp1252.h"

#include <array>

namespace {

// Characters of bytes 0x80-0x9F; the five bytes the code page leaves undefined keep their own code.
constexpr std::array<char16_t, 32> Faixa80 = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                              0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                              0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                              0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

QString deCp1252(const QByteArray& bytes) {
    QString texto;
    texto.reserve(bytes.size());
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        texto.append(QChar(u >= 0x80 && u <= 0x9F ? Faixa80[u - 0x80] : char16_t(u)));
    }
    return texto;
}

QByteArray paraCp1252(const QString& texto) {
    QByteArray bytes;
    bytes.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const char16_t u = texto.at(i).unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            bytes.append(static_cast<char>(u));
            continue;
        }
        char byte = '?';
        for (std::size_t k = 0; k < Faixa80.size(); ++k) {
            if (Faixa80[k] == u) {
                byte = static_cast<char>(0x80 + k);
                break;
            }
        }
        // A character outside the basic plane is one character, so it becomes a single '?'.
        if (texto.at(i).isHighSurrogate() && i + 1 < texto.size() && texto.at(i + 1).isLowSurrogate()) {
            ++i;
        }
        bytes.append(byte);
    }
    return bytes;
}
