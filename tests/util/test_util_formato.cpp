/*
 * Pins the text that the Brazilian formatting functions give for currency values, scaled counts,
 * doubles, dates and times. The numeric tests each walk a table and stream the input into the
 * failure message, so that a broken row can be found. In these tables formatoGeral drops trailing
 * zeros and keeps at most fifteen significant digits, while formatoMoedaBR shows two decimals and
 * puts dots between the thousands.
 */
#include "support/ImpressaoQt.h"
#include "util/FormatoBR.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>

namespace {

QString S(const char* t) {
    return QString::fromUtf8(t);
}

} // namespace

TEST(FormatoGeral, Currency) {
    struct Caso {
        // Raw currency value in ten-thousandths: 12345600 is 1234,56.
        std::int64_t dezMilesimos;
        const char* esperado;
    };
    // For 12345678901234567 the value is 1234567890123,4567; its thirteen integer digits leave
    // room for two decimals, so ,4567 becomes ,46. In the last row 9999999999999,9950 carries
    // through all its nines and gains a digit.
    const Caso casos[] = {
        {12345600, "1234,56"},
        {12345600 * 100, "123456"}, // a balance of 1 234,56 in cents
        {-500000, "-50"},
        {-500000 * 100, "-5000"},
        {123456 * 100, "1234,56"}, // 12,3456 times 100
        {123456, "12,3456"},
        {10000, "1"},
        {1, "0,0001"},
        {-1, "-0,0001"},
        {5000, "0,5"},
        {0, "0"},
        // more than fifteen significant digits: rounded half away from zero at the fifteenth
        {12345678901234567, "1234567890123,46"},
        {-12345678901234567, "-1234567890123,46"},
        {12345678901234549, "1234567890123,45"},
        {std::numeric_limits<std::int64_t>::max(), "922337203685478"},
        {std::numeric_limits<std::int64_t>::min(), "-922337203685478"},
        {99999999999999950, "10000000000000"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(formatoGeral(Currency::fromRaw(c.dezMilesimos)), S(c.esperado)) << c.dezMilesimos;
    }
}

TEST(FormatoGeral, ScaledCount) {
    struct Caso {
        // The value is contagem divided by ten to the power casas, so 123456 with 2 is 1234,56.
        std::int64_t contagem;
        int casas;
        const char* esperado;
    };
    // When the integer part has more than fifteen digits, the rest become zeros and no exponent
    // appears: -1234567890123456,78 gives -1234567890123460. The double overload differs, changing
    // to an exponent at 1E15.
    const Caso casos[] = {
        {123456, 2, "1234,56"},
        {12345600, 2, "123456"},
        {-500000, 2, "-5000"},
        {7, 0, "7"},
        {-1, 18, "-0,000000000000000001"},
        {0, 2, "0"},
        // balances in cents beyond what a currency value holds, rounded half away from zero at the
        // fifteenth significant digit
        {99999999999999900, 2, "999999999999999"},
        {99999999999999990, 2, "1000000000000000"},
        {-123456789012345678, 2, "-1234567890123460"},
        {std::numeric_limits<std::int64_t>::min(), 2, "-92233720368547800"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(formatoGeral(c.contagem, c.casas), S(c.esperado)) << c.contagem << " / 10^" << c.casas;
    }
}

TEST(FormatoGeral, Double) {
    struct Caso {
        double valor;
        const char* esperado;
    };
    // Exponents begin at 1E15 and below 0,0001: 0.0001 is written out, 0.00001 gives 1E-5.
    // Negative zero loses its sign.
    const Caso casos[] = {
        {1234.56, "1234,56"},
        {123456.0, "123456"},
        {-5000.0, "-5000"},
        {0.0, "0"},
        {-0.0, "0"},
        {0.1, "0,1"},
        {0.1 + 0.2, "0,3"}, // fifteen significant digits hide the binary noise
        {1.0 / 3.0, "0,333333333333333"},
        {2.0 / 3.0, "0,666666666666667"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1e20, "1E20"},
        {-1.5e20, "-1,5E20"},
        {0.0001, "0,0001"},
        {0.00001, "1E-5"},
        {1.5e-7, "1,5E-7"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(formatoGeral(c.valor), S(c.esperado)) << c.valor;
    }
}

TEST(FormatoMoedaBR, Cases) {
    struct Caso {
        double valor;
        const char* esperado;
    };
    // The double 1.005 lies slightly below 1,005, yet 1,01 is expected, so rounding the exact
    // binary value would fail this row. A value that rounds to zero drops its sign: -0.001 gives
    // 0,00, but -0.005 gives -0,01.
    const Caso casos[] = {
        {1234.5, "1.234,50"},
        {-1234.5, "-1.234,50"},
        {0.0, "0,00"},
        {-0.001, "0,00"},
        {0.005, "0,01"},
        {-0.005, "-0,01"},
        {1.005, "1,01"},
        {2.675, "2,68"},
        {999.995, "1.000,00"},
        {999999.994, "999.999,99"},
        {1234567.891, "1.234.567,89"},
        {100.0, "100,00"},
        {1000.0, "1.000,00"},
        {0.5, "0,50"},
        {1e15, "1.000.000.000.000.000,00"},
        {1e-10, "0,00"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(formatoMoedaBR(c.valor), S(c.esperado)) << c.valor;
    }
}

TEST(FormatoBR, DatesAreBrazilianWhateverTheLocale) {
    const QDateTime momento(QDate(2026, 12, 14), QTime(6, 30, 27));
    EXPECT_EQ(dataHoraBR(momento), S("14/12/2026 06:30:27"));
    EXPECT_EQ(dataCurtaBR(QDate(2026, 1, 5)), S("05/01/2026"));
    EXPECT_EQ(horaLongaBR(QTime(23, 5, 9)), S("23:05:09"));
    // The day that DateTime counts as zero still prints in full, not as an empty text.
    EXPECT_EQ(dataHoraBR(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), S("30/12/1899 00:00:00"));
}
