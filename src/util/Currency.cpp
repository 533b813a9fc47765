/*
 * Builds money amounts from units, scaled decimals and doubles, converts them back, and does their
 * arithmetic on the raw count. A result that does not fit ends in estouro, which throws before a
 * new Currency is made, so the operands keep their values even in += and -=.
 */
#include "util/Currency.h"

#include "util/Erro.h"

#include <cmath>
#include <limits>

namespace {

// 128-bit intermediate, wide enough for any product or magnitude of two 64-bit values.
__extension__ typedef __int128 Int128;

[[noreturn]] void estouro() {
    throw EConversao(QStringLiteral("Valor monetário fora do intervalo permitido"));
}

// The callers here pass 0 to 14, well within the 10^18 that 64 bits can hold.
constexpr std::int64_t potencia10(int n) {
    std::int64_t p = 1;
    for (int i = 0; i < n; ++i) {
        p *= 10;
    }
    return p;
}

} // namespace

Currency Currency::fromUnits(std::int64_t unidades) {
    std::int64_t raw = 0;
    if (__builtin_mul_overflow(unidades, Escala, &raw)) {
        estouro();
    }
    return Currency(raw);
}

Currency Currency::fromScaled(std::int64_t valor, int escala) {
    if (escala < 0 || escala > 18) {
        throw EConversao(QStringLiteral("Escala decimal %1 não suportada").arg(escala));
    }
    // Up to four places the value only gains zeros, so nothing is rounded: 1234 at scale 2 becomes
    // raw 123400, or 12.34.
    if (escala <= 4) {
        std::int64_t raw = 0;
        if (__builtin_mul_overflow(valor, potencia10(4 - escala), &raw)) {
            estouro();
        }
        return Currency(raw);
    }
    // Dividing never overflows; the magnitude is taken in 128 bits so that INT64_MIN is safe.
    const Int128 divisor = potencia10(escala - 4);
    const bool negativo = valor < 0;
    Int128 magnitude = valor;
    if (negativo) {
        magnitude = -magnitude;
    }
    Int128 q = magnitude / divisor;
    // Doubling the remainder finds a half without fractions: 1234550 at scale 6 gives 12345,
    // remainder 50 of 100, hence 12346, or 1.2346.
    if ((magnitude % divisor) * 2 >= divisor) {
        ++q;
    }
    return Currency(static_cast<std::int64_t>(negativo ? -q : q));
}

Currency Currency::fromDouble(double valor) {
    const double escalado = valor * static_cast<double>(Escala);
    // 2^63 is exactly representable; anything at or beyond it (or NaN) does not fit.
    constexpr double limite = 9223372036854775808.0;
    // The test is negated because comparisons with NaN are false; NaN thus reaches estouro and not
    // the cast, which would be undefined.
    if (!(escalado > -limite - 1.0 && escalado < limite)) {
        estouro();
    }
    const double arredondado = std::round(escalado); // half away from zero
    if (!(arredondado >= -limite && arredondado < limite)) {
        estouro();
    }
    return Currency(static_cast<std::int64_t>(arredondado));
}

double Currency::toDouble() const {
    return static_cast<double>(raw_) / static_cast<double>(Escala);
}

std::int64_t Currency::roundedUnits() const {
    std::int64_t q = raw_ / Escala;
    const std::int64_t r = raw_ % Escala;
    // The remainder has the sign of raw_, so each sign needs its own test: -15000 gives -1 and
    // -5000, then -2.
    if (r >= Escala / 2) {
        ++q;
    } else if (r <= -Escala / 2) {
        --q;
    }
    return q;
}

Currency Currency::operator+(Currency o) const {
    std::int64_t r = 0;
    if (__builtin_add_overflow(raw_, o.raw_, &r)) {
        estouro();
    }
    return Currency(r);
}

Currency Currency::operator-(Currency o) const {
    std::int64_t r = 0;
    if (__builtin_sub_overflow(raw_, o.raw_, &r)) {
        estouro();
    }
    return Currency(r);
}

Currency Currency::operator-() const {
    // The lowest 64-bit value has no positive counterpart.
    if (raw_ == std::numeric_limits<std::int64_t>::min()) {
        estouro();
    }
    return Currency(-raw_);
}

Currency Currency::operator*(std::int64_t fator) const {
    std::int64_t r = 0;
    if (__builtin_mul_overflow(raw_, fator, &r)) {
        estouro();
    }
    return Currency(r);
}
