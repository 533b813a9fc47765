/*
 * Turns dates, times, counts and doubles into Brazilian text without consulting the locale. Scaled
 * counts are formatted by integer arithmetic alone, while doubles first pass through decimal15,
 * which reduces them to fifteen decimal digits and an exponent. The general and money formats then
 * place the comma by moving digits within strings, so no further binary rounding comes in.
 * Infinities and NaN leave early as words, because the digit code needs a finite value.
 */
#include "util/FormatoBR.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Fifteen significant decimal digits of a finite, non-zero magnitude: the digits (trailing zeros
// removed) and the power of ten of the first one.
struct Decimal15 {
    std::string digitos;
    int expoente = 0;
};

// The format prints one digit, a separator and fourteen more, already rounded. Only digits are
// collected, so the separator of the C locale does not matter: 1234.5 gives "12345" with exponent
// 3.
Decimal15 decimal15(double magnitude) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", magnitude);
    Decimal15 d;
    const char* p = buf;
    for (; *p != 'e' && *p != '\0'; ++p) {
        if (*p >= '0' && *p <= '9') {
            d.digitos.push_back(*p);
        }
    }
    if (*p == 'e') {
        d.expoente = std::atoi(p + 1);
    }
    while (d.digitos.size() > 1 && d.digitos.back() == '0') {
        d.digitos.pop_back();
    }
    return d;
}

QString naoFinito(double valor) {
    // NaN has to be tested first: it compares false with zero and would otherwise read as INF.
    if (std::isnan(valor)) {
        return QStringLiteral("NAN");
    }
    return valor < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

} // namespace

