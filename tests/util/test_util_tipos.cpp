/*
 * Pins the value types and the code page conversion that other code builds on. Currency is an
 * integer count of ten-thousandths, so its tests cover exact sums, overflow that raises
 * EConversao, and rounding half away from zero. DateTime is a day count from 30/12/1899 with the
 * time of day as the fraction, tested by converting to QDateTime and back. The Cp1252 tests check
 * the mapping in both directions and the replacement of characters it lacks.
 */
#include "util/Cp1252.h"
#include "util/Currency.h"
#include "util/DateTime.h"
#include "util/Erro.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace {

constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();

// Works in raw ten-thousandths, so the tests can reach the exact limits of the type.
Currency R(std::int64_t v) {
    return Currency::fromRaw(v);
}

} // namespace

TEST(Currency, ExactArithmetic) {
    EXPECT_EQ((R(1) + R(2)).raw(), 3);
    EXPECT_EQ((R(1000) - R(2500)).raw(), -1500);
    EXPECT_EQ((R(123456) * 100).raw(), 12345600);
    EXPECT_EQ((-R(5)).raw(), -5);
    EXPECT_EQ(Currency::fromUnits(300).raw(), 3000000);
    // 0,1 added ten times is exactly 1, unlike binary floating point.
    Currency soma;
    for (int i = 0; i < 10; ++i) {
        soma += R(1000);
    }
    EXPECT_EQ(soma, Currency::fromUnits(1));
    EXPECT_LT(R(-1), R(0));
    EXPECT_DOUBLE_EQ(R(12345600).toDouble(), 1234.56);
}

TEST(Currency, OverflowRaises) {
    // Each action must raise instead of wrapping around. Max / 10000 + 1 is 922337203685478 units,
    // whose raw value passes Max, and negating Min fails because its magnitude is one more than
    // Max. Scales outside 0 to 18 are refused even for the value 1.
    const std::function<void()> casos[] = {
        [] { (void)(R(Max) + R(1)); },
        [] { (void)(R(Min) - R(1)); },
        [] { (void)(R(Max / 2 + 1) * 2); },
        [] { (void)(R(Min) * -1); },
        [] { (void)(-R(Min)); },
        [] { (void)Currency::fromUnits(Max / 10000 + 1); },
        [] { (void)Currency::fromUnits(Min / 10000 - 1); },
        [] { (void)Currency::fromScaled(Max, 0); },
        [] { (void)Currency::fromScaled(1, 19); },
        [] { (void)Currency::fromScaled(1, -1); },
        [] { (void)Currency::fromDouble(1e15); },
        [] { (void)Currency::fromDouble(-1e15); },
        [] { (void)Currency::fromDouble(std::numeric_limits<double>::quiet_NaN()); },
        [] { (void)Currency::fromDouble(std::numeric_limits<double>::infinity()); },
    };
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        EXPECT_THROW(casos[i](), EConversao) << "case " << i;
    }
    // The limit itself is a valid result; only going past it raises.
    EXPECT_EQ((R(Max - 1) + R(1)).raw(), Max);
    // Scale 18 is still accepted: Min becomes -9,2233720..., which rounds to raw -92234.
    EXPECT_EQ(Currency::fromScaled(Min, 18).raw(), -92234);
}

TEST(Currency, Rounding) {
    struct Caso {
        std::int64_t valor;
        int escala;
        std::int64_t raw;
    };
    // The value is valor divided by ten to the power escala: 123455 with 5 is 1,23455, raw
    // 12345,5, which rounds away from zero to 12346. The negative row mirrors it with -12346.
    const Caso escalados[] = {
        {12345, 2, 1234500},
        {5, 0, 50000},
        {123456, 4, 123456},
        {123455, 5, 12346},
        {-123455, 5, -12346},
        {123454, 5, 12345},
        {5, 5, 1},
        {4, 5, 0},
        {-5, 5, -1},
        {1, 18, 0},
        {500000000000000, 18, 5},
    };
    for (const auto& c : escalados) {
        EXPECT_EQ(Currency::fromScaled(c.valor, c.escala).raw(), c.raw) << c.valor << "e-" << c.escala;
    }
    EXPECT_EQ(Currency::fromDouble(1234.56).raw(), 12345600);
    EXPECT_EQ(Currency::fromDouble(0.00005).raw(), 1);
    EXPECT_EQ(Currency::fromDouble(-0.00005).raw(), -1);
    EXPECT_EQ(Currency::fromDouble(-2.5).raw(), -25000);

    struct Unidades {
        std::int64_t raw;
        std::int64_t unidades;
    };
    // Raw 15000 is 1,5 and gives 2, raw 14999 is 1,4999 and gives 1. Max is 922337203685477,5807,
    // so it rounds up to ...478.
    const Unidades arredondados[] = {{15000, 2},   {14999, 1}, {-15000, -2},
                                     {-14999, -1}, {0, 0},     {Max, 922337203685478}};
    for (const auto& c : arredondados) {
        EXPECT_EQ(R(c.raw).roundedUnits(), c.unidades) << c.raw;
    }
}

