/*
 * Checks the fixed-column reply that ComporRetornoConsulta builds from a customer's consultation
 * data and a set of options. Each test starts from the same found customer and default options,
 * changes the few fields its rule depends on, composes the reply and compares column ranges with
 * literal text. The composer also writes its decisions back into the customer data, so several
 * tests check those fields beside the text. A record composed a second time therefore starts from
 * the results of the first call.
 */
#include "exchange/ComposicaoRetorno.h"
#include "support/ImpressaoQt.h"
#include "util/Cp1252.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Columns a..b (1-based, inclusive) of a reply line.
QString col(const QString& linha, int a, int b) {
    // Converts inclusive 1-based columns to an offset and a length: 37 to 39 becomes mid(36, 3). A
    // reply that is too short gives a shorter text instead of failing here.
    return linha.mid(a - 1, b - a + 1);
}

// The birthday cases depend on this day and month, 14 December. The base customer's 7 March keeps
// the greeting out of the other tests.
const QDate Hoje(2026, 12, 14);

// The message texts set here reappear in the expected values: status 02 is answered as "CONSULTE
// 02", a cheque hit within the balance as "CHEQUE DEVOLVIDO". Changing them means changing those
// expectations too.
OpcoesRetorno opcoesPadrao() {
    OpcoesRetorno o;
    o.Mensagem_CheqSat = QStringLiteral("CHEQUE DEVOLVIDO");
    o.Mensagem_Padrao = QStringLiteral("CONSULTE");
    o.hoje = Hoje;
    return o;
}

// A customer found with a clean record and a purchase within the balance.
DadosConsultaCliente clienteEncontrado() {
    DadosConsultaCliente d;
    // The leading blanks are deliberate: the six-column sequence field must come out zero-filled,
    // as "001234".
    d.seq = QStringLiteral("  1234");
    d.CNPJCPFCli = QStringLiteral("52998224725");
    d.NumCGC = QStringLiteral("52998224725");
    d.NomeCli = QStringLiteral("MARIA DA SILVA");
    d.NumFone = QStringLiteral("11 3333 4444");
    d.DesEndereco = QStringLiteral("RUA DAS FLORES N°.10");
    d.DesNumero = QStringLiteral("10");
    d.DesBairro = QStringLiteral("CENTRO");
    d.Cidade = QStringLiteral("SAO PAULO");
    d.SiglaUF = QStringLiteral("SP");
    d.Cep = QStringLiteral("01001000");
    d.EmpresaTrab = QStringLiteral("ACME LTDA");
    d.CodCli = 42;
    d.DtaNascimento = DateTime::fromQDate(QDate(1980, 3, 7));
    // A balance of 500 against a purchase of 100 keeps the limit rule quiet; tests trigger it by
    // raising the purchase, for example to 900.
    d.saldodisp = Currency::fromUnits(500);
    d.venda = Currency::fromUnits(100);
    return d;
}

// Takes the record by reference because callers inspect what the composer stored in it, and
// returns its Mensagem. The default options are built anew for each call. Trace lines are dropped
// unless a list is passed.
QString compoe(DadosConsultaCliente& d, const OpcoesRetorno& o = opcoesPadrao(),
               QStringList* rastro = nullptr) {
    ComporRetornoConsulta(d, o, [rastro](const QString& t) {
        if (rastro) {
            rastro->append(t);
        }
    });
    return d.Mensagem;
}

