// Statements against a real embedded Firebird database: parameters, macros, exact numbers, texts,
// dates, navigation, the local filter, fetching on demand and the pending insert.
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "support/FirebirdTeste.h"
#include "support/ImpressaoQt.h"
#include "util/Erro.h"

#include <QDateTime>
#include <gtest/gtest.h>

using db::CampoDeclarado;
using db::Conexao;
using db::Consulta;
using db::Valor;

// Readable texts in failure messages.

namespace {

// Run for each new test database. The scales are chosen for the money tests: VAL18 holds four
// decimals, as many as the raw units of Currency, while VAL15 holds two and so rounds what exceeds
// them. CK_T_REG_STATUS has a name of its own because a test looks for it in the error text, and
// P_DOBRA changes a row so that its run can be checked from outside.
const QStringList Esquema = {
    QStringLiteral("CREATE TABLE T_VALOR (ID INTEGER NOT NULL PRIMARY KEY, VAL15 NUMERIC(15,2), "
                   "VAL18 NUMERIC(18,4), DEC9 DECIMAL(9,3), QTD SMALLINT, REAL_D DOUBLE PRECISION, "
                   "FIXO CHAR(10), VARIAVEL VARCHAR(40), DTA DATE, DTH TIMESTAMP)"),
    QStringLiteral("CREATE TABLE T_REG (COD_LOJA INTEGER NOT NULL, NUM_PDV SMALLINT, DTA_CONSULTA TIMESTAMP, "
                   "DES_CLIENTE VARCHAR(50), STATUS VARCHAR(13) NOT NULL, VAL_VENDA NUMERIC(15,2), "
                   "CONSTRAINT CK_T_REG_STATUS CHECK (STATUS <> 'PROIBIDO'))"),
    QStringLiteral("CREATE PROCEDURE P_DOBRA (PID INTEGER) RETURNS (DOBRO INTEGER) AS BEGIN "
                   "  UPDATE T_VALOR SET QTD = QTD * 2 WHERE ID = :PID; DOBRO = :PID * 2; END"),
};

// googletest builds a new fixture object for each test, so each starts with a fresh database
// holding only Esquema and a closed connection. Every query of a test shares the one conexao_, and
// closing that closes them too.
class ConsultaFirebird : public ::testing::Test {
protected:
    // Creates the database but leaves the connection closed, so prepara can run straight away; the
    // first conectada() opens it.
    void SetUp() override { banco_ = teste::BancoTeste::criaEmbutido({}, Esquema); }

    // Runs statements with isql; the test's own connection must be closed meanwhile.
    void prepara(const QStringList& comandos) {
        // This also closes the queries open on the connection and drops their unsaved inserts. A
        // query used before a prepara has to be opened again after it.
        conexao_.fecha();
        banco_->executa(comandos);
    }

    // Opens the connection on first use and again after prepara closed it. It returns the same
    // object each time, so a Consulta built earlier can still be used once the connection is open
    // again.
    Conexao& conectada() {
        if (!conexao_.aberta()) {
            banco_->configura(conexao_);
            conexao_.abre();
        }
        return conexao_;
    }

    // Runs a single-value SELECT through a statement of its own.
    std::int64_t contagem(const QString& sql) {
        // A separate statement leaves the cursor of the query under test where it was, and sees
        // only what other statements have committed.
        Consulta q(conectada());
        q.setTexto(sql);
        q.abre();
        // The column is taken by position, so the SELECT needs no alias. A NULL result or an empty
        // set reads as 0 here, the same as a real count of zero.
        return q.campoInteiro(q.colunas().first());
    }

