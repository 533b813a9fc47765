/*
 * Pins the string, number and date helpers of xProcs at their edges. The main table holds deferred
 * calls, so functions with different signatures share one loop and a failure names its row.
 * Smaller tables cover strCopy, whose positions start at 1, and the month and day taken from a
 * DateTime just before midnight.
 */
#include "support/ImpressaoQt.h"
#include "util/xProcs.h"

#include <functional>
#include <gtest/gtest.h>
#include <ostream>

namespace {

struct CasoTexto {
    const char* nome;
    // Stored as a callable so that the call happens in the loop and not while the table is being
    // built.
    std::function<QString()> chamada;
    // Qt compares a null and an empty QString as equal, so QString() here expects no characters
    // without telling the two apart.
    QString esperado;
};

QString S(const char* t) {
    return QString::fromUtf8(t);
}

// These stand at namespace scope so that the lambdas in the table can use them without a capture.
const QChar Espaco(u' ');
const QChar Zero(u'0');

} // namespace

// Edge behaviour on which the fixed-column records rely: filling never cuts, trimming touches the
// space only, slicing clamps its position and count.
TEST(xProcs, EdgeCases) {
    // A width is a minimum and not a limit: "abcde" padded to 3 stays whole. strPadZeroL removes
    // the outer spaces before it measures, so " 42 " at 5 gives "00042" and " 1234 " at 4 gives
    // "1234", while a tab is kept and counted. intZero fills in front of the sign, which turns -5
    // at width 4 into "00-5". strTrim removes spaces only, whereas trimControle also removes
    // control characters at both ends and leaves inner ones alone.
    const CasoTexto casos[] = {
        {"padL never cuts", [] { return strPadChL(S("abcde"), u'*', 3); }, S("abcde")},
        {"padL fills", [] { return strPadChL(S("ab"), u'*', 5); }, S("***ab")},
        {"padL width <= 0", [] { return strPadChL(S("ab"), u'*', -2); }, S("ab")},
        {"padR fills", [] { return strPadChR(S("ab"), u'*', 4); }, S("ab**")},
        {"padR never cuts", [] { return strPadR(S("abcdef"), 4); }, S("abcdef")},
        {"padR spaces", [] { return strPadR(S("ab"), 4); }, S("ab  ")},
        {"zero fill trims first", [] { return strPadZeroL(S(" 42 "), 5); }, S("00042")},
        {"zero fill of spaces", [] { return strPadZeroL(S("   "), 4); }, S("0000")},
        {"zero fill of empty", [] { return strPadZeroL(QString(), 4); }, S("0000")},
        {"zero fill longer trimmed", [] { return strPadZeroL(S(" 123456 "), 4); }, S("123456")},
        {"zero fill trims without fill", [] { return strPadZeroL(S(" 1234 "), 4); }, S("1234")},
        {"zero fill keeps tab", [] { return strPadZeroL(S("\t7"), 4); }, S("00\t7")},
        {"zero fill any text", [] { return strPadZeroL(S("ab"), 3); }, S("0ab")},
        {"right whole when count = len", [] { return strRight(S("abc"), 3); }, S("abc")},
        {"right whole when count > len", [] { return strRight(S("abc"), 9); }, S("abc")},
        {"right count 0", [] { return strRight(S("abc"), 0); }, QString()},
        {"right negative", [] { return strRight(S("abc"), -1); }, QString()},
        {"right part", [] { return strRight(S("abcdef"), 2); }, S("ef")},
        {"left beyond", [] { return strLeft(S("abc"), 10); }, S("abc")},
        {"left zero", [] { return strLeft(S("abc"), 0); }, QString()},
        {"left negative", [] { return strLeft(S("abc"), -4); }, QString()},
        {"left part", [] { return strLeft(S("abcdef"), 2); }, S("ab")},
        {"trim spaces only", [] { return strTrim(S("\t a b \n")); }, S("\t a b \n")},
        {"trim spaces", [] { return strTrim(S("  a b  ")); }, S("a b")},
        {"trim only spaces", [] { return strTrim(S("    ")); }, QString()},
        {"trimChL all", [] { return strTrimChL(S("xxx"), u'x'); }, QString()},
        {"trimChL run", [] { return strTrimChL(S("xxaxb"), u'x'); }, S("axb")},
        {"trimChR run", [] { return strTrimChR(S("bxaxx"), u'x'); }, S("bxa")},
        {"trimChR all", [] { return strTrimChR(S("xx"), u'x'); }, QString()},
        {"delchars adjacent", [] { return DelChars(S(" a  b "), Espaco); }, S("ab")},
        {"delchars only", [] { return DelChars(S("000"), Zero); }, QString()},
        {"intZero minus", [] { return intZero(-5, 4); }, S("00-5")},
        {"intZero wider number", [] { return intZero(123456, 3); }, S("123456")},
        {"intZero fills", [] { return intZero(42, 5); }, S("00042")},
        {"intZero int64", [] { return intZero(12345678901234LL, 14); }, S("12345678901234")},
        {"make zero", [] { return strMake(u'*', 0); }, QString()},
        {"make negative", [] { return strMake(u'*', -3); }, QString()},
        {"make", [] { return strMake(u'0', 3); }, S("000")},
        {"trimControle", [] { return trimControle(S("\t\r\n a b\x01 ")); }, S("a b")},
        {"trimControle keeps inner", [] { return trimControle(S(" \ta\tb")); }, S("a\tb")},
        {"trimControle nbsp stays", [] { return trimControle(S("\u00A0x\u00A0")); }, S("\u00A0x\u00A0")},
        // compositions used by the records
        {"cut and pad", [] { return strPadR(strLeft(S("ABCDEFG"), 5), 5); }, S("ABCDE")},
        {"pad short", [] { return strPadR(strLeft(S("AB"), 5), 5); }, S("AB   ")},
        {"rightmost zero filled", [] { return strRight(strPadZeroL(S("1234567"), 5), 5); }, S("34567")},
    };
    // The last three rows show how to get an exact width, since padding alone would leave
    // "ABCDEFG" at seven characters. Text is cut with strLeft and then padded; a number is zero
    // filled and then cut with strRight, which drops the leading digits, so "1234567" becomes
    // "34567".
    for (const auto& c : casos) {
        EXPECT_EQ(c.chamada(), c.esperado) << c.nome;
    }
}