TEST(RetornoConsulta, RegularLayoutPlacesEveryField) {
    DadosConsultaCliente d = clienteEncontrado();
    d.FlgClienteFidelidade = true;
    const QString r = compoe(d);

    // Stops the test on a wrong length, since one extra or missing character would shift the later
    // columns and bury the cause under unrelated failures.
    ASSERT_EQ(r.size(), 496);
    EXPECT_EQ(col(r, 1, 1), "Z");
    EXPECT_EQ(col(r, 2, 7), "001234");
    EXPECT_EQ(col(r, 8, 9), "01");
    EXPECT_EQ(col(r, 10, 17), "00000000");
    EXPECT_EQ(col(r, 18, 36), QStringLiteral("42").leftJustified(19));
    EXPECT_EQ(col(r, 37, 39), "000");
    EXPECT_EQ(col(r, 40, 69), QStringLiteral("NADA CONSTA").leftJustified(30));
    // The balance is in cents, zero-filled to twelve columns: 500 becomes 50000.
    EXPECT_EQ(col(r, 70, 81), "000000050000");
    EXPECT_EQ(col(r, 82, 97), QString(16, QLatin1Char('0')));
    EXPECT_EQ(col(r, 98, 112), "000052998224725");
    // The blanks in the phone number are removed before it is zero-filled to sixteen columns.
    EXPECT_EQ(col(r, 129, 144), "0000001133334444");
    EXPECT_EQ(col(r, 145, 192), QStringLiteral("MARIA DA SILVA").leftJustified(48));
    EXPECT_EQ(col(r, 193, 232), QStringLiteral("RUA DAS FLORES N°.10").leftJustified(40));
    EXPECT_EQ(col(r, 233, 240), "10      ");
    EXPECT_EQ(col(r, 241, 260), QString(20, QLatin1Char(' ')));
    EXPECT_EQ(col(r, 261, 280), QStringLiteral("CENTRO").leftJustified(20));
    EXPECT_EQ(col(r, 281, 302), QStringLiteral("SAO PAULO").leftJustified(20) + "SP");
    // Two fields read together: the postal code 01001000, then the birth date as day, month and
    // year, 07031980.
    EXPECT_EQ(col(r, 303, 318), "0100100007031980");
    EXPECT_EQ(col(r, 319, 351), QString(33, QLatin1Char('0')));
    EXPECT_EQ(col(r, 352, 356), "00001");
    EXPECT_EQ(col(r, 357, 376), QString(20, QLatin1Char(' ')));
    EXPECT_EQ(col(r, 377, 381), "00000");
    EXPECT_EQ(col(r, 382, 453), QString(72, QLatin1Char(' ')));
    EXPECT_EQ(col(r, 454, 491), QStringLiteral("ACME LTDA").leftJustified(38));
    // The leading 0 goes with the loyalty flag set above; customers without it end in 11111 in the
    // later tests.
    EXPECT_EQ(col(r, 492, 496), "01111");
    EXPECT_EQ(d.CodRetorno, 0);
    EXPECT_EQ(d.MensagAniv, "NADA CONSTA");
}

// Only day and month count, so 1990 matches 2026 on 14 December and the next day does not. A null
// date fills its field with zeros and gives no greeting. The greeting goes to MensagAniv and the
// reply's message columns, while MensagStatus keeps "NADA CONSTA".
TEST(RetornoConsulta, BirthdayGreetingOnlyOnTheDayAndWithAKnownDate) {
    struct Caso {
        DateTime nascimento;
        const char* campoData;
        const char* mensagem;
    } casos[] = {
        {DateTime::fromQDate(QDate(1990, 12, 14)), "14121990", "FELIZ ANIVERSARIO!"},
        {DateTime::fromQDate(QDate(1990, 12, 15)), "15121990", "NADA CONSTA"},
        {DateTime(), "00000000", "NADA CONSTA"},
    };
    for (const Caso& c : casos) {
        DadosConsultaCliente d = clienteEncontrado();
        d.DtaNascimento = c.nascimento;
        const QString r = compoe(d);
        EXPECT_EQ(col(r, 311, 318), c.campoData);
        EXPECT_EQ(col(r, 40, 69).trimmed(), c.mensagem);
        EXPECT_EQ(d.MensagAniv, c.mensagem);
        EXPECT_EQ(d.MensagStatus, "NADA CONSTA");
    }
}