    // Declared before conexao_ because members are destroyed in reverse order: the connection goes
    // first, the database it is attached to afterwards.
    std::unique_ptr<teste::BancoTeste> banco_;
    Conexao conexao_;
};

TEST_F(ConsultaFirebird, ParametersGoByNameInAnyCaseAndMayRepeat) {
    prepara({"INSERT INTO T_VALOR (ID, VARIAVEL) VALUES (1, 'um')",
             "INSERT INTO T_VALOR (ID, VARIAVEL) VALUES (2, 'dois')",
             "INSERT INTO T_VALOR (ID, VARIAVEL) VALUES (3, 'três')"});
    Consulta q(conectada());
    // With PID = 1 the condition admits rows 1 and 2, and TEXTO = 'dois' removes row 2, leaving
    // row 1. The list is joined with line breaks, which is what ends the `--` comment before ORDER
    // BY.
    q.setTexto(QStringList{"SELECT ID FROM T_VALOR", "WHERE (ID = :pId OR ID = :PID + 1)",
                           "  AND VARIAVEL <> :Texto -- :comentario", "ORDER BY ID"});
    // The two spellings of the parameter give one entry, in upper case and in order of first
    // appearance; the name inside the comment gives none.
    EXPECT_EQ(q.nomesParametros(), (QStringList{"PID", "TEXTO"}));
    q.setParametro(QStringLiteral("pid"), std::int64_t{1});
    q.setParametro(QStringLiteral("TEXTO"), QStringLiteral("dois"));
    q.abre();
    EXPECT_EQ(q.campoInteiro("ID"), 1);
    q.proximo();
    EXPECT_TRUE(q.eof());
    // std::get also checks the type: it would throw if the value had not been kept as a 64-bit
    // integer.
    EXPECT_EQ(std::get<std::int64_t>(q.parametro("PiD")), 1);

    // A name found only in a comment is refused just like one that appears nowhere, so a misspelt
    // parameter cannot go unnoticed.
    EXPECT_THROW(q.setParametro(QStringLiteral("comentario"), std::int64_t{1}), EBancoDados);
    EXPECT_THROW(q.setParametro(QStringLiteral("NAO_EXISTE"), std::int64_t{1}), EBancoDados);
}

TEST_F(ConsultaFirebird, LiteralsAndCommentsPassUnchanged) {
    Consulta q(conectada());
    // The colon and the ampersand appear inside quotes, in a block comment and in a line comment;
    // only :P stands in real SQL. The CAST is needed because the server cannot infer a type for a
    // bare parameter in a select list.
    q.setTexto(QStringLiteral(
        "SELECT ':nao' AS A, '&nem' AS B, /* :x */ CAST(:P AS VARCHAR(10)) AS C FROM RDB$DATABASE -- :y"));
    EXPECT_EQ(q.nomesParametros(), QStringList{"P"});
    q.setParametro("P", QStringLiteral("sim"));
    q.abre();
    EXPECT_EQ(q.campoTexto("A"), QStringLiteral(":nao"));
    EXPECT_EQ(q.campoTexto("B"), QStringLiteral("&nem"));
    EXPECT_EQ(q.campoTexto("C"), QStringLiteral("sim"));
}

TEST_F(ConsultaFirebird, MacroIsEmptyOrRawText) {
    prepara({"INSERT INTO T_VALOR (ID) VALUES (1)", "INSERT INTO T_VALOR (ID) VALUES (2)"});
    Consulta q(conectada());
    // The macro is never set before the first open, so it must vanish from the text instead of
    // reaching the server as &MACROLOJA.
    q.setTexto(QStringList{"SELECT COUNT(*) AS N FROM T_VALOR", "WHERE ID > 0", "&MACROLOJA", ""});
    q.abre();
    EXPECT_EQ(q.campoInteiro("N"), 2);
    q.fecha();
    // The inserted text brings a parameter of its own, so the parameter names have to be worked
    // out after the macro is replaced. Its leading space is kept, as the next check of the text
    // shows.
    q.setMacro(QStringLiteral("macroloja"), QStringLiteral(" AND ID = :ID"));
    EXPECT_EQ(q.nomesParametros(), QStringList{"ID"});
    // Lines are joined with a line break, :ID becomes a positional mark, and the empty last item
    // of the list accounts for the final line break.
    EXPECT_EQ(q.textoPreparado(),
              QStringLiteral("SELECT COUNT(*) AS N FROM T_VALOR\nWHERE ID > 0\n AND ID = ?\n"));
    q.setParametro("ID", std::int64_t{2});
    q.abre();
    EXPECT_EQ(q.campoInteiro("N"), 1);
    q.fecha();
    // Emptying the macro takes :ID away with it, so the value set earlier plays no part and both
    // rows are counted again.
    q.setMacro(QStringLiteral("MACROLOJA"), QString());
    q.abre();
    EXPECT_EQ(q.campoInteiro("N"), 2);
    EXPECT_THROW(q.setMacro(QStringLiteral("OUTRA"), QStringLiteral("x")), EBancoDados);
}

// Money is written through a currency parameter and read back, and written as a literal and read
// back, without losing a cent; the server's own text of the value checks what was stored.
TEST_F(ConsultaFirebird, CurrencyRoundTripsWithoutLoss) {
    // The expected value is in ten-thousandths, the raw unit of Currency: 0.01 is 100 and 1234.56
    // is 12345600.
    struct Caso {
        const char* coluna;
        const char* literal;
        std::int64_t dezMilesimos;
    };
    // Both signs, the smallest step and values that use all 15 or 18 digits. A raw value such as
    // 123456789012345678 is above 2^53, so a detour through double would change its last digits
    // and fail here.
    const Caso casos[] = {{"VAL15", "0.01", 100},
                          {"VAL15", "-0.01", -100},
                          {"VAL15", "1234.56", 12345600},
                          {"VAL15", "-98765.43", -987654300},
                          {"VAL15", "9999999999999.99", 99999999999999900},
                          {"VAL15", "-9999999999999.99", -99999999999999900},
                          {"VAL18", "0.0001", 1},
                          {"VAL18", "-0.0001", -1},
                          {"VAL18", "12345678901234.5678", 123456789012345678},
                          {"VAL18", "-99999999999999.9999", -999999999999999999}};
    // Literals take the even IDs and parameters the odd ones: case 0 gets 0 and 1, case 1 gets 2
    // and 3. ORDER BY ID then returns both forms of a case side by side, which the reading loop
    // relies on.
    QStringList literais;
    int id = 0;
    for (const Caso& c : casos) {
        literais.append(QStringLiteral("INSERT INTO T_VALOR (ID, %1) VALUES (%2, %3)")
                            .arg(QLatin1String(c.coluna))
                            .arg(id)
                            .arg(QLatin1String(c.literal)));
        id += 2;
    }
    prepara(literais);
    id = 1;
    for (const Caso& c : casos) {
        Consulta escreve(conectada());
        escreve.setTexto(
            QStringLiteral("INSERT INTO T_VALOR (ID, %1) VALUES (:ID, :V)").arg(QLatin1String(c.coluna)));
        escreve.setParametro("ID", std::int64_t{id});
        escreve.setParametro("V", Currency::fromRaw(c.dezMilesimos));
        escreve.executa();
        id += 2;
    }

    Consulta q(conectada());
    // Each row fills only one of the two columns, and COALESCE picks that one. The cast to text is
    // done by the server, so it does not depend on the conversions being tested.
    q.setTexto(QStringLiteral("SELECT ID, VAL15, VAL18, "
                              "COALESCE(CAST(VAL15 AS VARCHAR(30)), CAST(VAL18 AS VARCHAR(30))) AS T "
                              "FROM T_VALOR ORDER BY ID"));
    q.abre();
    for (const Caso& c : casos) {
        for (const char* via : {"literal", "parâmetro"}) {
            // Stops the test when a row is absent: reading on would give zeros and bury the cause
            // under many failed comparisons.
            ASSERT_FALSE(q.eof());
            EXPECT_EQ(q.campoMoeda(QLatin1String(c.coluna)).raw(), c.dezMilesimos)
                << c.literal << " via " << via;
            EXPECT_EQ(q.campoTexto("T"), QString::fromLatin1(c.literal)) << c.literal << " via " << via;
            q.proximo();
        }
    }
    EXPECT_TRUE(q.eof());
}

TEST_F(ConsultaFirebird, DecimalReadAsIntegerRoundsAwayFromZero) {
    struct Caso {
        const char* val15;
        const char* dec9;
        std::int64_t inteiro15;
        std::int64_t inteiro9;
        double real15;
    };
    // Halves go away from zero on both sides: 2.50 gives 3 and -2.50 gives -3. 1.499 must give 1,
    // which fails if it is first rounded to 1.50 and then to 2, and -0.499 gives 0.
    const Caso casos[] = {{"2.50", "1.500", 3, 2, 2.5},  {"-2.50", "-1.500", -3, -2, -2.5},
                          {"2.49", "1.499", 2, 1, 2.49}, {"-2.49", "-0.499", -2, 0, -2.49},
                          {"0.00", "0.000", 0, 0, 0.0},  {"99.99", "0.501", 100, 1, 99.99}};
    QStringList insercoes;
    int id = 0;
    for (const Caso& c : casos) {
        // IDs follow the order of the cases, so ORDER BY ID lines the rows up with the second
        // loop.
        insercoes.append(QStringLiteral("INSERT INTO T_VALOR (ID, VAL15, DEC9) VALUES (%1, %2, %3)")
                             .arg(++id)
                             .arg(QLatin1String(c.val15), QLatin1String(c.dec9)));
    }
    prepara(insercoes);
    Consulta q(conectada());
    q.setTexto(QStringLiteral("SELECT VAL15, DEC9 FROM T_VALOR ORDER BY ID"));
    q.abre();
    for (const Caso& c : casos) {
        ASSERT_FALSE(q.eof());
        EXPECT_EQ(q.campoInteiro("VAL15"), c.inteiro15) << c.val15;
        EXPECT_EQ(q.campoInteiro("DEC9"), c.inteiro9) << c.dec9;
        EXPECT_DOUBLE_EQ(q.campoFloat("VAL15"), c.real15) << c.val15;
        q.proximo();
    }
    EXPECT_TRUE(q.eof());
}

TEST_F(ConsultaFirebird, NullOrNoRowGivesZeroAndEmpty) {
    prepara({"INSERT INTO T_VALOR (ID) VALUES (1)"});
    Consulta q(conectada());
    // The first pass finds a row with NULL in every column but ID, the second finds no row. All
    // readings must agree between the two; only vazia() tells them apart.
    for (const char* filtro : {"ID = 1", "ID = 2"}) {
        // On the first pass the query has never been opened, so closing a closed query has to be
        // accepted.
        q.fecha();
        q.setTexto(QStringLiteral("SELECT * FROM T_VALOR WHERE %1").arg(QLatin1String(filtro)));
        q.abre();
        EXPECT_EQ(q.vazia(), QLatin1String(filtro) == QLatin1String("ID = 2"));
        for (const char* coluna : {"VAL15", "VAL18", "QTD", "REAL_D", "FIXO", "VARIAVEL", "DTA", "DTH"}) {
            const QString c = QString::fromLatin1(coluna);
            EXPECT_TRUE(q.campoNulo(c)) << coluna << " " << filtro;
            EXPECT_EQ(q.campoInteiro(c), 0) << coluna;
            EXPECT_EQ(q.campoTexto(c), QString()) << coluna;
            EXPECT_EQ(q.campoMoeda(c), Currency()) << coluna;
            EXPECT_EQ(q.campoFloat(c), 0.0) << coluna;
            EXPECT_TRUE(q.campoDataHora(c).isZero()) << coluna;
        }
    }
    // The set has no rows at this point but its columns are known, so a wrong name must raise an
    // error and not read as empty. The catch is written out because the message is checked for the
    // column's name.
    try {
        q.campoTexto(QStringLiteral("NAO_EXISTE"));
        FAIL() << "coluna desconhecida aceita";
    } catch (const EBancoDados& e) {
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("NAO_EXISTE"))) << e.what();
    }
}

