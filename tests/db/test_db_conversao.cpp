// Conversion of the values that statements deliver and take, without a database: each kind of
// value read as each type a reader asks for, declared fields, the system's values to and from the
// driver's, and the comparisons of the row search and the local filter.
#include "platform/db/ConversaoValor.h"
#include "support/ImpressaoQt.h"
#include "util/Erro.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <limits>

using db::CampoDeclarado;
using db::Valor;
using db::ValorLido;
using namespace db::conversao;

namespace {

using Tipo = ValorLido::Tipo;

// A default-constructed ValorLido stands for null. The null cases below rest on that, and the
// declared-field test expects Tipo::Nulo from it.
ValorLido nulo() {
    return ValorLido{};
}

ValorLido inteiro(std::int64_t n) {
    ValorLido v;
    v.tipo = Tipo::Inteiro;
    v.inteiro = n;
    return v;
}

// The value is n divided by ten to the power escala, so decimal(123456, 2) is 1234,56 and
// decimal(-5, 3) is -0,005.
ValorLido decimal(std::int64_t n, int escala) {
    ValorLido v;
    v.tipo = Tipo::Decimal;
    v.inteiro = n;
    v.escala = escala;
    return v;
}

ValorLido real(double x) {
    ValorLido v;
    v.tipo = Tipo::Float;
    v.real = x;
    return v;
}

// Decoded as UTF-8, so that accented literals such as "amanhã" reach the conversion intact.
ValorLido texto(const char* t) {
    ValorLido v;
    v.tipo = Tipo::Texto;
    v.texto = QString::fromUtf8(t);
    return v;
}

ValorLido dataHora(const QDateTime& momento) {
    ValorLido v;
    v.tipo = Tipo::DataHora;
    v.dataHora = DateTime::fromQDateTime(momento);
    return v;
}

// The field "C" of a statement, of the given type and width.
CampoDeclarado campo(CampoDeclarado::Tipo tipo, int largura = 0) {
    CampoDeclarado c;
    c.nome = QStringLiteral("C");
    c.tipo = tipo;
    c.largura = largura;
    return c;
}

// Momento and MeiaNoite share the day and differ in the time, which the text form leaves out at
// midnight. Momento has no milliseconds, so a text written to the second can bring it back
// exactly.
const QDateTime Momento(QDate(2026, 3, 15), QTime(13, 45, 30));
const QDateTime MeiaNoite(QDate(2026, 3, 15), QTime(0, 0));
// The ends of the 64-bit range. Minimo has no positive counterpart, so code that negates a value
// before writing its digits would overflow on it.
constexpr std::int64_t Maximo = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Minimo = std::numeric_limits<std::int64_t>::min();

// Runs `f`, which must fail with a conversion failure naming the column "C".
template <typename F>
void falhaDeConversao(F&& f, const char* caso) {
    // ADD_FAILURE only records that `f` returned normally. An exception of another type is not
    // caught here and fails the whole test.
    try {
        f();
        ADD_FAILURE() << caso << ": convertido";
    } catch (const EBancoDados& e) {
        EXPECT_EQ(e.tipo(), EBancoDados::Tipo::Conversao) << caso;
        // The engine's code stays zero because the failure arises in the conversion and not in a
        // statement.
        EXPECT_EQ(e.codigoMotor(), 0) << caso;
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("campo C"))) << caso << ": " << e.what();
    }
}

TEST(ConversaoValor, TextConvertsOrFailsNamingTheField) {
    struct Caso {
        ValorLido valor;
        const char* esperado;
    };
    // Null reads as empty text. A decimal gets its comma by position, padded with zeros when the
    // digits run short: -5 with three places needs "0,005" after the sign. Minimo is tried both
    // whole and with four places.
    const Caso casos[] = {
        {nulo(), ""},
        {inteiro(-42), "-42"},
        {inteiro(Minimo), "-9223372036854775808"},
        {decimal(123456, 2), "1234,56"},
        {decimal(123400, 4), "12,34"}, // no trailing zeros
        {decimal(100, 2), "1"},        // nor a comma without a fraction
        {decimal(-5, 3), "-0,005"},
        {decimal(0, 2), "0"},
        {decimal(-1, 0), "-1"},
        {decimal(Minimo, 4), "-922337203685477,5808"},
        {real(2.5), "2,5"},
        {real(0.0), "0"},
        {texto("  com brancos "), "  com brancos "},
        {dataHora(MeiaNoite), "15/03/2026"},
        {dataHora(Momento), "15/03/2026 13:45:30"},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(textoDe(c.valor), QString::fromUtf8(c.esperado)) << c.esperado;
    }
}