TEST(xProcs, SlicingRule) {
    struct Caso {
        // Positions start at 1, and a lower one is taken as 1 without shortening the count: -5
        // with count 2 gives "ab", not an empty text.
        int pos;
        int count;
        const char* esperado;
    };
    // A count that runs past the end takes what is there, as 5 with 10 gives "e". Position 6 lies
    // just past the last character and gives an empty text, as does a count of zero or less.
    const Caso casos[] = {
        {1, 3, "abc"}, {0, 3, "abc"}, {-5, 2, "ab"}, {4, 2, "de"}, {5, 10, "e"},
        {6, 1, ""},    {100, 1, ""},  {2, -1, ""},   {2, 0, ""},   {1, 1000, "abcde"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(strCopy(S("abcde"), c.pos, c.count), S(c.esperado)) << c.pos << "," << c.count;
    }
    EXPECT_EQ(strCopy(QString(), 1, 5), QString());
}

TEST(xProcs, IifReturnsChosenValue) {
    EXPECT_EQ(iif(true, S("a"), S("b")), S("a"));
    EXPECT_EQ(iif(false, 1, 2), 2);
    // With bool values the condition and the two choices have the same type; returning the second
    // argument or the negated condition would give true here.
    EXPECT_FALSE(iif(false, true, false));
}

TEST(xProcs, DateMonthAndDayNeverRollOver) {
    struct Caso {
        QDateTime momento;
        int mes;
        int dia;
    };
    // These moments sit at the edge of a day or a month. Rounding the first one upwards would read
    // as day 1 of month 2, and the 29 February row needs the leap year 2024.
    const Caso casos[] = {
        {QDateTime(QDate(2026, 1, 31), QTime(23, 59, 59, 999)), 1, 31},
        {QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999)), 2, 29},
        {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)), 12, 31},
        {QDateTime(QDate(2026, 6, 1), QTime(0, 0)), 6, 1},
    };
    for (const auto& c : casos) {
        const DateTime d = DateTime::fromQDateTime(c.momento);
        EXPECT_EQ(dateMonth(d), c.mes) << c.momento.toString().toStdString();
        EXPECT_EQ(dateDay(d), c.dia) << c.momento.toString().toStdString();
    }
    // A value just short of the next midnight, finer than a millisecond, stays on its day.
    const double quaseMeiaNoite = DateTime::fromQDate(QDate(2026, 3, 31)).days() + 0.9999999999;
    // The fraction 0.9999999999 is about 8,6 microseconds short of midnight. Rounding to the
    // nearest millisecond would give 1 April, changing both the day and the month.
    EXPECT_EQ(dateDay(DateTime::fromDays(quaseMeiaNoite)), 31);
    EXPECT_EQ(dateMonth(DateTime::fromDays(quaseMeiaNoite)), 3);
}