TEST_F(ConsultaFirebird, TextsComeWithoutPaddingAndWithTheirAccents) {
    // The characters take one, two, three and four bytes in UTF-8, and the last one is a surrogate
    // pair in a QString, so a length counted in the wrong unit would show.
    const QString acentuado = QStringLiteral("Ação São João – ü € 😀");
    Consulta ins(conectada());
    ins.setTexto(QStringLiteral("INSERT INTO T_VALOR (ID, FIXO, VARIAVEL) VALUES (:ID, :F, :V)"));
    ins.setParametro("ID", std::int64_t{1});
    ins.setParametro("F", QStringLiteral("ção"));
    ins.setParametro("V", acentuado);
    ins.executa();
    // Runs the same query object again after its first execution; only the values are given anew.
    ins.setParametro("ID", std::int64_t{2});
    ins.setParametro("F", QStringLiteral("ab"));
    ins.setParametro("V", QStringLiteral("fim com brancos  "));
    ins.executa();

    Consulta q(conectada());
    q.setTexto(QStringLiteral(
        "SELECT ID, FIXO, VARIAVEL, CHAR_LENGTH(FIXO) AS LF FROM T_VALOR WHERE VARIAVEL LIKE :P "
        "ORDER BY ID"));
    // The accented pattern goes through a parameter, so it must reach the server in the right
    // encoding to match. Row 2 has no such letter and stays out.
    q.setParametro("P", QStringLiteral("%ã%"));
    q.abre();
    EXPECT_EQ(q.campoInteiro("ID"), 1);
    EXPECT_EQ(q.campoTexto("FIXO"), QStringLiteral("ção"));
    EXPECT_EQ(q.campoTexto("VARIAVEL"), acentuado);
    EXPECT_EQ(q.campoInteiro("LF"), 10); // the column itself is padded
    q.proximo();
    EXPECT_TRUE(q.eof());

    // The end has already been passed here, and the row must still be found among those loaded.
    ASSERT_TRUE(q.localiza("ID", std::int64_t{1}));
    q.fecha();
    q.setParametro("P", QStringLiteral("fim%"));
    q.abre();
    EXPECT_EQ(q.campoTexto("FIXO"), QStringLiteral("ab"));
    EXPECT_EQ(q.campoTexto("VARIAVEL"), QStringLiteral("fim com brancos  ")); // VARCHAR kept as stored
}

TEST_F(ConsultaFirebird, DatesAndTimestampsKeepWhatTheirColumnTypeHolds) {
    // The 250 milliseconds matter twice: the timestamp must come back with them, and the period
    // further down ends at exactly this moment.
    const QDateTime momento(QDate(2026, 3, 15), QTime(13, 45, 30, 250));
    Consulta ins(conectada());
    ins.setTexto(QStringLiteral("INSERT INTO T_VALOR (ID, DTA, DTH) VALUES (1, :D, :M)"));
    ins.setParametro("D", DateTime::fromQDateTime(momento)); // a DATE keeps the day only
    ins.setParametro("M", DateTime::fromQDateTime(momento));
    ins.executa();
    // Row 1 was written just before and must survive the closing done by prepara, so executa has
    // to commit by itself. Of the new rows, one holds the zero date and a moment before it, whose
    // time must still read as 06:00; the other holds the last instant of a year.
    prepara({"INSERT INTO T_VALOR (ID, DTA, DTH) VALUES (2, '1899-12-30', '1850-06-01 06:00:00')",
             "INSERT INTO T_VALOR (ID, DTA, DTH) VALUES (3, '2026-12-31', '2026-12-31 23:59:59.9999')"});

    Consulta q(conectada());
    q.setTexto(QStringLiteral("SELECT ID, DTA, DTH FROM T_VALOR ORDER BY ID"));
    q.abre();
    EXPECT_EQ(q.campoDataHora("DTA").toQDateTime(), QDateTime(QDate(2026, 3, 15), QTime(0, 0)));
    EXPECT_EQ(q.campoDataHora("DTH").toQDateTime(), momento);
    EXPECT_EQ(q.campoTexto("DTA"), QStringLiteral("15/03/2026"));
    EXPECT_EQ(q.campoTexto("DTH"), QStringLiteral("15/03/2026 13:45:30"));
    q.proximo();
    // A zero date and a NULL both give isZero(); only campoNulo tells them apart.
    EXPECT_TRUE(q.campoDataHora("DTA").isZero()); // the zero date reads as no date
    EXPECT_FALSE(q.campoNulo("DTA"));
    EXPECT_EQ(q.campoDataHora("DTH").toQDateTime(), QDateTime(QDate(1850, 6, 1), QTime(6, 0)));
    q.proximo();
    // Only the day is compared: rounding 23:59:59.9999 up to the next second would land on 1
    // January 2027.
    EXPECT_EQ(q.campoDataHora("DTH").date(), QDate(2026, 12, 31));

    // Both ends of a period are included, as the register's reload relies on.
    Consulta periodo(conectada());
    periodo.setTexto(QStringLiteral("SELECT COUNT(*) AS N FROM T_VALOR WHERE DTH BETWEEN :I AND :F"));
    periodo.setParametro("I", DateTime::fromQDate(QDate(2026, 3, 15)));
    // The end equals the stored moment of row 1. If the parameter lost its milliseconds it would
    // become 13:45:30.000, and the row at 13:45:30.250 would fall outside.
    periodo.setParametro("F", DateTime::fromQDateTime(momento));
    periodo.abre();
    EXPECT_EQ(periodo.campoInteiro("N"), 1);
}