TEST(ConversaoValor, IntegerRoundsAwayFromZero) {
    struct Caso {
        const char* nome;
        ValorLido valor;
        std::int64_t esperado;
    };
    // Halves go away from zero: 250 with two places is 2,5 and gives 3, while 249 gives 2. With
    // eighteen places Maximo is about 9,22 and gives 9; adding half the divisor before dividing
    // would overflow there. A date is cut to its day, not rounded: 13:45:30 is about 0,57 of a day
    // and would otherwise give the next one.
    const Caso casos[] = {
        {"nulo", nulo(), 0},
        {"inteiro", inteiro(Maximo), Maximo},
        {"2,50", decimal(250, 2), 3},
        {"-2,50", decimal(-250, 2), -3},
        {"2,49", decimal(249, 2), 2},
        {"-0,499", decimal(-499, 3), 0},
        {"decimal largo", decimal(Maximo, 18), 9},
        {"real 2,5", real(2.5), 3},
        {"real -2,5", real(-2.5), -3},
        {"texto com brancos", texto(" 42 "), 42},
        {"data e hora: o dia", dataHora(Momento),
         static_cast<std::int64_t>(DateTime::fromQDate(Momento.date()).days())},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(comoInteiro(c.valor, QStringLiteral("C")), c.esperado) << c.nome;
    }
    // Text must be a whole number once its blanks are dropped, so "4,2" fails here, though a
    // decimal or real with a fraction is rounded. 1e30 lies far outside 64 bits.
    for (const auto& caso : {std::pair{"texto com vírgula", texto("4,2")}, std::pair{"texto", texto("doze")},
                             std::pair{"real grande demais", real(1e30)}}) {
        falhaDeConversao([&] { comoInteiro(caso.second, QStringLiteral("C")); }, caso.first);
    }
}

TEST(ConversaoValor, RealAndCurrencyValuesConvert) {
    struct Caso {
        const char* nome;
        ValorLido valor;
        double real;
        std::int64_t dezMilesimos;
    };
    // dezMilesimos is the amount times 10000. Two places scale up, -98765432 becoming -9876543200.
    // Six places scale down with rounding: 123456789 / 100 is 1234567,89 and gives 1234568, and
    // the half in -1234567,5 goes away from zero.
    const Caso casos[] = {
        {"nulo", nulo(), 0.0, 0},
        {"inteiro", inteiro(-7), -7.0, -70000},
        {"centavos", decimal(-98765432, 2), -987654.32, -9876543200},
        {"seis casas: arredondada a quatro", decimal(123456789, 6), 123.456789, 1234568},
        {"seis casas, negativa", decimal(-123456750, 6), -123.45675, -1234568},
        {"real", real(0.1), 0.1, 1000},
        {"texto com vírgula", texto("12,34"), 12.34, 123400},
        {"texto com ponto", texto("12.34"), 12.34, 123400},
    };
    for (const Caso& c : casos) {
        // The real is compared within a few units of its last place, the money exactly.
        EXPECT_DOUBLE_EQ(comoReal(c.valor, QStringLiteral("C")), c.real) << c.nome;
        EXPECT_EQ(comoMoeda(c.valor, QStringLiteral("C")).raw(), c.dezMilesimos) << c.nome;
    }
    // Maximo fits as an integer but not once multiplied by 10000, so the range must be checked
    // before scaling.
    for (const auto& caso :
         {std::pair{"texto", texto("doze")}, std::pair{"real além do dinheiro", real(1e20)},
          std::pair{"inteiro além do dinheiro", inteiro(Maximo)}}) {
        falhaDeConversao([&] { comoMoeda(caso.second, QStringLiteral("C")); }, caso.first);
    }
    falhaDeConversao([] { comoReal(texto("doze"), QStringLiteral("C")); }, "texto como real");
}

