#pragma once

#include "util/Currency.h"

#include <QString>
#include <cstdint>
#include <optional>

// Readers shared by the request records, the reply and the installation file.

// Integer-or-zero: skips leading spaces, then an optional sign and decimal digits; any other
// character (trailing spaces included), an empty text or a value out of the target range gives 0.
std::int32_t inteiroOuZero32(const QString& texto);
std::int64_t inteiroOuZero64(const QString& texto);

// Reads as a non-zero integer: its 32-bit integer-or-zero value is not 0.
bool lidoComoInteiroNaoNulo(const QString& texto);

// Blank: empty once every character with code 32 or below is removed from both ends.
bool emBranco(const QString& texto);

// A decimal number written the Brazilian way (optional sign, digits, at most one decimal comma,
// optional exponent; blanks at both ends allowed), divided by 10^deslocamento and rounded half away
// from zero to four decimal places. Empty when the text is not a number or does not fit.
std::optional<Currency> leNumero(const QString& texto, int deslocamento = 0);

// Number-or-zero of the sale amount: the field in cents, as currency units (000000012345 is 123,45).
Currency numeroOuZeroCentavos(const QString& campo);

// Strict and lenient whole numbers of the installation file: strict raises EConversao with
// "'<texto>' não é um número inteiro válido"; lenient gives the default.
std::int32_t inteiroValido(const QString& texto);
std::int32_t inteiroOuPadrao(const QString& texto, std::int32_t padrao);