// Column types that no back-office statement reads: text and binary BLOBs (read in segments, a
// character split between two of them included), BOOLEAN, TIME and FLOAT.
TEST_F(ConsultaFirebird, ColumnTypesOutsideTheSchemaAreReadToo) {
    prepara({"CREATE TABLE T_TIPOS (ID INTEGER, TXT BLOB SUB_TYPE TEXT, BIN BLOB SUB_TYPE BINARY, "
             "FLAG BOOLEAN, HORA TIME, F FLOAT)",
             "INSERT INTO T_TIPOS VALUES (1, 'ação', x'00FF41', TRUE, '13:45:30', 2.5)",
             "INSERT INTO T_TIPOS VALUES (2, NULL, NULL, FALSE, '00:00:00', -0.125)"});
    // 24 000 bytes of three-byte characters: more than one segment, and 16 384 is no multiple of 3.
    const QString longo = QString(7999, u'€') + QStringLiteral("fim");
    Consulta ins(conectada());
    ins.setTexto(QStringLiteral("UPDATE T_TIPOS SET TXT = :T WHERE ID = 2"));
    // The long text is written through an ordinary text parameter, so the BLOB path is exercised
    // both ways: writing here, reading further down.
    ins.setParametro("T", longo);
    ins.executa();

    Consulta q(conectada());
    q.setTexto(QStringLiteral("SELECT * FROM T_TIPOS ORDER BY ID"));
    q.abre();
    EXPECT_EQ(q.campoTexto("TXT"), QStringLiteral("ação"));
    // The zero byte must not end the text, and 0xFF is never valid in UTF-8, so a binary BLOB
    // cannot be decoded like a text one.
    EXPECT_EQ(q.campoTexto("BIN"), QString(QChar(0)) + QChar(0xFF) + u'A'); // one character per byte
    EXPECT_EQ(q.campoInteiro("FLAG"), 1);
    EXPECT_EQ(q.campoTexto("FLAG"), QStringLiteral("1"));
    // A TIME has no day, so it is placed on the zero date; as a number it is then just the
    // fraction of the day, here 49530 / 86400.
    EXPECT_EQ(q.campoDataHora("HORA").toQDateTime(), QDateTime(QDate(1899, 12, 30), QTime(13, 45, 30)));
    EXPECT_DOUBLE_EQ(q.campoFloat("HORA"), (13 * 3600 + 45 * 60 + 30) / 86400.0);
    EXPECT_DOUBLE_EQ(q.campoFloat("F"), 2.5);
    // A floating value turns into text with a decimal comma, whatever the server would write.
    EXPECT_EQ(q.campoTexto("F"), QStringLiteral("2,5"));
    EXPECT_EQ(q.campoMoeda("F"), Currency::fromRaw(25000));
    q.proximo();
    // The first 5461 characters take 16 383 bytes, so the next one has one byte in the first
    // segment and two in the second. Decoding segment by segment would spoil it; the bytes have to
    // be joined first.
    EXPECT_EQ(q.campoTexto("TXT"), longo);
    EXPECT_TRUE(q.campoNulo("BIN"));
    EXPECT_FALSE(q.campoNulo("FLAG"));
    EXPECT_EQ(q.campoInteiro("FLAG"), 0);
    EXPECT_TRUE(q.campoDataHora("HORA").isZero()); // midnight is the zero date-time
    EXPECT_FALSE(q.campoNulo("HORA"));
    EXPECT_EQ(q.campoTexto("F"), QStringLiteral("-0,125"));
    q.proximo();
    EXPECT_TRUE(q.eof());
}

TEST_F(ConsultaFirebird, ValueThatDoesNotFitFailsWithTheServerText) {
    Consulta q(conectada());
    // The same query fails three times in a row below and must accept new values after each
    // failure.
    q.setTexto(QStringLiteral("INSERT INTO T_VALOR (ID, QTD, VARIAVEL) VALUES (1, :Q, :V)"));
    // The text is sent as it is to a SMALLINT column, so it is the server that refuses it; its
    // message has to reach the caller.
    q.setParametro("Q", QStringLiteral("não é número"));
    try {
        q.executa();
        FAIL() << "texto aceito como número";
    } catch (const EBancoDados& e) {
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("conversion error"))) << e.what();
    }
    q.setParametro("Q", std::int64_t{70000}); // beyond SMALLINT
    EXPECT_THROW(q.executa(), EBancoDados);
    q.setParametro("Q", std::int64_t{7});
    // One character more than VARCHAR(40) holds. Q was given a valid value just before, so that
    // this is the only cause of failure.
    q.setParametro("V", QString(41, u'x'));
    EXPECT_THROW(q.executa(), EBancoDados);
    // None of the failed runs may leave a row, and the connection must still work for other
    // statements.
    EXPECT_EQ(contagem(QStringLiteral("SELECT COUNT(*) FROM T_VALOR")), 0);

    Consulta errada(conectada());
    errada.setTexto(QStringLiteral("SELECT * FROM TABELA_QUE_NAO_EXISTE"));
    try {
        errada.abre();
        FAIL() << "tabela inexistente aceita";
    } catch (const EBancoDados& e) {
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("TABELA_QUE_NAO_EXISTE"))) << e.what();
    }
    // A failed open leaves the query closed, not half open.
    EXPECT_FALSE(errada.aberta());
}

// Statements and transactions of the connection as the server's monitoring tables list them,
// besides the ones of this very query. Statements count when they run or have a cursor open: one
// kept prepared between its uses is idle.
std::int64_t abertosNoServidor(Conexao& conexao, const char* tabela) {
    // Uses a new query on each call, since the server's monitoring tables keep one snapshot for a
    // whole transaction; reusing an old transaction would show old counts.
    Consulta q(conexao);
    const QLatin1String nome(tabela);
    // Only statements are filtered by state, because idle prepared ones are kept on purpose.
    // Transactions are counted in any state, so one left behind still shows.
    q.setTexto(QStringLiteral("SELECT COUNT(*) AS N FROM %1 WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION%2")
                   .arg(nome, nome == QLatin1String("MON$STATEMENTS") ? QStringLiteral(" AND MON$STATE <> 0")
                                                                      : QString()));
    q.abre();
    // The counting query sees its own running statement and its own transaction. With one other
    // cursor open the server reports 2 and the result is 1.
    return q.campoInteiro("N") - 1;
}

