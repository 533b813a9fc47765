/*
 * Pins how typed or stored text is read into integers and currency values, and what each reader
 * does with text it cannot read. The inteiroOuZero functions and numeroOuZeroCentavos give zero,
 * leNumero gives an empty optional, inteiroValido raises EConversao and inteiroOuPadrao gives the
 * caller's default. The tables also show that the readers accept different texts, so one cannot
 * stand in for another.
 */
#include "util/Erro.h"
#include "util/Leitura.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

QString S(const char* t) {
    return QString::fromUtf8(t);
}

// Builds a value from ten-thousandths, so the expected results involve no rounding of their own.
Currency R(std::int64_t dezMilesimos) {
    return Currency::fromRaw(dezMilesimos);
}

} // namespace

TEST(InteiroOuZero, ReadsLeadingBlanksASignAndDigitsElseZero) {
    struct Caso {
        const char* texto;
        std::int32_t v32;
        std::int64_t v64;
    };
    // The same text may fit one width and not the other: "2147483648" is zero in 32 bits and
    // itself in 64. Since zero also stands for unreadable text, a caller cannot tell "0" from
    // "12a" by the result.
    const Caso casos[] = {
        {"42", 42, 42},
        {"   42", 42, 42},
        {"42 ", 0, 0}, // trailing blanks are not skipped
        {" 0042", 42, 42},
        {"-17", -17, -17},
        {"+17", 17, 17},
        {"", 0, 0},
        {"   ", 0, 0},
        {"-", 0, 0},
        {"+", 0, 0},
        {"- 1", 0, 0},
        {"\t5", 0, 0}, // only the space is skipped
        {"12a", 0, 0},
        {"1,5", 0, 0},
        {"$10", 0, 0},
        {"2147483647", 2147483647, 2147483647LL},
        {"2147483648", 0, 2147483648LL},
        {"-2147483648", std::numeric_limits<std::int32_t>::min(), -2147483648LL},
        {"-2147483649", 0, -2147483649LL},
        {"9223372036854775807", 0, std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", 0, std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", 0, 0},
        {"0000000000000000000000001", 1, 1}, // leading zeros do not count toward the range
        {"99999999999999999999999", 0, 0},
        {"0000000000000001234", 1234, 1234},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(inteiroOuZero32(S(c.texto)), c.v32) << '"' << c.texto << '"';
        EXPECT_EQ(inteiroOuZero64(S(c.texto)), c.v64) << '"' << c.texto << '"';
        // The predicate follows the 32-bit reading, so "2147483648" counts as zero here although
        // the 64-bit reader accepts it.
        EXPECT_EQ(lidoComoInteiroNaoNulo(S(c.texto)), c.v32 != 0) << '"' << c.texto << '"';
    }
}

TEST(EmBranco, ControlCharactersCountAsBlank) {
    EXPECT_TRUE(emBranco(QString()));
    EXPECT_TRUE(emBranco(S(" \t\r\n\x01")));
    EXPECT_FALSE(emBranco(S(" x ")));
    // The no-break space is not blank here, whereas QString::trimmed would remove it.
    EXPECT_FALSE(emBranco(S("\u00A0")));
}

