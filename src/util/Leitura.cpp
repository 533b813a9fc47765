/*
 * Reads whole numbers and money amounts from text, without going through floating point. Two
 * whole-number readers share leInteiro: inteiroOuNada takes decimal digits only, and
 * inteiroEstrito also accepts hexadecimal and blanks at the end. Amounts go through leNumero,
 * which gathers the digits as text and scales them to ten-thousandths in one step, so rounding
 * happens once. Inside, a text that cannot be read is an empty optional; the public functions
 * decide whether that becomes zero, a default, an exception or stays empty.
 */
#include "util/Leitura.h"

#include "util/Erro.h"
#include "util/xProcs.h"

#include <limits>
#include <string>

namespace {

// 128-bit intermediate, wide enough for any product or magnitude of two 64-bit values.
__extension__ typedef __int128 Int128;

bool ehDigito(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Returns -1 for a character that is no hexadecimal digit, which leInteiro takes as the end of a
// valid reading.
int valorHex(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') {
        return u - '0';
    }
    if (u >= 'a' && u <= 'f') {
        return u - 'a' + 10;
    }
    if (u >= 'A' && u <= 'F') {
        return u - 'A' + 10;
    }
    return -1;
}

// Optional sign and digits in the given base from position i to the end; the magnitude is limited
// to `limite` (the negative limit being one more), so overflow is detected before it happens.
std::optional<std::int64_t> leInteiro(const QString& t, qsizetype i, qsizetype fim, int base,
                                      bool sinalPermitido, std::int64_t minimo, std::int64_t maximo) {
    bool negativo = false;
    if (sinalPermitido && i < fim && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-'))) {
        negativo = t.at(i) == QLatin1Char('-');
        ++i;
    }
    // An empty text or a lone sign is not a number, so it must not come out as zero.
    if (i >= fim) {
        return std::nullopt;
    }
    // The negation is done in 128 bits because the positive form of the lowest 64-bit value does
    // not fit in 64.
    const Int128 limite = negativo ? -static_cast<Int128>(minimo) : static_cast<Int128>(maximo);
    Int128 valor = 0;
    for (; i < fim; ++i) {
        const int d = base == 16 ? valorHex(t.at(i)) : (ehDigito(t.at(i)) ? t.at(i).unicode() - '0' : -1);
        if (d < 0) {
            return std::nullopt;
        }
        valor = valor * base + d;
        if (valor > limite) {
            return std::nullopt;
        }
    }
    return static_cast<std::int64_t>(negativo ? -valor : valor);
}

// Only blanks in front are skipped: " 42" reads as 42, but "42 " gives nothing, since leInteiro
// must consume the text to its end.
std::optional<std::int64_t> inteiroOuNada(const QString& texto, std::int64_t minimo, std::int64_t maximo) {
    qsizetype i = 0;
    while (i < texto.size() && texto.at(i) == QLatin1Char(' ')) {
        ++i;
    }
    return leInteiro(texto, i, texto.size(), 10, true, minimo, maximo);
}

// Whole number as the installation file's conversion reads it: blanks around it, a sign, then
// decimal digits or hexadecimal digits after "$" or "0x".
std::optional<std::int32_t> inteiroEstrito(const QString& texto) {
    qsizetype i = 0;
    qsizetype fim = texto.size();
    while (i < fim && texto.at(i) == QLatin1Char(' ')) {
        ++i;
    }
    while (fim > i && texto.at(fim - 1) == QLatin1Char(' ')) {
        --fim;
    }
    // The sign comes before the base prefix, so "-$10" is -16. leInteiro is then called with signs
    // refused, which rejects "$-10" and "+-5".
    bool negativo = false;
    if (i < fim && (texto.at(i) == QLatin1Char('+') || texto.at(i) == QLatin1Char('-'))) {
        negativo = texto.at(i) == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < fim && texto.at(i) == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < fim && texto.at(i) == QLatin1Char('0') &&
               (texto.at(i + 1) == QLatin1Char('x') || texto.at(i + 1) == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    constexpr std::int64_t min32 = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t max32 = std::numeric_limits<std::int32_t>::max();
    // The magnitude may reach 2147483648 because that is valid after a minus; the range test below
    // refuses it when positive.
    const auto magnitude = leInteiro(texto, i, fim, base, false, 0, -min32);
    if (!magnitude) {
        return std::nullopt;
    }
    const std::int64_t valor = negativo ? -*magnitude : *magnitude;
    if (valor < min32 || valor > max32) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(valor);
}

} // namespace

// Unreadable and out-of-range texts both give 0, so a caller cannot tell them from a written zero.
std::int32_t inteiroOuZero32(const QString& texto) {
    return static_cast<std::int32_t>(inteiroOuNada(texto, std::numeric_limits<std::int32_t>::min(),
                                                   std::numeric_limits<std::int32_t>::max())
                                         .value_or(0));
}

std::int64_t inteiroOuZero64(const QString& texto) {
    return inteiroOuNada(texto, std::numeric_limits<std::int64_t>::min(),
                         std::numeric_limits<std::int64_t>::max())
        .value_or(0);
}

// True for "7" or "-1"; false for "0", for text that is not a number and for values beyond 32
// bits.
bool lidoComoInteiroNaoNulo(const QString& texto) {
    return inteiroOuZero32(texto) != 0;
}

bool emBranco(const QString& texto) {
    return trimControle(texto).isEmpty();
}

// deslocamento is how many places the comma moves to the left: with 2, "1234" is 12.34. A comma is
// the only separator accepted, so "1.234,50" gives nothing, while ",5" and "5," are both numbers.
std::optional<Currency> leNumero(const QString& texto, int deslocamento) {
    const QString t = trimControle(texto);
    qsizetype i = 0;
    const qsizetype fim = t.size();
    bool negativo = false;
    if (i < fim && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-'))) {
        negativo = t.at(i) == QLatin1Char('-');
        ++i;
    }
    // The digits of the mantissa, without leading zeros, and how many of them follow the comma.
    std::string digitos;
    std::int64_t casasDecimais = 0;
    bool temDigito = false;
    bool temVirgula = false;
    for (; i < fim; ++i) {
        const QChar c = t.at(i);
        if (ehDigito(c)) {
            temDigito = true;
            // Leading zeros are dropped so that the size of digitos tells the magnitude, yet those
            // after the comma still count in casasDecimais: "0,05" keeps "5" with two places.
            if (!digitos.empty() || c != QLatin1Char('0')) {
                digitos.push_back(static_cast<char>(c.unicode()));
            }
            if (temVirgula) {
                ++casasDecimais;
            }
        } else if (c == QLatin1Char(',') && !temVirgula) {
            temVirgula = true;
        } else {
            break;
        }
    }
    if (!temDigito) {
        return std::nullopt;
    }
    std::int64_t expoente = 0;
    if (i < fim && (t.at(i) == QLatin1Char('e') || t.at(i) == QLatin1Char('E'))) {
        ++i;
        bool expNegativo = false;
        if (i < fim && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-'))) {
            expNegativo = t.at(i) == QLatin1Char('-');
            ++i;
        }
        if (i >= fim) {
            return std::nullopt;
        }
        for (; i < fim; ++i) {
            if (!ehDigito(t.at(i))) {
                return std::nullopt;
            }
            // Beyond a million the outcome no longer changes (zero or out of range).
            if (expoente < 1000000) {
                expoente = expoente * 10 + (t.at(i).unicode() - '0');
            }
        }
        if (expNegativo) {
            expoente = -expoente;
        }
    }
    if (i != fim) {
        return std::nullopt;
    }
    // With only zeros read, the result is zero whatever the exponent, and the code below can rely
    // on a non-zero first digit.
    if (digitos.empty()) {
        return Currency();
    }
    // value in ten-thousandths = digits * 10^escala
    const std::int64_t escala = expoente - casasDecimais - deslocamento + 4;
    // "1234" with deslocamento 2 has escala 2 and becomes raw 123400. "1,23456" with 0 has escala
    // -1: five digits are kept, the dropped 6 rounds up, and the raw value is 12346.
    const std::int64_t total = static_cast<std::int64_t>(digitos.size());
    std::int64_t mantidos = total;
    bool arredondaParaCima = false;
    if (escala < 0) {
        mantidos = total + escala;
        // At exactly 0 no digit is kept but the first still decides the rounding, so "0,00005"
        // becomes one ten-thousandth. Below 0 the value is under half of one and ends as zero.
        if (mantidos >= 0) {
            arredondaParaCima = digitos[static_cast<std::size_t>(mantidos)] >= '5';
        }
    } else if (total + escala > 19) {
        // More than nineteen digits cannot fit in 64 bits. Leaving here also keeps the multiplying
        // loop short and within 128 bits when the exponent is huge.
        return std::nullopt;
    }
    const Int128 limite = negativo ? static_cast<Int128>(std::numeric_limits<std::int64_t>::max()) + 1
                                   : static_cast<Int128>(std::numeric_limits<std::int64_t>::max());
    Int128 valor = 0;
    for (std::int64_t k = 0; k < mantidos; ++k) {
        valor = valor * 10 + (digitos[static_cast<std::size_t>(k)] - '0');
        if (valor > limite) {
            return std::nullopt;
        }
    }
    for (std::int64_t k = 0; k < escala; ++k) {
        valor *= 10;
    }
    if (arredondaParaCima) {
        ++valor;
    }
    // Checked again because the added zeros or the rounding can pass the limit after the digits
    // alone were within it.
    if (valor > limite) {
        return std::nullopt;
    }
    return Currency::fromRaw(static_cast<std::int64_t>(negativo ? -valor : valor));
}

// Reads the field as a count of cents: "1050" is 10.50. Unreadable or oversized fields become zero
// without notice.
Currency numeroOuZeroCentavos(const QString& campo) {
    return leNumero(campo, 2).value_or(Currency());
}

// The strict reader for values that must be present: where inteiroOuPadrao falls back on its
// default, this one throws EConversao quoting the text as received.
std::int32_t inteiroValido(const QString& texto) {
    const auto valor = inteiroEstrito(texto);
    if (!valor) {
        throw EConversao(QStringLiteral("'%1' não é um número inteiro válido").arg(texto));
    }
    return *valor;
}

std::int32_t inteiroOuPadrao(const QString& texto, std::int32_t padrao) {
    return inteiroEstrito(texto).value_or(padrao);
}