TEST(ConversaoValor, DateTimeConvertsWithTheZeroDateAsNoDate) {
    struct Caso {
        const char* nome;
        ValorLido valor;
        QDateTime esperado; // invalid: the zero date
    };
    // Text is taken day first or in ISO order, with the seconds or the whole time optional and
    // counted as zero. A number is read as days, its fraction giving the time.
    const Caso casos[] = {
        {"nulo", nulo(), QDateTime()},
        {"data e hora", dataHora(Momento), Momento},
        {"texto brasileiro", texto("15/03/2026 13:45:30"), Momento},
        {"texto brasileiro sem segundos", texto("15/03/2026 13:45"),
         QDateTime(QDate(2026, 3, 15), QTime(13, 45))},
        {"texto ISO", texto("2026-03-15T13:45:30"), Momento},
        {"só a data", texto(" 15/03/2026 "), MeiaNoite},
        {"data ISO", texto("2026-03-15"), MeiaNoite},
        {"dias como número", real(DateTime::fromQDateTime(Momento).days()), Momento},
    };
    for (const Caso& c : casos) {
        const DateTime lido = comoDataHora(c.valor, QStringLiteral("C"));
        // An invalid QDateTime in the table is only a marker, so that case asks for isZero instead
        // of comparing moments.
        if (c.esperado.isValid()) {
            EXPECT_EQ(lido.toQDateTime(), c.esperado) << c.nome;
        } else {
            EXPECT_TRUE(lido.isZero()) << c.nome;
        }
    }
    falhaDeConversao([] { comoDataHora(texto("amanhã"), QStringLiteral("C")); }, "texto");
    // The text has the right shape but names no real day; it must fail and not roll over into
    // March.
    falhaDeConversao([] { comoDataHora(texto("31/02/2026"), QStringLiteral("C")); }, "data que não existe");
}

TEST(ConversaoValor, ValuesComeAsTheDeclaredFieldDeliversThem) {
    using TipoCampo = CampoDeclarado::Tipo;
    struct Caso {
        const char* nome;
        ValorLido valor;
        CampoDeclarado campo;
        Tipo tipo;
        const char* texto;
    };
    // The width cuts the finished text: "1234,56" has seven characters and keeps six. A shorter
    // text is not padded, even in a TextoFixo field. A decimal in a Float field stays a decimal,
    // so 0,0001 never passes through a binary fraction.
    const Caso casos[] = {
        {"decimal num inteiro", decimal(250, 2), campo(TipoCampo::Inteiro), Tipo::Inteiro, "3"},
        {"texto num inteiro curto", texto("7"), campo(TipoCampo::InteiroCurto), Tipo::Inteiro, "7"},
        {"texto cortado na largura", texto("texto comprido"), campo(TipoCampo::Texto, 5), Tipo::Texto,
         "texto"},
        {"texto que cabe", texto("cabe"), campo(TipoCampo::TextoFixo, 5), Tipo::Texto, "cabe"},
        {"número num texto", decimal(123456, 2), campo(TipoCampo::Texto, 6), Tipo::Texto, "1234,5"},
        {"texto num real", texto("2,5"), campo(TipoCampo::Float), Tipo::Float, "2,5"},
        {"decimal num real fica exato", decimal(1, 4), campo(TipoCampo::Float), Tipo::Decimal, "0,0001"},
        {"real em dinheiro", real(0.1), campo(TipoCampo::Moeda), Tipo::Decimal, "0,1"},
        {"texto em data", texto("15/03/2026"), campo(TipoCampo::DataHora), Tipo::DataHora, "15/03/2026"},
        {"nulo fica nulo", nulo(), campo(TipoCampo::Inteiro), Tipo::Nulo, ""},
    };
    for (const Caso& c : casos) {
        const ValorLido entregue = comoDeclarado(c.valor, c.campo);
        // Type and text are both checked, since "0,1" would read the same from a Float as from a
        // Decimal.
        EXPECT_EQ(entregue.tipo, c.tipo) << c.nome;
        EXPECT_EQ(textoDe(entregue), QString::fromUtf8(c.texto)) << c.nome;
    }
    // No name is passed here; the message must take "C" from the declared field itself.
    falhaDeConversao([] { comoDeclarado(texto("sete"), campo(CampoDeclarado::Tipo::Inteiro)); },
                     "texto num inteiro");
}