TEST(LeNumero, ReadsBrazilianDecimalsOrNothing) {
    struct Caso {
        const char* texto;
        // Number of places the decimal point moves to the left: "000000012345" with 2 is 123,45,
        // raw 1234500.
        int deslocamento;
        std::optional<Currency> esperado;
    };
    // Digits past the fourth decimal are rounded half away from zero: "5" moved five places is
    // 0,00005, half a ten-thousandth, and gives raw 1. Huge exponents must neither overflow nor
    // fail when the value is zero or vanishes. The negative limit reaches one ten-thousandth
    // further than the positive one, so ",5808" is accepted only with the minus sign.
    const Caso casos[] = {
        {"150,5", 0, R(1505000)},
        {"300,00", 0, R(3000000)},
        {" 12 ", 0, R(120000)},
        {"-1,5", 0, R(-15000)},
        {"+2", 0, R(20000)},
        {",5", 0, R(5000)},
        {"5,", 0, R(50000)},
        {"1,23456", 0, R(12346)}, // half away from zero
        {"1,23455", 0, R(12346)},
        {"1,23454", 0, R(12345)},
        {"-1,23455", 0, R(-12346)},
        {"0,00005", 0, R(1)},
        {"0,00004", 0, R(0)},
        {"1,5E3", 0, R(15000000)},
        {"15e-1", 0, R(15000)},
        {"1E-99999999", 0, R(0)},
        {"0E99999999", 0, R(0)},
        {"000000012345", 2, R(1234500)},
        {"1", 4, R(1)},
        {"5", 5, R(1)},
        {"922337203685477,5807", 0, R(std::numeric_limits<std::int64_t>::max())},
        {"-922337203685477,5808", 0, R(std::numeric_limits<std::int64_t>::min())},
        {"922337203685477,5808", 0, std::nullopt},
        {"1E20", 0, std::nullopt},
        {"", 0, std::nullopt},
        {"   ", 0, std::nullopt},
        {"abc", 0, std::nullopt},
        {"1.5", 0, std::nullopt}, // the point is not the decimal separator
        {"1,000,00", 0, std::nullopt},
        {"1E", 0, std::nullopt},
        {"1E+", 0, std::nullopt},
        {"-", 0, std::nullopt},
        {",", 0, std::nullopt},
        {"1 2", 0, std::nullopt},
        {"12x", 0, std::nullopt},
    };
    for (const auto& c : casos) {
        const auto v = leNumero(S(c.texto), c.deslocamento);
        EXPECT_EQ(v.has_value(), c.esperado.has_value()) << '"' << c.texto << '"';
        // A difference in presence is already reported above; this guard keeps an empty optional
        // from being dereferenced.
        if (v && c.esperado) {
            EXPECT_EQ(v->raw(), c.esperado->raw()) << '"' << c.texto << '"';
        }
    }
}

TEST(NumeroOuZeroCentavos, ReadsTheSaleAmountInCents) {
    struct Caso {
        const char* campo;
        std::int64_t dezMilesimos;
    };
    // The field counts cents, so "000000012345" is 123,45. A comma is still read as a decimal
    // separator: "0000000123,4" is 123,4 cents, or 1,234, raw 12340.
    const Caso casos[] = {
        {"000000012345", 1234500}, {"000000000001", 100},
        {"            ", 0},       {"", 0},
        {"00000000012A", 0},       {"0000000123,4", 12340},
        {"-00000000500", -50000},  {"999999999999", 99999999999900},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(numeroOuZeroCentavos(S(c.campo)).raw(), c.dezMilesimos) << '"' << c.campo << '"';
    }
}

TEST(InteiroValidoOuPadrao, StrictRaisesAndLenientGivesTheDefault) {
    struct Caso {
        const char* texto;
        std::optional<std::int32_t> esperado;
    };
    // Blanks on both sides are accepted, as are a sign and a hexadecimal prefix of $ or 0x in
    // either case. The sign comes before the prefix: "-$10" is -16. The inteiroOuZero readers give
    // zero for both "42 " and "$10".
    const Caso casos[] = {
        {"0", 0},
        {"3", 3},
        {" 3 ", 3},
        {"-12", -12},
        {"+7", 7},
        {"$1F", 31},
        {"0x1f", 31},
        {"-$10", -16},
        {"0X10", 16},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"2147483648", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"1,5", std::nullopt},
        {"abc", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"1 2", std::nullopt},
        {"$G", std::nullopt},
        {"- 1", std::nullopt},
    };
    for (const auto& c : casos) {
        const QString t = S(c.texto);
        if (c.esperado) {
            EXPECT_EQ(inteiroValido(t), *c.esperado) << '"' << c.texto << '"';
        } else {
            EXPECT_THROW(inteiroValido(t), EConversao) << '"' << c.texto << '"';
        }
        // No row expects -99 as a number, so the default cannot be mistaken for a value that was
        // read.
        EXPECT_EQ(inteiroOuPadrao(t, -99), c.esperado.value_or(-99)) << '"' << c.texto << '"';
    }
}

TEST(InteiroValidoOuPadrao, StrictMessageQuotesTheText) {
    try {
        inteiroValido(S("Oráculo"));
        // Reached only when inteiroValido returns; without it the test would pass with no
        // exception raised.
        FAIL() << "no error";
    } catch (const EConversao& e) {
        EXPECT_EQ(e.mensagem(), S("'Oráculo' não é um número inteiro válido"));
    }
}