TEST(DateTime, ZeroIsTheEpoch) {
    const DateTime zero;
    EXPECT_TRUE(zero.isZero());
    EXPECT_EQ(zero.date(), QDate(1899, 12, 30));
    EXPECT_EQ(zero.toQDateTime(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    EXPECT_TRUE(DateTime::fromQDateTime(QDateTime(QDate(1899, 12, 30), QTime(0, 0))).isZero());
    // An invalid QDateTime becomes zero, so it cannot be told from a real 30/12/1899 at midnight
    // afterwards.
    EXPECT_TRUE(DateTime::fromQDateTime(QDateTime()).isZero());
    EXPECT_DOUBLE_EQ(DateTime::fromQDate(QDate(1900, 1, 1)).days(), 2.0);
}

TEST(DateTime, RoundTripsAndClassicLayout) {
    struct Caso {
        QDateTime momento;
        double dias;
    };
    // Before the epoch the whole part counts days backwards while the fraction still runs forwards
    // from midnight. 29/12/1899 06:00 is therefore -1.25, where a linear count would give -0.75.
    const Caso casos[] = {
        {QDateTime(QDate(1899, 12, 31), QTime(6, 0)), 1.25},
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25}, // the fraction is the time of day
        {QDateTime(QDate(1899, 12, 30), QTime(18, 0)), 0.75},
        {QDateTime(QDate(2000, 1, 1), QTime(12, 0)), 36526.5},
    };
    for (const auto& c : casos) {
        const DateTime d = DateTime::fromQDateTime(c.momento);
        EXPECT_DOUBLE_EQ(d.days(), c.dias) << c.momento.toString().toStdString();
        EXPECT_EQ(d.toQDateTime(), c.momento) << c.dias;
    }
    // The last millisecond of a day is where a fraction rounded upwards would carry into the next
    // date.
    const QDateTime preciso(QDate(2026, 12, 14), QTime(23, 59, 59, 999));
    const DateTime d = DateTime::fromQDateTime(preciso);
    EXPECT_EQ(d.toQDateTime(), preciso);
    EXPECT_EQ(d.date(), QDate(2026, 12, 14));
    EXPECT_EQ(d.dateOnly().toQDateTime(), QDateTime(QDate(2026, 12, 14), QTime(0, 0)));
    EXPECT_EQ(d.addDays(1).toQDateTime(), preciso.addDays(1));
    // -1.25 is 29/12 06:00, and two days later is 31/12 06:00, or 1.25. Adding 2 to the stored
    // number would give 0.75, which is 30/12 18:00.
    EXPECT_EQ(DateTime::fromDays(-1.25).addDays(2).toQDateTime(),
              QDateTime(QDate(1899, 12, 31), QTime(6, 0)));
    EXPECT_EQ(DateTime::fromDays(-1.25).dateOnly().date(), QDate(1899, 12, 29));
    // Less than half a millisecond before midnight stays on the day instead of rounding into the next.
    EXPECT_EQ(DateTime::fromDays(46000.9999999999).toQDateTime().date(), DateTime::fromDays(46000).date());
}

TEST(DateTime, NowAndToday) {
    const DateTime hoje = DateTime::today();
    EXPECT_EQ(hoje.date(), QDate::currentDate());
    EXPECT_EQ(hoje, hoje.dateOnly());
    // today was read first, so the comparison holds even if midnight passes between the two calls.
    EXPECT_GE(DateTime::now(), hoje);
}

TEST(Cp1252, EveryByteRoundTrips) {
    QByteArray todos;
    // The counter is an int because an unsigned char never reaches 256 and the loop would not end.
    for (int b = 0; b < 256; ++b) {
        todos.append(static_cast<char>(b));
    }
    const QString texto = deCp1252(todos);
    // One character per byte, including the bytes to which the code page assigns no character of
    // its own.
    EXPECT_EQ(texto.size(), 256);
    EXPECT_EQ(paraCp1252(texto), todos);
}

TEST(Cp1252, KnownCharacters) {
    struct Caso {
        char16_t caractere;
        unsigned char byte;
    };
    // Bytes 0x80 to 0x9F are where the code page departs from Latin-1: the euro sign is 0x80 and
    // not its code point. The unassigned bytes 0x81 and 0x9D map to the code points of the same
    // number.
    const Caso casos[] = {
        {u'é', 0xE9},      {u'Ç', 0xC7},      {u'€', 0x80},      {u'º', 0xBA},
        {u'ã', 0xE3},      {u'\u2014', 0x97}, {u'Ÿ', 0x9F},      {u'\u0081', 0x81},
        {u'\u009D', 0x9D}, {u'A', 0x41},      {u'\u00A0', 0xA0},
    };
    for (const auto& c : casos) {
        const QString texto(QChar(c.caractere));
        EXPECT_EQ(paraCp1252(texto), QByteArray(1, static_cast<char>(c.byte))) << int(c.caractere);
        EXPECT_EQ(deCp1252(QByteArray(1, static_cast<char>(c.byte))), texto) << int(c.byte);
    }
    // Characters outside the code page become '?', one per character (a surrogate pair included).
    EXPECT_EQ(
        paraCp1252(QStringLiteral("a\u0100\u20AD") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("z")),
        QByteArray("a???z"));
    // Byte 0x80 already means the euro sign, so writing U+0080 as that byte would read back as
    // another character.
    EXPECT_EQ(paraCp1252(QString(QChar(0x0080))), QByteArray("?"));
}