TEST_F(ConsultaFirebird, NothingStaysOpenOnTheServerAfterClosingOrFailing) {
    prepara({"EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 50) DO BEGIN "
             "INSERT INTO T_VALOR (ID) VALUES (:I); I = I + 1; END END"});
    Conexao& c = conectada();
    Consulta aberta(c);
    aberta.setTexto(QStringLiteral("SELECT ID FROM T_VALOR"));
    aberta.abre(); // one row read of fifty: its cursor and transaction stay
    EXPECT_EQ(abertosNoServidor(c, "MON$STATEMENTS"), 1);
    EXPECT_EQ(abertosNoServidor(c, "MON$TRANSACTIONS"), 1);
    aberta.fecha();

    // Each query goes out of scope with rows still unread, so its destructor has to free the
    // cursor and the transaction.
    for (int i = 0; i < 3; ++i) {
        Consulta q(c);
        q.setTexto(QStringLiteral("SELECT ID FROM T_VALOR WHERE ID > :ID"));
        q.setParametro("ID", std::int64_t{i});
        q.abre();
        q.proximo();
    }
    // Three kinds of failure on one object: a text that cannot be parsed, a value that fails to
    // convert and a duplicate key refused by the insert. Each must release what it had begun.
    Consulta errada(c);
    errada.setTexto(QStringLiteral("SELEC ID FROM T_VALOR"));
    EXPECT_THROW(errada.abre(), EBancoDados);
    errada.setTexto(QStringLiteral("SELECT CAST(:X AS INTEGER) AS N FROM RDB$DATABASE"));
    errada.setParametro("X", QStringLiteral("abc"));
    EXPECT_THROW(errada.abre(), EBancoDados);
    errada.setTexto(QStringLiteral("INSERT INTO T_VALOR (ID) VALUES (:ID)"));
    errada.setParametro("ID", std::int64_t{1}); // duplicate key
    EXPECT_THROW(errada.executa(), EBancoDados);
    EXPECT_EQ(abertosNoServidor(c, "MON$STATEMENTS"), 0);
    EXPECT_EQ(abertosNoServidor(c, "MON$TRANSACTIONS"), 0);
}

// Each text is prepared once for the session and run again with new values: the engine lists one
// statement for it however often it ran. The same text open twice at once gets a statement of its
// own for the second, and both read their own rows. A statement that failed, or one that defines
// objects, is not kept; nor does a kept one survive a re-open.
TEST_F(ConsultaFirebird, StatementsStayPreparedForTheSessionOnePerText) {
    prepara({"EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 10) DO BEGIN "
             "INSERT INTO T_VALOR (ID) VALUES (:I); I = I + 1; END END"});
    Conexao& c = conectada();
    const QString busca = QStringLiteral("SELECT ID FROM T_VALOR WHERE ID > :ID ORDER BY ID");
    const QString grava = QStringLiteral("UPDATE T_VALOR SET QTD = :QTD WHERE ID = :ID");
    // Statements of the session whose text, as the engine got it, is that of `texto`.
    const auto preparadas = [&](const QString& texto) {
        // This query is never opened; it only supplies the text with its parameters turned into
        // positional marks, which is the form the server's table holds. The counting query has a
        // different text, so it does not count itself.
        Consulta enviado(c);
        enviado.setTexto(texto);
        Consulta q(c);
        q.setTexto(QStringLiteral("SELECT COUNT(*) AS N FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = "
                                  "CURRENT_CONNECTION AND MON$SQL_TEXT = :T"));
        q.setParametro("T", enviado.textoPreparado());
        q.abre();
        return q.campoInteiro("N");
    };

    // Both queries are built anew in each round and destroyed at its end, so the prepared
    // statement must belong to the connection and be found by its text. The update also runs while
    // the cursor of the search is still open.
    for (std::int64_t i = 1; i <= 3; ++i) {
        Consulta q(c);
        q.setTexto(busca);
        q.setParametro("ID", i);
        q.abre();
        EXPECT_EQ(q.campoInteiro("ID"), i + 1);
        Consulta u(c);
        u.setTexto(grava);
        u.setParametro("QTD", i * 10);
        u.setParametro("ID", i);
        u.executa();
    }
    EXPECT_EQ(preparadas(busca), 1);
    EXPECT_EQ(preparadas(grava), 1);
    // 10 + 20 + 30: each run used its own values, not those left from the round before.
    EXPECT_EQ(contagem(QStringLiteral("SELECT SUM(QTD) FROM T_VALOR")), 60);

    Consulta a(c);
    Consulta b(c);
    a.setTexto(busca);
    b.setTexto(busca);
    a.setParametro("ID", std::int64_t{7});
    b.setParametro("ID", std::int64_t{8});
    a.abre();
    b.abre();
    EXPECT_EQ(a.campoInteiro("ID"), 8);
    EXPECT_EQ(b.campoInteiro("ID"), 9);
    // Moving the first query after the second was opened shows that they do not share a cursor:
    // from 8 it goes to 9, its own next row.
    a.proximo();
    EXPECT_EQ(a.campoInteiro("ID"), 9);
    a.fecha();
    b.fecha();
    EXPECT_EQ(preparadas(busca), 1) << "the second one is freed";

    const QString duplica = QStringLiteral("INSERT INTO T_VALOR (ID) VALUES (:ID)");
    Consulta d(c);
    d.setTexto(duplica);
    d.setParametro("ID", std::int64_t{1});
    // Row 1 already exists, so the insert fails after it was prepared, and its statement must then
    // be dropped.
    EXPECT_THROW(d.executa(), EBancoDados);
    EXPECT_EQ(preparadas(duplica), 0);
    const QString define = QStringLiteral("CREATE TABLE T_DEFINIDA (N INTEGER)");
    Consulta ddl(c);
    ddl.setTexto(define);
    ddl.executa();
    EXPECT_EQ(preparadas(define), 0);

    // Re-opening makes a new session on the server. Prepared statements belong to the old one, so
    // the connection must forget them instead of using them again.
    c.reabre();
    EXPECT_EQ(preparadas(busca), 0);
}

TEST_F(ConsultaFirebird, ExecutesAProcedureWithANamedParameter) {
    prepara({"INSERT INTO T_VALOR (ID, QTD) VALUES (5, 21)"});
    Consulta q(conectada());
    // The name in the text need not match the procedure's own parameter, PID: the value is passed
    // by position.
    q.setTexto(QStringLiteral("EXECUTE PROCEDURE P_DOBRA(:PAR_COD_CLI) "));
    q.setParametro("PAR_COD_CLI", std::int64_t{5});
    q.executa();
    // Doubling 21 proves that the procedure ran once and that its change was committed, since
    // another statement reads it.
    EXPECT_EQ(contagem(QStringLiteral("SELECT QTD FROM T_VALOR WHERE ID = 5")), 42);
}