TEST(ConversaoValor, SystemValuesRoundTrip) {
    const Valor valores[] = {std::monostate(),
                             std::int64_t{Minimo},
                             QStringLiteral("ação"),
                             Currency::fromRaw(-987654321),
                             0.1,
                             DateTime::fromQDateTime(Momento)};
    // Valor equality also compares which alternative is held, so an integer that came back as a
    // real would fail even with the same amount.
    for (const Valor& v : valores) {
        EXPECT_EQ(paraValor(deValor(v)), v) << v.index();
    }
    // Money arrives as a decimal of four places; a decimal of more places, or beyond money's range,
    // goes back as the nearest real number.
    EXPECT_EQ(deValor(Currency::fromRaw(12345)).escala, 4);
    // 123,45 fits money's four places and comes back as 1234500 ten-thousandths.
    EXPECT_EQ(paraValor(decimal(12345, 2)), Valor(Currency::fromRaw(1234500)));
    EXPECT_EQ(paraValor(decimal(123456789, 6)), Valor(123.456789));
    // Maximo with two places would need a hundredfold larger raw amount as money, which overflows
    // 64 bits. The ASSERT comes first because std::get throws on another alternative.
    const Valor largo = paraValor(decimal(Maximo, 2));
    ASSERT_TRUE(std::holds_alternative<double>(largo));
    EXPECT_DOUBLE_EQ(std::get<double>(largo), 92233720368547758.07);
}

TEST(ConversaoValor, LocateAndFilterShareOneEquality) {
    struct Caso {
        const char* nome;
        ValorLido linha;
        ValorLido procurado;
        bool iguais;
    };
    // Decimals are compared by value across scales: 120 with one place equals 12000 with three.
    // Null equals null here, unlike in SQL, but not zero. Maximo and Maximo - 1 become the same
    // double, so integers must be compared as integers.
    const Caso casos[] = {
        {"inteiro e decimal do mesmo valor", inteiro(12), decimal(1200, 2), true},
        {"decimais de escalas diferentes", decimal(120, 1), decimal(12000, 3), true},
        {"decimais que diferem na última casa", decimal(12001, 3), decimal(1200, 2), false},
        {"decimal e real", decimal(1, 1), real(0.1), true},
        {"texto e número pelo texto", texto("12"), inteiro(12), true},
        {"textos sem diferença de caixa não", texto("cliente"), texto("CLIENTE"), false},
        {"datas pelo instante", dataHora(Momento), dataHora(Momento), true},
        {"nulo e nulo", nulo(), nulo(), true},
        {"nulo e zero", nulo(), inteiro(0), false},
        {"grandes que só diferem além do double", inteiro(Maximo), inteiro(Maximo - 1), false},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(iguais(c.linha, c.procurado), c.iguais) << c.nome;
    }

    struct CasoFiltro {
        const char* nome;
        ValorLido valor;
        std::variant<std::int64_t, QString> filtro;
        bool passa;
    };
    // A number filter ignores blanks around text, so " 2 " passes for 2, but a text filter
    // compares them: "NC " is not "NC". 2,01 is not rounded to 2. Null fails even against an empty
    // QString, although textoDe gives empty text for it, so null must be ruled out before texts
    // are compared.
    const CasoFiltro filtros[] = {
        {"decimal igual ao número", decimal(200, 2), std::int64_t{2}, true},
        {"decimal com fração", decimal(201, 2), std::int64_t{2}, false},
        {"real igual", real(2.0), std::int64_t{2}, true},
        {"texto com brancos e número", texto(" 2 "), std::int64_t{2}, true},
        {"texto igual", texto("NC"), QStringLiteral("NC"), true},
        {"texto com brancos e texto", texto("NC "), QStringLiteral("NC"), false},
        {"número e texto", inteiro(51), QStringLiteral("51"), true},
        {"nulo nunca passa", nulo(), QString(), false},
    };
    for (const CasoFiltro& c : filtros) {
        EXPECT_EQ(igualAoFiltro(c.valor, c.filtro), c.passa) << c.nome;
    }
}

} // namespace
