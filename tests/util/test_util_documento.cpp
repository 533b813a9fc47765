#include "util/Erro.h"
#include "util/ValidaDocumento.h"

#include <gtest/gtest.h>

TEST(ValidaCPF, Cases) {
    struct Caso {
        const char* num;
        bool valido;
    };
    const Caso casos[] = {
        {"52998224725", true},    {"12345678909", true},
        {"00000000000", true},                            // repeated digits are not rejected
        {"11111111111", true},    {"52998224726", false}, // wrong second digit
        {"52998224715", false},                           // wrong first digit
        {"52998224725999", true},                         // only the first 11 characters count
        {"529982247", false},                             // short
        {"5299822472", false},    {"", false},
        {"5299822A725", false},                              // letter among the first nine
        {" 5299822472", false},   {"529.982.247-25", false}, // separators are not skipped
    };
    for (const auto& c : casos) {
        EXPECT_EQ(ValidaCPF(QString::fromLatin1(c.num)), c.valido) << c.num;
    }
}

TEST(ValidaCGC, Cases) {
    struct Caso {
        const char* num;
        bool valido;
    };
    const Caso casos[] = {
        {"11222333000181", true},
        {"11444777000161", true},
        {"04252011000110", true},
        {"11.222.333/0001-81", true}, // usual punctuation is skipped
        {"11222333000182", false},
        {"11222333000191", false},
        {"00000000000000", true},
        {"00", true}, // nothing to walk: both check digits are 0
        {"01", false},
        {"0", false},
        {"", false},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(ValidaCGC(QString::fromLatin1(c.num)), c.valido) << c.num;
    }
}

TEST(ValidaCGC, NonDigitBeforeCheckDigitsRaises) {
    for (const char* num : {"1122233300A181", "11222333 00181", " 1222333000181"}) {
        EXPECT_THROW(ValidaCGC(QString::fromLatin1(num)), EConversao) << num;
    }
    try {
        ValidaCGC(QStringLiteral("11X22333000181"));
        FAIL() << "no error";
    } catch (const EConversao& e) {
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("'X'"))) << e.what();
    }
    // The check digits themselves are compared as text, never converted.
    EXPECT_FALSE(ValidaCGC(QStringLiteral("112223330001AB")));
}