// Adds numbered rows of T_REG and the register's select on them, for the tests of navigation,
// filter and insert.
class ConsultaComLinhas : public ConsultaFirebird {
protected:
    // `n` consultations: store (i mod 3) + 1, status "NC" for even i, "51" for odd i.
    void registra(int n) {
        // Row 1 goes to store 2, row 2 to store 3 and row 3 to store 1; row 12 has a sale of 0.12.
        // NUM_PDV equals the row number and is a SMALLINT, so `n` cannot exceed 32767.
        prepara({QStringLiteral(
                     "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                     "INSERT INTO T_REG (COD_LOJA, NUM_PDV, DTA_CONSULTA, DES_CLIENTE, STATUS, VAL_VENDA) "
                     "VALUES (MOD(:I, 3) + 1, :I, DATEADD(:I SECOND TO TIMESTAMP '2026-05-04 00:00:00'), "
                     "'CLIENTE ' || :I, IIF(MOD(:I, 2) = 0, 'NC', '51'), :I / 100.00); I = I + 1; END END")
                     .arg(n)});
    }

    // (Re)opens the register's select; the connection is opened first when a preparation closed it.
    void abreRegistro(Consulta& q) {
        // Called only for its effect: `q` already refers to this connection, but cannot open while
        // that is closed.
        conectada();
        q.setTexto(QStringList{"SELECT COD_LOJA, NUM_PDV, DTA_CONSULTA, DES_CLIENTE, STATUS, VAL_VENDA",
                               "FROM T_REG", "ORDER BY NUM_PDV"});
        q.abre();
    }
};

TEST_F(ConsultaComLinhas, RowsAreFetchedOnlyWhenAskedFor) {
    registra(10000);
    Consulta q(conectada());
    abreRegistro(q);
    EXPECT_EQ(q.linhasCarregadas(), 1);
    EXPECT_EQ(q.campoInteiro("NUM_PDV"), 1);
    EXPECT_FALSE(q.vazia());
    EXPECT_EQ(q.linhasCarregadas(), 1);

    q.proximo();
    EXPECT_EQ(q.campoInteiro("NUM_PDV"), 2);
    EXPECT_EQ(q.linhasCarregadas(), 2);

    // The argument is the number of further rows, not a total: 2 loaded plus 98 gives 100.
    EXPECT_TRUE(q.carregaMais(98));
    EXPECT_EQ(q.linhasCarregadas(), 100);
    EXPECT_EQ(q.campoInteiro("NUM_PDV"), 2); // loading moves nothing
    // Row positions start at 0, so position 99 is the hundredth row. Asking for position 100
    // raises an error and does not fetch it.
    EXPECT_EQ(std::get<std::int64_t>(q.valor(99, "NUM_PDV")), 100);
    EXPECT_THROW(q.valor(100, "NUM_PDV"), EBancoDados);

    // Locating fetches as far as the match and stops there, leaving the other 9500 rows on the
    // server.
    ASSERT_TRUE(q.localiza("NUM_PDV", std::int64_t{500}));
    EXPECT_EQ(q.linhasCarregadas(), 500);
    EXPECT_EQ(q.campoTexto("DES_CLIENTE"), QStringLiteral("CLIENTE 500"));

    int n = 0;
    for (q.primeiro(); !q.eof(); q.proximo()) {
        ++n;
    }
    EXPECT_EQ(n, 10000);
    EXPECT_EQ(q.linhasCarregadas(), 10000);
    EXPECT_FALSE(q.carregaMais(10));
    EXPECT_EQ(q.campoInteiro("NUM_PDV"), 10000); // past the end the last row stays current
}

TEST_F(ConsultaComLinhas, LocateThatFindsNothingDoesNotMove) {
    registra(30);
    Consulta q(conectada());
    abreRegistro(q);
    // The name of the column is matched in any case, the value is not.
    ASSERT_TRUE(q.localiza("des_cliente", QStringLiteral("CLIENTE 7")));
    EXPECT_EQ(q.campoInteiro("NUM_PDV"), 7);
    EXPECT_FALSE(q.localiza("DES_CLIENTE", QStringLiteral("cliente 8"))); // texts compare exactly
    EXPECT_EQ(q.campoInteiro("NUM_PDV"), 7);
    EXPECT_FALSE(q.eof());
    EXPECT_TRUE(q.localiza("VAL_VENDA", Currency::fromRaw(1200))); // 0,12
    EXPECT_EQ(q.campoInteiro("NUM_PDV"), 12);
    EXPECT_TRUE(q.localiza("NUM_PDV", std::int64_t{30}));
    // All 30 rows have to be read before the search can fail, and even so the current row stays
    // where it was.
    EXPECT_FALSE(q.localiza("NUM_PDV", std::int64_t{31}));
    EXPECT_EQ(q.campoInteiro("NUM_PDV"), 30);
    EXPECT_THROW(q.localiza("NAO_EXISTE", std::int64_t{1}), EBancoDados);
}

TEST_F(ConsultaComLinhas, LocalFilterWorksOnTheFetchedRows) {
    registra(30);
    Consulta q(conectada());
    abreRegistro(q);
    q.setFiltro(QStringLiteral("COD_LOJA = 2"));
    EXPECT_EQ(q.linhasCarregadas(), 1); // not active yet
    q.setFiltrado(true);
    // Turning the filter on moves to the first row that passes. Store 2 holds rows 1, 4, 7 and so
    // on up to 28, which makes the ten counted below.
    EXPECT_EQ(q.campoInteiro("COD_LOJA"), 2);
    EXPECT_EQ(q.campoInteiro("NUM_PDV"), 1);
    int n = 0;
    for (q.primeiro(); !q.eof(); q.proximo()) {
        EXPECT_EQ(q.campoInteiro("COD_LOJA"), 2);
        ++n;
    }
    EXPECT_EQ(n, 10);
    // The filter works on rows already received and must not find its way into the SQL text.
    EXPECT_TRUE(q.texto().contains(QStringLiteral("FROM T_REG")));
    EXPECT_FALSE(q.texto().contains(QStringLiteral("COD_LOJA =")));

    // Changing the text while the filter is on takes effect at once: the first 'NC' row is number
    // 2. Row 3 has status '51', so localiza cannot see it.
    q.setFiltro(QStringLiteral("STATUS = 'NC'"));
    EXPECT_EQ(q.campoInteiro("NUM_PDV"), 2);
    EXPECT_FALSE(q.localiza("NUM_PDV", std::int64_t{3})); // filtered out

    // The rows hidden until now were kept, so all 30 are there again without another query, and
    // the position returns to the first.
    q.setFiltrado(false);
    EXPECT_EQ(q.linhasCarregadas(), 30);
    EXPECT_EQ(q.campoInteiro("NUM_PDV"), 1);

    // Kept across a re-open, as the history view reloads with the filter on.
    q.setFiltro(QStringLiteral("COD_LOJA = 3"));
    q.setFiltrado(true);
    q.fecha();
    q.abre();
    EXPECT_EQ(q.campoInteiro("COD_LOJA"), 3);
    // Row 1 belongs to store 2 and had to be fetched and passed over to reach row 2, yet the
    // result is 1: with the filter on, only rows that pass are counted.
    EXPECT_EQ(q.linhasCarregadas(), 1);

    // Only an equality on a known column is accepted. A refused text must not replace the filter
    // that is in use.
    EXPECT_THROW(q.setFiltro(QStringLiteral("COD_LOJA > 2")), EBancoDados);
    EXPECT_THROW(q.setFiltro(QStringLiteral("NAO_EXISTE = 1")), EBancoDados);
    EXPECT_EQ(q.campoInteiro("COD_LOJA"), 3); // the filter in place stays
}