TEST(RetornoConsulta, StatusAndMessageDecisions) {
    // Inputs first, then the expected columns 37 to 39, 40 to 69 and 352 to 356. The purchase is
    // compared with the base balance of 500, so 900 exceeds it. That turns status 02 into 051, but
    // leaves the invalid identifier at 099 and the unregistered customer at 033.
    struct Caso {
        const char* nome;
        const char* statusPDV;
        int tipoStatus;
        int venda;
        bool chequeHit;
        const char* campoStatus;
        const char* mensagem;
        const char* bloco;
    } casos[] = {
        {"status from the reference data", "02", 3, 100, false, "002", "CONSULTE 02", "00003"},
        {"limit exceeded", "02", 3, 900, false, "051", "SITUACAO 51 STATUS: 51", "00003"},
        {"limit exceeded with cheque hit", "", 0, 900, true, "051", "SITUACAO 51 c/ CCF STATUS: 51", "00003"},
        {"cheque hit within the balance", "", 0, 100, true, "088", "CHEQUE DEVOLVIDO", "00003"},
        {"invalid identifier exempt from the limit", "99", 2, 900, false, "099", "CPF INVALIDO", "00003"},
        {"blocking status", "05", 2, 100, false, "005", "CONSULTE 05", "00000"},
        {"not registered", "07", 33, 900, false, "033", "NAO CADASTRADO", "00003"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        DadosConsultaCliente d = clienteEncontrado();
        d.StatusPDV = QString::fromUtf8(c.statusPDV);
        d.TipoStatus = static_cast<std::int16_t>(c.tipoStatus);
        d.venda = Currency::fromUnits(c.venda);
        // The expected text doubles as a switch: in this case the message must already be in the
        // record, whereas the other rows leave it to the composer.
        if (QString::fromUtf8(c.mensagem) == QLatin1String("CPF INVALIDO")) {
            d.MensagStatus = QStringLiteral("CPF INVALIDO");
        }
        if (c.chequeHit) {
            // A hit needs both parts here: the cheque answer under the consultation's own
            // sequence, and its status 88.
            d.seqChSat = d.seq;
            d.StatusPDVChSat = QStringLiteral("88");
        }
        const QString r = compoe(d);
        EXPECT_EQ(col(r, 37, 39), c.campoStatus);
        EXPECT_EQ(col(r, 40, 69).trimmed(), c.mensagem);
        EXPECT_EQ(col(r, 352, 356), c.bloco);
    }
}

// TipoStatus 33 replaces the message but not the name, so the inactive text survives only in the
// name columns. With StatusBloqueado 1 the block reads 00004, where the unregistered case under
// default options reads 00003.
TEST(RetornoConsulta, InactiveCustomerAnsweredAsNotRegisteredKeepsItsName) {
    DadosConsultaCliente d = clienteEncontrado();
    d.NomeCli = d.MensagStatus = QStringLiteral("CLIENTE INATIVO NO MIX");
    d.TipoStatus = 33;
    OpcoesRetorno o = opcoesPadrao();
    o.StatusBloqueado = 1;
    const QString r = compoe(d, o);
    EXPECT_EQ(col(r, 37, 39), "033");
    EXPECT_EQ(col(r, 40, 69).trimmed(), "NAO CADASTRADO");
    EXPECT_EQ(col(r, 145, 192).trimmed(), "CLIENTE INATIVO NO MIX");
    EXPECT_EQ(col(r, 352, 356), "00004");
}

// With sequenciaVerificacao 1 the status is handled before the limit. The balance of 5 is raised
// to 10000, so the purchase of 9000 fits, status 002 stands and the balance field shows 1000000
// cents. The trace line still carries the 5 from before the change.
TEST(RetornoConsulta, StatusThenLimitForcesTheBalanceWhenBlockedIsThree) {
    DadosConsultaCliente d = clienteEncontrado();
    d.StatusPDV = QStringLiteral("02");
    d.TipoStatus = 3;
    d.saldodisp = Currency::fromUnits(5);
    d.venda = Currency::fromUnits(9000);
    OpcoesRetorno o = opcoesPadrao();
    o.sequenciaVerificacao = 1;
    QStringList rastro;
    const QString r = compoe(d, o, &rastro);
    EXPECT_EQ(col(r, 70, 81), "000001000000");
    EXPECT_EQ(col(r, 37, 39), "002");
    EXPECT_EQ(d.saldodisp, Currency::fromUnits(10000));
    EXPECT_TRUE(rastro.contains(QStringLiteral("3 - StatusPDV:02 - saldodisp:5")));

    d = clienteEncontrado();
    d.StatusPDV = QStringLiteral("02");
    // One more than the 10000 forced above, so the limit rule now answers 051 in place of 02. The
    // record was rebuilt first because the earlier call had changed its balance.
    d.venda = Currency::fromUnits(10001);
    EXPECT_EQ(col(compoe(d, o), 37, 39), "051");
}

TEST(RetornoConsulta, StoreWithoutOnlineModuleAndWebAgreementOverride) {
    DadosConsultaCliente d = clienteEncontrado();
    d.CNPJCPFCli = QStringLiteral("ABORTADO");
    d.NomeCli = d.MensagStatus = QStringLiteral("Módulo ON-LINE não habilitado nesta loja.");
    d.saldodisp = d.venda = Currency();
    QString r = compoe(d);
    EXPECT_EQ(d.StatusPDV, "XX");
    EXPECT_EQ(col(r, 37, 39), "000");
    EXPECT_EQ(col(r, 145, 192).trimmed(), "Módulo ON-LINE não habilitado nesta loja.");

    // Reuses the record already composed, with its status XX. A purchase of 1 against a zero
    // balance brings in the limit message, and entity type 9 then yields 001, so the text pairs
    // "SITUACAO 51" with "STATUS: 001".
    d.TipoEntid = 9;
    d.venda = Currency::fromUnits(1);
    r = compoe(d);
    EXPECT_EQ(d.StatusPDV, "001");
    EXPECT_EQ(col(r, 37, 39), "001");
    EXPECT_EQ(col(r, 40, 69).trimmed(), "SITUACAO 51 STATUS: 001");
    EXPECT_EQ(col(r, 352, 356), "00000") << "a blocking status with Status Bloqueado 3";

    DadosConsultaCliente web = clienteEncontrado();
    web.TipoEntid = 9;
    // The birthday is today, so the empty MensagAniv expected below comes from the special message
    // and not from the date.
    web.DtaNascimento = DateTime::fromQDate(QDate(1990, 12, 14));
    web.MensagStatus = QStringLiteral("CLIENTE ESPECIAL");
    compoe(web);
    EXPECT_EQ(web.StatusPDV, "NC");
    EXPECT_EQ(web.MensagStatus, "NADA CONSTA");
    EXPECT_EQ(web.MensagAniv, "") << "the web-agreement message comes too late for the greeting";
}

// Raw currency values hold four decimals, so raw 123456 is 12.3456, or 1234,56 cents with a
// decimal comma. Zeros go in front of a minus sign, giving 0000000-5000. Longer numbers keep their
// last twelve characters: 12345678901200 cents becomes 345678901200, and the last case loses its
// sign that way.
TEST(RetornoConsulta, BalanceInCentsInTheGeneralNumberFormat) {
    struct Caso {
        Currency saldo;
        const char* campo;
    } casos[] = {
        {Currency::fromRaw(12345600), "000000123456"},
        {Currency::fromUnits(-50), "0000000-5000"},
        {Currency::fromRaw(123456), "000001234,56"},
        {Currency::fromUnits(123456789012LL), "345678901200"},
        // Balances whose cents do not fit a currency value: the largest amount of a NUMERIC(15,2)
        // column, and a limit of 1 501,05 less the largest debit.
        {Currency::fromRaw(99999999999999900), "999999999999"},
        {Currency::fromRaw(15010500 - 99999999999999900), "999999849894"},
    };
    for (const Caso& c : casos) {
        DadosConsultaCliente d = clienteEncontrado();
        d.saldodisp = c.saldo;
        // A zero purchase still exceeds a balance of -50, so clearing it does not by itself keep
        // the limit rule out.
        d.venda = Currency();
        d.StatusPDV = QStringLiteral("99"); // keeps the limit rule away from negative balances
        EXPECT_EQ(col(compoe(d), 70, 81), c.campo);
    }
}

// The emoji takes two UTF-16 units but must become a single question mark before fields are padded
// or cut. Otherwise each one would push the following columns along by one.
TEST(RetornoConsulta, TextsOutsideTheBasicPlaneKeepEveryColumnInPlace) {
    // The database's texts are Unicode; the reply file has one byte per character.
    const QString sorriso = QStringLiteral("\U0001F600");
    DadosConsultaCliente base = clienteEncontrado();
    base.NomeCli = QStringLiteral("JOÃO ") + sorriso + QStringLiteral(" PEREIRA");
    base.Cidade = QStringLiteral("S") + sorriso + QStringLiteral("O PAULO");
    base.NumCGC = sorriso + QStringLiteral("52998224725");
    base.NumFone = QStringLiteral("11 ") + sorriso + QStringLiteral(" 3333");
    // Forty symbols overfill the 38-column employer field, so cutting is tested together with
    // replacement.
    base.EmpresaTrab = sorriso.repeated(40);
    for (const bool codFon : {false, true}) {
        SCOPED_TRACE(codFon ? "CodFon" : "regular");
        DadosConsultaCliente d = base;
        OpcoesRetorno o = opcoesPadrao();
        o.CodFon = codFon;
        const QString r = compoe(d, o);
        EXPECT_EQ(r.size(), codFon ? 707 : 496);
        EXPECT_EQ(paraCp1252(r).size(), r.size());
        EXPECT_EQ(col(r, 98, 112), "000?52998224725");
        EXPECT_EQ(col(r, 129, 144), "00000000011?3333");
        EXPECT_EQ(col(r, 145, 192), QStringLiteral("JOÃO ? PEREIRA").leftJustified(48));
        EXPECT_EQ(col(r, 281, 300), QStringLiteral("S?O PAULO").leftJustified(20));
        // The CodFon layout has zeros in these columns, so the employer can be checked only in the
        // regular one.
        if (!codFon) {
            EXPECT_EQ(col(r, 454, 491), QString(38, QLatin1Char('?')));
        }
        EXPECT_EQ(r.right(5), "11111");
    }
}

// CodFon keeps the columns up to 351, fills 352 to 702 with zeros and moves the five closing flags
// to 703 to 707.
TEST(RetornoConsulta, CodFonLayoutAndLongStatusCodes) {
    DadosConsultaCliente d = clienteEncontrado();
    OpcoesRetorno o = opcoesPadrao();
    o.CodFon = true;
    QString r = compoe(d, o);
    ASSERT_EQ(r.size(), 707);
    EXPECT_EQ(col(r, 352, 702), QString(351, QLatin1Char('0')));
    EXPECT_EQ(col(r, 703, 707), "11111");

    DadosConsultaCliente longo = clienteEncontrado();
    longo.StatusPDV = QStringLiteral("1234");
    longo.TipoStatus = 3;
    // Composed with the default options, hence the regular layout: 496 columns plus one. The
    // purchase of 100 stays within the balance, so 051 does not replace the long code.
    r = compoe(longo);
    EXPECT_EQ(r.size(), 497) << "a four-character status code is not cut and shifts the rest";
    EXPECT_EQ(col(r, 37, 40), "1234");
}

} // namespace
