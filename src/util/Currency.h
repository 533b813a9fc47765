#pragma once

#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

// Exact fixed-point money: a signed 64-bit count of ten-thousandths (four decimal places).
// Addition, subtraction and multiplication by whole numbers are exact; an overflow raises
// EConversao instead of wrapping.
class Currency {
public:
    static constexpr std::int64_t Escala = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromRaw(std::int64_t dezMilesimos) { return Currency(dezMilesimos); }
    static Currency fromUnits(std::int64_t unidades);
    // value * 10^-scale (scale 0..18, as an exact database decimal delivers it), rounded half away
    // from zero to four decimal places.
    static Currency fromScaled(std::int64_t valor, int escala);
    // Rounded half away from zero to the nearest ten-thousandth; EConversao when out of range.
    static Currency fromDouble(double valor);

    constexpr std::int64_t raw() const { return raw_; }
    double toDouble() const;
    // Nearest whole number, half away from zero.
    std::int64_t roundedUnits() const;

    Currency operator+(Currency o) const;
    Currency operator-(Currency o) const;
    Currency operator-() const;
    Currency operator*(std::int64_t fator) const;
    Currency& operator+=(Currency o) { return *this = *this + o; }
    Currency& operator-=(Currency o) { return *this = *this - o; }
    constexpr auto operator<=>(const Currency&) const = default;

private:
    constexpr explicit Currency(std::int64_t raw) : raw_(raw) {}
    std::int64_t raw_ = 0;
};