// An insert goes through acrescenta, setCampo and grava, which keep the row in memory, and then
// aplicaAtualizacoes, which sends it to the database. The tests stop or fail at different points
// along that path.
class InsercaoPendente : public ConsultaComLinhas {
protected:
    void SetUp() override {
        // The base class has to create the database first, because conectada() configures the
        // connection from it.
        ConsultaComLinhas::SetUp();
        reg_ = std::make_unique<Consulta>(conectada());
        // Loja, status and sale are required; NUM_PDV is not and is left unset by the helper. The
        // width of 8 for DES_CLIENTE is far below the column's 50, so that the cut comes from the
        // declaration and not from the server.
        reg_->setCamposDeclarados({{"COD_LOJA", CampoDeclarado::Tipo::Inteiro, 0, true, "Loja"},
                                   {"NUM_PDV", CampoDeclarado::Tipo::InteiroCurto, 0, false, "PDV"},
                                   {"DES_CLIENTE", CampoDeclarado::Tipo::Texto, 8, false, "Cliente"},
                                   {"STATUS", CampoDeclarado::Tipo::Texto, 13, true, "Status"},
                                   {"VAL_VENDA", CampoDeclarado::Tipo::Float, 0, true, "Compra"},
                                   {"DTA_CONSULTA", CampoDeclarado::Tipo::DataHora, 0, false, ""}});
        reg_->setTabelaAtualizacao(QStringLiteral("T_REG"));
        abreRegistro(*reg_);
    }

    // Fills a row but does not call grava, so a test can also leave the row unfinished.
    void acrescenta(std::int64_t loja, const QString& status, Currency venda) {
        reg_->acrescenta();
        reg_->setCampo("COD_LOJA", loja);
        reg_->setCampo("STATUS", status);
        reg_->setCampo("VAL_VENDA", venda);
        reg_->setCampo("DES_CLIENTE", QStringLiteral("Cliente com nome longo"));
        reg_->setCampo("DTA_CONSULTA", DateTime::fromQDateTime(QDateTime(QDate(2026, 5, 4), QTime(10, 0))));
    }

    std::int64_t linhasNoBanco() { return contagem(QStringLiteral("SELECT COUNT(*) FROM T_REG")); }

    // Belongs to the derived class, so it is destroyed before the connection it refers to.
    std::unique_ptr<Consulta> reg_;
};

TEST_F(InsercaoPendente, IsWrittenOnceAndVisibleAtTheEnd) {
    acrescenta(7, QStringLiteral("NC"), Currency::fromRaw(1234567));
    reg_->grava();
    EXPECT_EQ(reg_->atualizacoesPendentes(), 1);
    // Until it is applied the row exists only in memory; another statement finds nothing.
    EXPECT_EQ(linhasNoBanco(), 0);
    reg_->aplicaAtualizacoes();
    EXPECT_EQ(reg_->atualizacoesPendentes(), 0);
    // Applying again with nothing pending must not insert the row a second time.
    reg_->aplicaAtualizacoes();
    EXPECT_EQ(linhasNoBanco(), 1);

    // The appended row is the current one and the last of the set, text cut to the field's width.
    EXPECT_EQ(reg_->campoInteiro("COD_LOJA"), 7);
    EXPECT_EQ(reg_->campoTexto("DES_CLIENTE"), QStringLiteral("Cliente "));
    // The row in memory keeps 123.4567 as it was given, while the database stores 123.46; the two
    // differ until the query is opened again.
    EXPECT_EQ(reg_->campoMoeda("VAL_VENDA"), Currency::fromRaw(1234567));
    EXPECT_TRUE(reg_->campoNulo("NUM_PDV"));

    Consulta q(conectada());
    abreRegistro(q);
    EXPECT_EQ(q.campoTexto("DES_CLIENTE"), QStringLiteral("Cliente "));
    EXPECT_EQ(q.campoMoeda("VAL_VENDA"), Currency::fromRaw(1234600)); // the server rounds to cents
    EXPECT_TRUE(q.campoNulo("NUM_PDV"));                              // columns not set are not sent
    EXPECT_EQ(q.campoDataHora("DTA_CONSULTA").toQDateTime(), QDateTime(QDate(2026, 5, 4), QTime(10, 0)));
}

// The register re-opens the day's consultations before each insert: that reads one row, not the day.
TEST_F(InsercaoPendente, RegisteringDoesNotReadTheRecordsOfTheDay) {
    registra(10000);
    // registra closed the connection and with it the query opened in SetUp, so it has to be opened
    // again before a row can be added.
    abreRegistro(*reg_);
    EXPECT_EQ(reg_->linhasCarregadas(), 1);
    acrescenta(4, QStringLiteral("NC"), Currency::fromUnits(10));
    reg_->grava();
    reg_->aplicaAtualizacoes();
    // One row fetched on opening plus the appended one; the other 9999 were never read.
    EXPECT_EQ(reg_->linhasCarregadas(), 2);
    EXPECT_EQ(linhasNoBanco(), 10001);
}

TEST_F(InsercaoPendente, AppendedRowComesAfterTheFetchedOnes) {
    prepara({"INSERT INTO T_REG (COD_LOJA, NUM_PDV, STATUS) VALUES (1, 1, 'NC')",
             "INSERT INTO T_REG (COD_LOJA, NUM_PDV, STATUS) VALUES (2, 2, 'NC')"});
    abreRegistro(*reg_);
    EXPECT_EQ(reg_->linhasCarregadas(), 1);
    acrescenta(9, QStringLiteral("51"), Currency());
    reg_->grava();
    reg_->aplicaAtualizacoes();
    EXPECT_EQ(reg_->campoInteiro("COD_LOJA"), 9);
    // Store 2 is still unread on the server at this moment, so only row 1 and the new one count.
    EXPECT_EQ(reg_->linhasCarregadas(), 2);
    std::vector<std::int64_t> lojas;
    for (reg_->primeiro(); !reg_->eof(); reg_->proximo()) {
        lojas.push_back(reg_->campoInteiro("COD_LOJA"));
    }
    // The row still unread is placed before the appended one. The new row appears once: the open
    // cursor does not bring it back from the database as well.
    EXPECT_EQ(lojas, (std::vector<std::int64_t>{1, 2, 9}));

    // A store filter hides the new row of another store.
    reg_->setFiltro(QStringLiteral("COD_LOJA = 2"));
    reg_->setFiltrado(true);
    EXPECT_EQ(reg_->linhasCarregadas(), 1);
    EXPECT_EQ(linhasNoBanco(), 3);
}

