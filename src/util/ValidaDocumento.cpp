/*
 * Checks the two verification digits ending a CPF or a CNPJ. One pass builds two weighted sums, a
 * shared modulo-11 step turns each into a digit, and the pair is compared as text with the end of
 * the input. The first digit must be known before the second, whose sum includes it with weight 2.
 */
#include "util/ValidaDocumento.h"

#include "util/Erro.h"
#include "util/xProcs.h"

namespace {

// ASCII digits only, since the callers get a digit's value by subtracting '0'.
bool ehDigito(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Modulo-11 rule shared by both identifiers. The remainder keeps the sign of the sum (only a text
// with more digits than a CNPJ can reach a negative sum), as the original arithmetic did.
qint64 digitoVerificador(qint64 soma) {
    const qint64 r = soma % 11;
    return (r == 0 || r == 1) ? 0 : 11 - r;
}

} // namespace

bool ValidaCPF(const QString& num) {
    if (num.size() < 11) {
        return false;
    }
    qint64 soma1 = 0;
    qint64 soma2 = 0;
    for (int i = 0; i < 9; ++i) {
        const QChar c = num.at(i);
        if (!ehDigito(c)) {
            return false;
        }
        const int d = c.unicode() - '0';
        soma1 += d * (10 - i);
        soma2 += d * (11 - i);
    }
    // For 529982247 the sums are 295 (remainder 9, digit 2) and 343 + 2 * 2 = 347 (remainder 6,
    // digit 5), so 25 must follow.
    const qint64 d1 = digitoVerificador(soma1);
    const qint64 d2 = digitoVerificador(soma2 + 2 * d1);
    return num.mid(9, 2) == QString::number(d1) + QString::number(d2);
}

bool ValidaCGC(const QString& xCNPJ) {
    if (xCNPJ.isEmpty()) {
        return false;
    }
    qint64 soma1 = 0;
    qint64 soma2 = 0;
    qint64 n = 0;
    for (qsizetype i = 0; i + 2 < xCNPJ.size(); ++i) {
        const QChar c = xCNPJ.at(i);
        if (c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('.')) {
            continue;
        }
        if (!ehDigito(c)) {
            throw EConversao(QStringLiteral("'%1' não é um número inteiro válido").arg(c));
        }
        ++n;
        const qint64 d = c.unicode() - '0';
        // Weights go by `n`, the digits seen so far, so separators do not shift them: 5 down to 2,
        // then 9 down to 2; the second sum starts at 6.
        soma1 += d * (n < 5 ? 6 - n : 14 - n);
        soma2 += d * (n < 6 ? 7 - n : 15 - n);
    }
    const qint64 d1 = digitoVerificador(soma1);
    const qint64 d2 = digitoVerificador(soma2 + 2 * d1);
    const int tamanho = static_cast<int>(xCNPJ.size());
    return strCopy(xCNPJ, tamanho - 1, 2) == QString::number(d1) + QString::number(d2);
}