// In the pattern MM is the month and mm the minutes. An invalid moment gives an empty text.
QString dataHoraBR(const QDateTime& momento) {
    return momento.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString dataCurtaBR(const QDate& data) {
    return data.toString(QStringLiteral("dd/MM/yyyy"));
}

QString horaLongaBR(const QTime& hora) {
    return hora.toString(QStringLiteral("HH:mm:ss"));
}

QString formatoGeral(Currency valor) {
    return formatoGeral(valor.raw(), 4);
}

QString formatoGeral(std::int64_t contagem, int casas) {
    // Worked on the integer count so that no digit is lost on the way.
    const bool negativo = contagem < 0;
    // Negating in unsigned arithmetic keeps the lowest 64-bit value correct, where a signed
    // negation would overflow.
    std::uint64_t m =
        negativo ? 0 - static_cast<std::uint64_t>(contagem) : static_cast<std::uint64_t>(contagem);
    int algarismos = 0;
    for (std::uint64_t x = m; x != 0; x /= 10) {
        ++algarismos;
    }
    // Digits past the fifteenth are rounded half away from zero and replaced by zeros, so the
    // magnitude stays the same: 1234567890123456789 has p = 10000 and becomes 1234567890123460000.
    if (algarismos > 15) {
        std::uint64_t p = 1;
        for (int k = 15; k < algarismos; ++k) {
            p *= 10;
        }
        std::uint64_t q = m / p;
        if (m % p >= p / 2) {
            ++q;
        }
        m = q * p;
    }
    casas = std::clamp(casas, 0, 18);
    std::uint64_t escala = 1;
    for (int k = 0; k < casas; ++k) {
        escala *= 10;
    }
    const std::uint64_t inteiro = m / escala;
    std::uint64_t fracao = m % escala;
    QString texto = QString::number(inteiro);
    if (fracao != 0) {
        // Each trailing zero removed also takes one place off casas, which then gives the width
        // for the zeros on the left. A count of 10500 with four places leaves fraction 500, cut to
        // 5 with two places, and reads "1,05".
        while (fracao % 10 == 0) {
            fracao /= 10;
            --casas;
        }
        texto += QLatin1Char(',') + QString::number(fracao).rightJustified(casas, QLatin1Char('0'));
    }
    if (negativo && m != 0) {
        texto.prepend(QLatin1Char('-'));
    }
    return texto;
}

QString formatoGeral(double valor) {
    if (!std::isfinite(valor)) {
        return naoFinito(valor);
    }
    if (valor == 0.0) {
        return QStringLiteral("0");
    }
    const Decimal15 d = decimal15(std::fabs(valor));
    const std::string& g = d.digitos;
    // Digits before the decimal point; the classic general format switches to the exponent form
    // beyond fifteen of them or below 0,0001.
    const int antes = d.expoente + 1;
    std::string s;
    // 1e15 has sixteen digits before the comma and reads "1E15"; 0.00001 has antes = -4 and reads
    // "1E-5", while 0.0001, at -3, is still written "0,0001".
    if (antes > 15 || antes < -3) {
        s.push_back(g[0]);
        if (g.size() > 1) {
            s += ',' + g.substr(1);
        }
        s += 'E';
        s += std::to_string(d.expoente);
    } else if (antes <= 0) {
        s = "0," + std::string(static_cast<std::size_t>(-antes), '0') + g;
    } else if (static_cast<std::size_t>(antes) >= g.size()) {
        // The trailing zeros decimal15 removed are restored here: digits "12" with four places
        // before the comma give "1200".
        s = g + std::string(static_cast<std::size_t>(antes) - g.size(), '0');
    } else {
        s = g.substr(0, static_cast<std::size_t>(antes)) + ',' + g.substr(static_cast<std::size_t>(antes));
    }
    if (valor < 0) {
        s.insert(s.begin(), '-');
    }
    return QString::fromLatin1(s);
}

QString formatoMoedaBR(double valor) {
    if (!std::isfinite(valor)) {
        return naoFinito(valor);
    }
    // The value is taken at fifteen significant digits (what a double reliably holds), so 1,005
    // stored as 1,00499999... rounds to 1,01 as it reads.
    std::string inteiro = "0";
    std::string centavos = "00";
    if (valor != 0.0) {
        const Decimal15 d = decimal15(std::fabs(valor));
        // digits of the value with exactly two decimals, plus the third for rounding
        std::string todos;
        const int antes = d.expoente + 1;
        const int necessarios = antes + 3;
        if (necessarios > 0) {
            std::string g = d.digitos;
            if (antes < 0) {
                g.insert(0, static_cast<std::size_t>(-antes), '0');
            }
            const std::size_t alvo = static_cast<std::size_t>(std::max(antes, 0) + 3);
            if (g.size() < alvo) {
                g.append(alvo - g.size(), '0');
            }
            todos = g.substr(0, alvo);
        } else {
            todos = "000";
        }
        const bool sobe = todos.back() >= '5';
        todos.pop_back();
        if (sobe) {
            // The carry runs left through the nines and may add a digit: 9.995 gives "9995", then
            // "999", and ends as "1000", which is 10,00.
            int k = static_cast<int>(todos.size()) - 1;
            while (k >= 0 && todos[static_cast<std::size_t>(k)] == '9') {
                todos[static_cast<std::size_t>(k)] = '0';
                --k;
            }
            if (k >= 0) {
                ++todos[static_cast<std::size_t>(k)];
            } else {
                todos.insert(todos.begin(), '1');
            }
        }
        // Values below one have only their two decimals here, and the split needs at least one
        // whole digit before them: "05" becomes "005".
        while (todos.size() < 3) {
            todos.insert(todos.begin(), '0');
        }
        inteiro = todos.substr(0, todos.size() - 2);
        centavos = todos.substr(todos.size() - 2);
        const std::size_t zeros = inteiro.find_first_not_of('0');
        inteiro = zeros == std::string::npos ? "0" : inteiro.substr(zeros);
    }
    std::string agrupado;
    const std::size_t n = inteiro.size();
    for (std::size_t k = 0; k < n; ++k) {
        // A dot goes in wherever a multiple of three digits remains, but not at the start: "1234"
        // gets it before the 2.
        if (k > 0 && (n - k) % 3 == 0) {
            agrupado.push_back('.');
        }
        agrupado.push_back(inteiro[k]);
    }
    std::string s = agrupado + ',' + centavos;
    // A negative amount that rounds to nothing, such as -0.004, is shown without a sign.
    if (valor < 0 && s != "0,00") {
        s.insert(s.begin(), '-');
    }
    return QString::fromLatin1(s);
}