TEST_F(InsercaoPendente, CancelledLeavesNothing) {
    acrescenta(1, QStringLiteral("NC"), Currency());
    reg_->grava();
    // One row is already stored as pending and this one is still open for editing; cancelling must
    // drop both.
    acrescenta(2, QStringLiteral("NC"), Currency()); // still being filled
    reg_->cancelaAtualizacoes();
    EXPECT_EQ(reg_->atualizacoesPendentes(), 0);
    EXPECT_TRUE(reg_->vazia());
    reg_->aplicaAtualizacoes();
    EXPECT_EQ(linhasNoBanco(), 0);
    // After cancelling there is no row being added, so setting a field has nothing to act on and
    // raises an error.
    EXPECT_THROW(reg_->setCampo("COD_LOJA", std::int64_t{1}), EBancoDados);
}

TEST_F(InsercaoPendente, RequiredFieldIsRefusedOnWrite) {
    reg_->acrescenta();
    reg_->setCampo("COD_LOJA", std::int64_t{1});
    // A zero amount counts as a value, so STATUS is the only required field left open.
    reg_->setCampo("VAL_VENDA", Currency());
    try {
        reg_->grava();
        FAIL() << "linha sem STATUS gravada";
    } catch (const EBancoDados& e) {
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("STATUS"))) << e.what();
    }
    // The refused row stays open for editing, so the field can be filled and the same row stored.
    reg_->setCampo("STATUS", QString()); // an empty text is a value
    reg_->grava();
    reg_->cancelaAtualizacoes();
    EXPECT_EQ(linhasNoBanco(), 0);
}

TEST_F(InsercaoPendente, FailureToApplyLeavesItPendingUntilCancelled) {
    acrescenta(1, QStringLiteral("NC"), Currency());
    reg_->grava();
    // Passes every local check, since the field has a value and fits its width; only the table's
    // CHECK refuses it on applying.
    acrescenta(2, QStringLiteral("PROIBIDO"), Currency());
    reg_->grava();
    try {
        reg_->aplicaAtualizacoes();
        FAIL() << "violação aceita";
    } catch (const EBancoDados& e) {
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("CK_T_REG_STATUS"))) << e.what();
    }
    EXPECT_EQ(reg_->atualizacoesPendentes(), 1); // the first row went, the failed one waits
    reg_->cancelaAtualizacoes();
    EXPECT_EQ(reg_->atualizacoesPendentes(), 0);
    // Nothing is left to send after the cancel. The first row had been committed separately, so it
    // is still in the table while the refused one is not.
    reg_->aplicaAtualizacoes();
    Consulta q(conectada());
    q.setTexto(QStringLiteral("SELECT COD_LOJA FROM T_REG"));
    q.abre();
    EXPECT_EQ(q.campoInteiro("COD_LOJA"), 1);
    q.proximo();
    EXPECT_TRUE(q.eof());
}

TEST_F(InsercaoPendente, ClosingDiscardsThePendingOnes) {
    acrescenta(1, QStringLiteral("NC"), Currency());
    reg_->grava();
    conexao_.fecha();
    EXPECT_FALSE(reg_->aberta());
    EXPECT_EQ(reg_->atualizacoesPendentes(), 0);
    // Closing the connection closed the query as well, and a row can only be added to an open one.
    EXPECT_THROW(reg_->acrescenta(), EBancoDados);
    // The count opens the connection again, but that neither opens reg_ nor brings its pending row
    // back.
    EXPECT_EQ(linhasNoBanco(), 0);
}

TEST_F(ConsultaFirebird, ClosingTheConnectionClosesItsQueries) {
    prepara({"INSERT INTO T_VALOR (ID) VALUES (1)", "INSERT INTO T_VALOR (ID) VALUES (2)"});
    Consulta a(conectada());
    Consulta b(conectada());
    a.setTexto(QStringLiteral("SELECT ID FROM T_VALOR ORDER BY ID"));
    b.setTexto(QStringLiteral("SELECT ID FROM T_VALOR ORDER BY ID DESC"));
    a.abre();
    b.abre();
    conexao_.fecha();
    EXPECT_FALSE(a.aberta());
    EXPECT_FALSE(b.aberta());
    EXPECT_TRUE(a.eof());
    // Opening a query does not open its connection; that has to be done explicitly.
    EXPECT_THROW(a.abre(), EBancoDados);

    // With every cursor gone the embedded file is free again for another process.
    banco_->executa({"INSERT INTO T_VALOR (ID) VALUES (3)"});

    // The settings from the first configura and the texts of both queries outlive the closing. The
    // queries run again on the new session, so the row added meanwhile shows up as the highest ID.
    conexao_.abre();
    a.abre();
    b.abre();
    EXPECT_EQ(a.campoInteiro("ID"), 1);
    EXPECT_EQ(b.campoInteiro("ID"), 3);
}

TEST_F(ConsultaFirebird, DeclaredFieldsGiveTypeAndWidth) {
    prepara({"INSERT INTO T_VALOR (ID, VAL15, VARIAVEL) VALUES (1, 2.50, 'texto comprido')"});
    Consulta q(conectada());
    // VAL15 is declared as an integer although its column has two decimals, and DESCRICAO is not
    // in the SELECT at all.
    q.setCamposDeclarados({{"VAL15", CampoDeclarado::Tipo::Inteiro, 0, false, ""},
                           {"VARIAVEL", CampoDeclarado::Tipo::Texto, 5, false, ""},
                           {"DESCRICAO", CampoDeclarado::Tipo::Texto, 60, false, ""}});
    EXPECT_TRUE(q.campoNulo("VAL15")); // declared fields exist while closed, without a value
    EXPECT_EQ(q.campoInteiro("DESCRICAO"), 0);
    // ID is not declared, so it is unknown until the SELECT is opened and brings it.
    EXPECT_THROW(q.campoInteiro("ID"), EBancoDados);
    q.setTexto(QStringLiteral("SELECT ID, VAL15, VARIAVEL FROM T_VALOR"));
    q.abre();
    // The declared type is applied before any conversion: 2.50 becomes 3, so even campoMoeda gives
    // 3.00 and the decimals cannot be recovered.
    EXPECT_EQ(q.campoTexto("VAL15"), QStringLiteral("3"));
    EXPECT_EQ(q.campoMoeda("VAL15"), Currency::fromUnits(3));
    EXPECT_EQ(q.campoTexto("VARIAVEL"), QStringLiteral("texto"));
    EXPECT_TRUE(q.campoNulo("DESCRICAO"));
    // Selected columns come first, in the order of the SELECT; a field that is only declared
    // follows them and reads as NULL.
    EXPECT_EQ(q.colunas(), (QStringList{"ID", "VAL15", "VARIAVEL", "DESCRICAO"}));
}

} // namespace
