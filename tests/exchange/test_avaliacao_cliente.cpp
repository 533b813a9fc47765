// The customer assessment of a consultation line against a real embedded Firebird: the lookups,
// the account chosen by record code and tender, the customer not found, the bad-cheque check, the
// trace, the fields left alone, and every statement closed when the database fails.
#include "exchange/AvaliacaoCliente.h"
#include "platform/db/Consulta.h"
#include "support/AvaliacaoTeste.h"
#include "support/exchange_linhas.h"
#include "util/Erro.h"

#include <vector>

namespace {

// Fixture that runs a single consultation line through the assessor and leaves the outcome in d.
// The record d and the assessor live as long as the test, so a second avalia call writes over what
// the first one left. Tests that need a clean record assign a new DadosConsultaCliente first;
// others rely on the leftovers.
class AvaliacaoCliente : public AvaliacaoBaseTeste {
protected:
    // Assesses one consultation line of `codigo` from store `loja` paid with tender `Z` + `tecla`.
    DadosConsultaCliente& avalia(const QString& identificador, const QString& codigo = QStringLiteral("01"),
                                 const QString& tecla = QStringLiteral("77"), const QString& loja = "0001") {
        // Builds the fields of one line, turns them into the raw record text and hands that to the
        // assessor, so each test also passes through the parsing of the line. The returned
        // reference is the member d itself, not a copy, and an exception from the assessor goes
        // straight through to the test.
        CamposConsulta campos;
        campos.seq = QStringLiteral("000123");
        campos.codigo = codigo;
        // The identifier travels in a 19-character field filled with zeros on the left: "1234"
        // becomes fifteen zeros followed by 1234. Short customer codes and 11- or 14-digit
        // documents therefore reach the assessor in the same shape.
        campos.identificador = identificador.rightJustified(19, QLatin1Char('0'));
        // A blank identifier goes out as it was given. With the padding above, an empty or shorter
        // blank text would gain leading zeros and no longer be the blank input the test asked for.
        if (identificador.trimmed().isEmpty()) {
            campos.identificador = identificador;
        }
        campos.loja = loja;
        campos.finalizadora = QStringLiteral("Z") + tecla;
        d.linha = linhaConsulta(campos);
        // The trace is emptied before each run, so tentativas() and the whole-trace comparison see
        // the lines of this call only.
        monitor.rastro.clear();
        avaliacao.ProcessaConsultaClienteRecebidaPDV(d);
        return d;
    }

    // The trace lines that name a lookup attempt.
    QStringList tentativas() const {
        // Filters the trace of the last avalia call and keeps the order of the lines, so comparing
        // the result checks both which attempts ran and their sequence.
        QStringList t;
        for (const QString& linha : monitor.rastro) {
            // The first letter is left out because the search is case-sensitive and the trace
            // writes both "4a Tentativa" and "5 tentativa". Searching for the full capitalised
            // word would lose the fifth attempt.
            if (linha.contains(QLatin1String("entativa"))) {
                t.append(linha);
            }
        }
        return t;
    }

    // Built from the dm, parametros and monitor inherited from the base class, which C++
    // constructs before this member. Settings that a test changes on parametros between calls take
    // effect in the next assessment.
    TAvaliacaoCliente avaliacao{dm, parametros, monitor};
    DadosConsultaCliente d;
};

// ------------------------------------------------------------------------------------------------
// Finding the customer

struct CasoBusca {
    // One row of the lookup table: the statements that create the customer, the identifier sent,
    // the store setting and the store, then the expected code, name and attempts.
    const char* nome;
    QStringList dados;
    QString identificador;
    bool porLoja;
    QString loja;
    std::int32_t CodCli; // 0: not found
    QString NomeCli;
    // Expected attempt lines in order. An empty list means the assessment ended after the first
    // lookup without trying again, as happens with an identifier that is no valid document.
    QStringList tentativas;
};

// Pins down when each attempt appears. A hit in the first lookup traces only the third attempt. A
// miss with a valid document traces the second, the search with %, and the third follows only if
// that search finds somebody. A short code such as 4321 is no valid document, so it stops after
// the first lookup with "CPF INVALIDO", although a stored document ends in those digits.
TEST_F(AvaliacaoCliente, CustomerLookup) {
    const QString A2 = QStringLiteral("2a Tentativa"), A3 = QStringLiteral("3a Tentativa");
    // Several rows differ in a single condition, so they are best read in pairs: FLG_ENVIA_CODIGO
    // 'S' against 'N' for the short code, and store 1 against store 2 for customer 3007 with the
    // store setting on. With the setting off, the same customer of store 2 is found from store 1.
    const std::vector<CasoBusca> casos = {
        {"CPF exato",
         {"INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC) VALUES (3001, 'MARIA', '52998224725')",
          "INSERT INTO TAB_LOJA_CLIENTE (COD_LOJA, COD_CLIENTE) VALUES (1, 3001)"},
         "52998224725",
         false,
         "0001",
         3001,
         "MARIA",
         {A3}},
        {"CNPJ exato",
         {"INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC) VALUES (3002, 'PADARIA', "
          "'98765432000198')",
          "INSERT INTO TAB_LOJA_CLIENTE (COD_LOJA, COD_CLIENTE) VALUES (1, 3002)"},
         "98765432000198",
         false,
         "0001",
         3002,
         "PADARIA",
         {A3}},
        {"CPF guardado com zeros a mais: achado pelo %",
         {"INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC) VALUES (3003, 'CARLOS', "
          "'00012345678909')",
          "INSERT INTO TAB_LOJA_CLIENTE (COD_LOJA, COD_CLIENTE) VALUES (1, 3003)"},
         "12345678909",
         false,
         "0001",
         3003,
         "CARLOS",
         {A2, A3}},
        {"pessoa autorizada",
         {"INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC) VALUES (3004, 'PEDRO', '71460238001')",
          "INSERT INTO TAB_CLIENTE_AUTORIZ (COD_CLIENTE, NUM_CGC_CPF) VALUES (3004, '86121749024')",
          "INSERT INTO TAB_LOJA_CLIENTE (COD_LOJA, COD_CLIENTE) VALUES (1, 3004)"},
         "86121749024",
         false,
         "0001",
         3004,
         "PEDRO",
         {A3}},
        {"codigo curto de cliente achado pelo codigo",
         {"INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC, FLG_ENVIA_CODIGO) "
          "VALUES (1234, 'JOAO CODIGO', '45317828791', 'S')",
          "INSERT INTO TAB_LOJA_CLIENTE (COD_LOJA, COD_CLIENTE) VALUES (1, 1234)"},
         "1234",
         false,
         "0001",
         1234,
         "JOAO CODIGO",
         {A3}},
        {"codigo de cliente que nao aceita ser achado pelo codigo",
         {"INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC, FLG_ENVIA_CODIGO) "
          "VALUES (1235, 'SEM CODIGO', '45317828791', 'N')",
          "INSERT INTO TAB_LOJA_CLIENTE (COD_LOJA, COD_CLIENTE) VALUES (1, 1235)"},
         "1235",
         false,
         "0001",
         0,
         "CPF INVALIDO",
         {}},
        {"codigo curto sem CPF/CNPJ valido: uma consulta so, sem %",
         {"INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC) VALUES (3005, 'TERMINA EM 4321', "
          "'52998224321')",
          "INSERT INTO TAB_LOJA_CLIENTE (COD_LOJA, COD_CLIENTE) VALUES (1, 3005)"},
         "4321",
         false,
         "0001",
         0,
         "CPF INVALIDO",
         {}},
        {"identificador em branco passa no teste e procura %0",
         {"INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC) VALUES (3006, 'TERMINA EM ZERO', "
          "'11122233300')",
          "INSERT INTO TAB_LOJA_CLIENTE (COD_LOJA, COD_CLIENTE) VALUES (1, 3006)"},
         QString(19, QLatin1Char(' ')),
         false,
         "0001",
         3006,
         "TERMINA EM ZERO",
         {A2, A3}},
        {"por loja: cliente so de outra loja nao e achado",
         {"INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC) VALUES (3007, 'JULIANA', "
          "'27182818205')",
          "INSERT INTO TAB_LOJA_CLIENTE (COD_LOJA, COD_CLIENTE) VALUES (2, 3007)"},
         "27182818205",
         true,
         "0001",
         0,
         "NAO CADASTRADO",
         {A2}},
        {"por loja: cliente da loja e achado",
         {"INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC) VALUES (3007, 'JULIANA', "
          "'27182818205')",
          "INSERT INTO TAB_LOJA_CLIENTE (COD_LOJA, COD_CLIENTE) VALUES (2, 3007)"},
         "27182818205",
         true,
         "0002",
         3007,
         "JULIANA",
         {A3}},
        {"sem por loja: cliente de outra loja e achado",
         {"INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC) VALUES (3007, 'JULIANA', "
          "'27182818205')",
          "INSERT INTO TAB_LOJA_CLIENTE (COD_LOJA, COD_CLIENTE) VALUES (2, 3007)"},
         "27182818205",
         false,
         "0001",
         3007,
         "JULIANA",
         {A3}},
        {"relacao inativa com a loja nao e achada",
         {"INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC) VALUES (3008, 'FERNANDA', "
          "'24681357928')",
          "INSERT INTO TAB_LOJA_CLIENTE (COD_LOJA, COD_CLIENTE, INATIVO) VALUES (1, 3008, 'S')"},
         "24681357928",
         false,
         "0001",
         0,
         "CLIENTE INATIVO NO MIX",
         {A2}},
    };
    // The cases share one database, so each starts by emptying the customer tables, loading its
    // own rows and setting the store option again. Nothing may depend on the order of the cases.
    for (const CasoBusca& c : casos) {
        SCOPED_TRACE(c.nome);
        // The rows that point to a customer are deleted before the customer. Emptying the tables
        // is needed because cases reuse keys: customer 3007 is inserted three times, and a
        // leftover row could also answer a search with %.
        executa(
            {"DELETE FROM TAB_CLIENTE_AUTORIZ", "DELETE FROM TAB_LOJA_CLIENTE", "DELETE FROM TAB_CLIENTE"});
        executa(c.dados);
        parametros.setPorLoja(c.porLoja);
        // A new record for each case. Without it, the code and name of an earlier customer could
        // still be there and hide a field that the assessment did not write.
        d = DadosConsultaCliente();
        avalia(c.identificador, QStringLiteral("01"), QStringLiteral("77"), c.loja);
        EXPECT_EQ(d.CodCli, c.CodCli);
        EXPECT_EQ(d.NomeCli, c.NomeCli);
        EXPECT_EQ(tentativas(), c.tentativas);
        // The line counts as assessed even when the customer is not found or the document is
        // invalid. Only an exception leaves this flag false, as the failure tests show.
        EXPECT_TRUE(d.FlgConfirmStatus);
        EXPECT_EQ(consultasAbertas(), QStringList());
    }
}

// The lookups send the store filter only while the setting is on, and the web-agreement lookups
// never send it.
TEST_F(AvaliacaoCliente, StoreFilterInTheLookup) {
    // No customer is inserted here: the test looks at the SQL text last prepared, not at a result.
    // Both calls send the same identifier and store, so the setting is the only difference between
    // them.
    parametros.setPorLoja(true);
    avalia(QStringLiteral("52998224725"), QStringLiteral("01"), QStringLiteral("77"), QStringLiteral("0002"));
    // Store "0002" reaches the SQL as the number 2, without its leading zeros. The line break in
    // the expected text closes the number, so a filter for store 20 or 21 would not match.
    EXPECT_TRUE(
        dm.QryConsCli.textoPreparado().contains(QLatin1String("AND tab_loja_cliente.cod_loja = 2\n")));
    parametros.setPorLoja(false);
    avalia(QStringLiteral("52998224725"), QStringLiteral("01"), QStringLiteral("77"), QStringLiteral("0002"));
    EXPECT_FALSE(dm.QryConsCli.textoPreparado().contains(QLatin1String("cod_loja")));
}

// After a web-agreement refresh the third lookup ignores the store: a customer of another store who
// matches the same identifier and accepts being found by code comes first (ORDER BY FLG_ENVIA_CODIGO
// DESC) and answers, with its stored web balance: the refresh went to the customer found first.
TEST_F(AvaliacaoCliente, PerStoreDoesNotApplyAfterTheWebUpdate) {
    // Both customers answer to the same identifier: 3101 of store 2 through its own document, 3102
    // of store 1 through an authorised person. Which one comes back therefore shows whether the
    // store filter was in force at that step.
    executa({
        "INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC, FLG_ENVIA_CODIGO, VAL_LIMITE_WEB, "
        "VAL_DEB_CONV_WEB, VAL_SALDO_CONV_WEB) VALUES (3101, 'OUTRA LOJA', '39053344705', 'S', 900.00, 0, "
        "123.45)",
        "INSERT INTO TAB_LOJA_CLIENTE (COD_LOJA, COD_CLIENTE) VALUES (2, 3101)",
        "INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC, VAL_LIMITE_WEB, VAL_DEB_CONV_WEB) "
        "VALUES (3102, 'DA LOJA', '11144477735', 100.00, 0)",
        "INSERT INTO TAB_CLIENTE_AUTORIZ (COD_CLIENTE, NUM_CGC_CPF) VALUES (3102, '39053344705')",
        "INSERT INTO TAB_LOJA_CLIENTE (COD_LOJA, COD_CLIENTE) VALUES (1, 3102)",
    });
    parametros.setPorLoja(true);

    avalia(QStringLiteral("39053344705"), QStringLiteral("01"), QStringLiteral("01"));
    EXPECT_EQ(d.CodCli, 3102) << "credit tender: the store filter holds";

    // Key 09 is the web tender. The first lookup still filters by store and finds 3102, the
    // refresh runs for 3102, and the lookup after it has no store filter and returns 3101.
    avalia(QStringLiteral("39053344705"), QStringLiteral("01"), QStringLiteral("09"));
    EXPECT_EQ(d.CodCli, 3101);
    EXPECT_EQ(d.NomeCli, QStringLiteral("OUTRA LOJA"));
    // The expected 123.45 is the balance stored in the row of 3101. Had the refresh run for that
    // customer, the balance would be 900.00 - 0 = 900.00, so this value shows that it did not.
    EXPECT_EQ(d.limite, centavos(12345));
    EXPECT_EQ(std::get<std::int64_t>(dm.QryAtualizaLimiteCestaWeb.parametro(QStringLiteral("PAR_COD_CLI"))),
              3102);
    // There is no second attempt because the first lookup already hit. The fourth is the lookup
    // repeated after the refresh.
    EXPECT_EQ(tentativas(), (QStringList{"3a Tentativa", "4a Tentativa"}));
    EXPECT_FALSE(dm.QryConsCli.textoPreparado().contains(QLatin1String("cod_loja")));
}

// An identifier beyond 32 bits is no customer code: an 11-digit CPF whose low 32 bits equal the
// code of a customer found by code (12884902910 = 3 * 2^32 + 1022) finds nobody, neither among the
// active nor among the inactive customers of the store.
TEST_F(AvaliacaoCliente, LongIdentifierDoesNotBecomeACustomerCode) {
    struct Caso {
        const char* nome;
        QString inativo;
    };
    // The two rounds guard two different queries. If the identifier were cut to 32 bits, the
    // active round would return customer 1022 from the main lookup, and the inactive round would
    // report the customer as inactive in the store instead of not registered.
    for (const Caso& c : {Caso{"ativo", "N"}, Caso{"inativo", "S"}}) {
        SCOPED_TRACE(c.nome);
        executa({"DELETE FROM TAB_LOJA_CLIENTE", "DELETE FROM TAB_CLIENTE"});
        // The customer accepts being found by code, so the lookup flag does not hide a wrong
        // match. Only the missing code parameter keeps this customer out of the answer.
        executa({"INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC, FLG_ENVIA_CODIGO, "
                 "VAL_LIMITE_CREDITO) VALUES (1022, 'OUTRO CLIENTE', '45317828791', 'S', 5000.00)",
                 "INSERT INTO TAB_LOJA_CLIENTE (COD_LOJA, COD_CLIENTE, INATIVO) VALUES (1, 1022, '" +
                     c.inativo + "')"});

        avalia(QStringLiteral("12884902910"));
        EXPECT_EQ(d.CodCli, 0);
        EXPECT_EQ(d.NomeCli, QStringLiteral("NAO CADASTRADO"));
        EXPECT_EQ(d.NumCGC, QStringLiteral("12884902910"));
        // The variant holds monostate when the parameter is null. In SQL a comparison with null is
        // never true, so the part of the lookup that compares customer codes can match no row.
        EXPECT_TRUE(std::holds_alternative<std::monostate>(
            dm.QryConsCli.parametro(QStringLiteral("INT_CGC_CPF_COD"))));
        EXPECT_TRUE(std::holds_alternative<std::monostate>(
            dm.qrVerificaCliInativo.parametro(QStringLiteral("INT_CGC_CPF_COD"))));
    }

    // A code that fits keeps its exact value and still finds the customer.
    executa({"UPDATE TAB_LOJA_CLIENTE SET INATIVO = 'N'"});
    // The loop ends with the inactive round, so the relation had to be made active again before
    // this call; otherwise customer 1022 would not be found by its code either.
    avalia(QStringLiteral("1022"));
    EXPECT_EQ(d.CodCli, 1022);
    EXPECT_EQ(std::get<std::int64_t>(dm.QryConsCli.parametro(QStringLiteral("INT_CGC_CPF_COD"))), 1022);
}

// ------------------------------------------------------------------------------------------------
// The customer found: record fields, account and status

TEST_F(AvaliacaoCliente, FieldsOfTheCustomerFound) {
    // Fills the columns that feed the record, with accented text included, so the test also covers
    // the character conversion between the database and the strings.
    executa({
        "INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC, COD_CONVENIO, NUM_FONE, DES_ENDERECO, "
        "NUM_ENDERECO, DES_BAIRRO, COD_CIDADE, DES_SIGLA, NUM_CEP, DTA_NASCIMENTO, DES_EMPRESA_TRAB, "
        "FLG_FIDELIDADE, COD_STATUS_PDV) VALUES (3201, 'RITA OLIVEIRA', '13579246828', 0, '19933332222', "
        "'RUA GENERAL OSÓRIO', '15', 'CAMBUÍ', 1, 'SP', '13024000', '1985-12-25', 'HOSPITAL', 'S', 5)",
        "INSERT INTO TAB_LOJA_CLIENTE (COD_LOJA, COD_CLIENTE) VALUES (1, 3201)",
    });
    // Two values are planted before the call to tell "left alone" from "written": the message must
    // survive, while the tender type 4 must be replaced by 0, because key 77 is not configured for
    // the store.
    d.MensagStatus = QStringLiteral("MENSAGEM ANTERIOR");
    d.TipoEntid = 4;
    avalia(QStringLiteral("13579246828"));

    EXPECT_EQ(d.CodCli, 3201);
    EXPECT_EQ(d.CodConv, 0);
    EXPECT_EQ(d.CNPJCPFCli, QStringLiteral("13579246828"));
    EXPECT_EQ(d.NumCGC, QStringLiteral("13579246828"));
    EXPECT_EQ(d.NomeCli, QStringLiteral("RITA OLIVEIRA"));
    EXPECT_EQ(d.EmpresaTrab, QStringLiteral("HOSPITAL"));
    EXPECT_EQ(d.Cidade, QStringLiteral("SÃO PAULO"));
    EXPECT_EQ(d.SiglaUF, QStringLiteral("SP"));
    EXPECT_EQ(d.Cep, QStringLiteral("13024000"));
    EXPECT_EQ(d.NumFone, QStringLiteral("19933332222"));
    // The address is the street joined to the number with a "N°." mark, while DesNumero still
    // carries the number alone. A change to one of them must not alter the other.
    EXPECT_EQ(d.DesEndereco, QStringLiteral("RUA GENERAL OSÓRIO N\u00B0.15"));
    EXPECT_EQ(d.DesNumero, QStringLiteral("15"));
    EXPECT_EQ(d.DesBairro, QStringLiteral("CAMBUÍ"));
    EXPECT_EQ(d.DtaNascimento.date(), QDate(1985, 12, 25));
    EXPECT_TRUE(d.FlgClienteFidelidade);
    EXPECT_EQ(d.CodStatusPDV, QStringLiteral("5"));
    EXPECT_EQ(d.DesStatusPDV, QStringLiteral("CONSULTAR GERÊNCIA"));
    // StatusPDV is not simply the status code with a leading zero. Status 5 gives "05" here, but
    // status 2 gives "00" in the account test below, so the value has to come from the status
    // data.
    EXPECT_EQ(d.StatusPDV, QStringLiteral("05"));
    EXPECT_EQ(d.TipoStatus, 1);
    EXPECT_EQ(d.TipoEntid, 0) << "tender not configured for the store";
    EXPECT_EQ(d.MensagStatus, QStringLiteral("MENSAGEM ANTERIOR")) << "a customer found leaves the message";
    EXPECT_EQ(d.seq, QStringLiteral("000123"));
    EXPECT_EQ(d.CLoja, 1);
}

// One row of the account table. The record code and the tender key are the inputs; the four
// amounts, the status and the two types are what the record must hold afterwards.
struct CasoConta {
    const char* nome;
    QString codigo; // record code, columns 10-11
    QString tecla;  // tender key
    Currency limite, saldodisp, debito, credito;
    QString StatusPDV;
    std::int16_t TipoStatus;
    std::int16_t TipoEntid;
};

// One customer with three accounts: credit 1000,00 - 250,37 (credit value 12,34), agreement 800,00 -
// 120,51 (10,00), web 600,00 - 150,25 whose stored balance is stale until the refresh; status 2
// (LIBERADO) for credit, 7 (CONVÊNIO SUSPENSO) for the agreement.
TEST_F(AvaliacaoCliente, AccountByRecordAndByEntity) {
    executa({
        "INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC, COD_CONVENIO, VAL_LIMITE_CREDITO, "
        "VAL_DEBITO, VAL_CREDITO, VAL_LIMITE_CONV, VAL_DEB_CONV, VAL_CRED_CONV, VAL_LIMITE_WEB, "
        "VAL_DEB_CONV_WEB, VAL_SALDO_CONV_WEB, COD_STATUS_PDV, COD_STATUS_PDV_CONV) VALUES (3301, "
        "'JOSE PEREIRA', '11144477735', 900, 1000.00, 250.37, 12.34, 800.00, 120.51, 10.00, 600.00, 150.25, "
        "0, 2, 7)",
        "INSERT INTO TAB_LOJA_CLIENTE (COD_LOJA, COD_CLIENTE) VALUES (1, 3301)",
    });
    // Expected amounts in cents. Available credit is 1000.00 - 250.37 = 749.63 and available
    // agreement is 800.00 - 120.51 = 679.49. The credit values 12.34 and 10.00 are reported in
    // their own field and do not enter the balance.
    const Currency L = centavos(100000), S = centavos(74963), D = centavos(25037), C = centavos(1234);
    const Currency LC = centavos(80000), SC = centavos(67949), DC = centavos(12051), CC = centavos(1000);
    // The web balance is 600.00 - 150.25 = 449.75. It appears as both limit and available balance,
    // so the 600.00 itself is never reported. Z is zero, expected for debit and credit with the
    // web tender.
    const Currency W = centavos(44975), Z;
    // Two choices are made separately. A configured tender decides the amounts, and without one
    // the record code does. The status follows the agreement for record 03 or for tenders 3 and 4,
    // and otherwise the credit account. Hence record 03 with a credit tender mixes a credit
    // balance with status "07", and record 01 with the web tender mixes a web balance with status
    // "00".
    const CasoConta casos[] = {
        {"01, tender not configured: credit", "01", "77", L, S, D, C, "00", 0, 0},
        {"02 is handled as 01", "02", "77", L, S, D, C, "00", 0, 0},
        {"03, tender not configured: agreement", "03", "77", LC, SC, DC, CC, "07", 2, 0},
        {"03 with a credit tender: credit balance, agreement status", "03", "01", L, S, D, C, "07", 2, 1},
        {"03 with another credit type", "03", "05", L, S, D, C, "07", 2, 5},
        {"01 with an agreement tender (3)", "01", "03", LC, SC, DC, CC, "07", 2, 3},
        {"01 with a payroll agreement tender (4)", "01", "04", LC, SC, DC, CC, "07", 2, 4},
        {"01 with the web tender: web balance, credit status", "01", "09", W, W, Z, Z, "00", 0, 9},
        {"03 with the web tender: web balance, agreement status", "03", "09", W, W, Z, Z, "07", 2, 9},
    };
    for (const CasoConta& c : casos) {
        SCOPED_TRACE(c.nome);
        // The record is renewed so that amounts from the previous account cannot pass for this
        // one; several neighbouring cases expect equal values.
        d = DadosConsultaCliente();
        avalia(QStringLiteral("11144477735"), c.codigo, c.tecla);
        EXPECT_EQ(d.CodCli, 3301);
        EXPECT_EQ(d.NomeCli, QStringLiteral("JOSE PEREIRA"));
        EXPECT_EQ(d.limite, c.limite);
        EXPECT_EQ(d.saldodisp, c.saldodisp);
        EXPECT_EQ(d.debito, c.debito);
        EXPECT_EQ(d.credito, c.credito);
        EXPECT_EQ(d.StatusPDV, c.StatusPDV);
        EXPECT_EQ(d.TipoStatus, c.TipoStatus);
        EXPECT_EQ(d.TipoEntid, c.TipoEntid);
        EXPECT_TRUE(d.MensagStatus.isEmpty());
        EXPECT_EQ(consultasAbertas(), QStringList());
    }
}

// The refresh runs the Firebird form of the procedure call and commits: the stored balance is
// brought up to date before the customer is read again.
TEST_F(AvaliacaoCliente, WebAgreementUpdate) {
    // The stored balance starts at 0, so the 449.75 expected below can only come from the refresh:
    // 600.00 - 150.25.
    executa({
        "INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC, VAL_LIMITE_WEB, VAL_DEB_CONV_WEB, "
        "VAL_SALDO_CONV_WEB) VALUES (3401, 'ANA SOUZA', '39053344705', 600.00, 150.25, 0)",
        "INSERT INTO TAB_LOJA_CLIENTE (COD_LOJA, COD_CLIENTE) VALUES (1, 3401)",
    });
    avalia(QStringLiteral("39053344705"), QStringLiteral("01"), QStringLiteral("09"));
    // The comparison is exact, down to the blank at the end of the text. The other form of this
    // call, a begin and end block, is checked in the database failure test.
    EXPECT_EQ(dm.QryAtualizaLimiteCestaWeb.texto(),
              QStringLiteral("EXECUTE PROCEDURE STP_ATUAL_CONVWEB(:PAR_COD_CLI) "));
    EXPECT_EQ(std::get<std::int64_t>(dm.QryAtualizaLimiteCestaWeb.parametro(QStringLiteral("PAR_COD_CLI"))),
              3401);
    EXPECT_EQ(d.limite, centavos(44975));
    EXPECT_EQ(d.saldodisp, centavos(44975));

    // Reads the column again with a separate statement. This shows that the customer row itself
    // was changed, and not only the values copied into the record.
    db::Consulta saldo(dm.FCnxGestao);
    saldo.setTexto(QStringLiteral("SELECT VAL_SALDO_CONV_WEB FROM TAB_CLIENTE WHERE COD_CLIENTE = 3401"));
    saldo.abre();
    EXPECT_EQ(saldo.campoMoeda(QStringLiteral("VAL_SALDO_CONV_WEB")), centavos(44975));
}

// A customer without agreement who pays with an agreement tender of type 3 is named "CLIENTE NAO
// CONVENIADO" and gets the agreement account (empty here) and its status (none: emptied).
TEST_F(AvaliacaoCliente, TypeThreeWithoutAnAgreement) {
    // The customer has a credit limit of 500.00, a debit of 20.00 and credit status 2, and no
    // agreement. The zero amounts and the empty status expected below thus show that type 3 did
    // not fall back on the credit account.
    executa({
        "INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC, COD_CONVENIO, VAL_LIMITE_CREDITO, "
        "VAL_DEBITO, COD_STATUS_PDV) VALUES (3501, 'SEM CONVENIO', '52998224725', 0, 500.00, 20.00, 2)",
        "INSERT INTO TAB_LOJA_CLIENTE (COD_LOJA, COD_CLIENTE) VALUES (1, 3501)",
    });
    avalia(QStringLiteral("52998224725"), QStringLiteral("01"), QStringLiteral("03"));
    EXPECT_EQ(d.NomeCli, QStringLiteral("CLIENTE NAO CONVENIADO"));
    EXPECT_EQ(d.MensagStatus, QStringLiteral("CLIENTE NAO CONVENIADO"));
    EXPECT_EQ(d.CodStatusPDV, QString());
    EXPECT_EQ(d.StatusPDV, QString());
    EXPECT_EQ(d.DesStatusPDV, QString());
    EXPECT_EQ(d.TipoStatus, 0);
    EXPECT_EQ(d.limite, Currency());
    EXPECT_EQ(d.saldodisp, Currency());
    EXPECT_EQ(d.TipoEntid, 3);

    // Type 4 names nobody "NAO CONVENIADO".
    d = DadosConsultaCliente();
    // The new record matters here: the previous call left its text in MensagStatus, and a customer
    // found with type 4 would not clear it.
    avalia(QStringLiteral("52998224725"), QStringLiteral("01"), QStringLiteral("04"));
    EXPECT_EQ(d.NomeCli, QStringLiteral("SEM CONVENIO"));
    EXPECT_TRUE(d.MensagStatus.isEmpty());
}

// One row of the description table: the setting, the agreement written to the customer and the
// record and tender sent, with the address line expected in return.
struct CasoDescricao {
    const char* nome;
    bool EnvDescConv;
    std::int32_t convenio;
    QString codigo;
    QString tecla;
    QString DesEndereco;
};

// The agreement text goes in front of the address only when four conditions hold together: the
// setting is on, the tender is of type 3, 4 or 9, the customer has an agreement, and that
// agreement's code belongs to a registered customer. Each row that expects the plain address
// breaks just one of them.
TEST_F(AvaliacaoCliente, AgreementDescription) {
    executa({
        "INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC, FLG_EMPRESA) "
        "VALUES (900, 'PREFEITURA MUNICIPAL', '10020030000113', 'S')",
        "INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC, DES_ENDERECO, NUM_ENDERECO) "
        "VALUES (3601, 'JOSE PEREIRA', '11144477735', 'RUA XV DE NOVEMBRO', '45')",
        "INSERT INTO TAB_LOJA_CLIENTE (COD_LOJA, COD_CLIENTE) VALUES (1, 3601)",
    });
    const QString endereco = QStringLiteral("RUA XV DE NOVEMBRO N°.45");
    // The prefix is made of the agreement code and the name of the customer row with that code,
    // here 900. The usual address with its number follows unchanged.
    const QString descricao = QStringLiteral("CONVÊNIO: 900-PREFEITURA MUNICIPAL RUA XV DE NOVEMBRO N°.45");
    const CasoDescricao casos[] = {
        {"agreement tender", true, 900, "01", "03", descricao},
        {"payroll agreement tender", true, 900, "01", "04", descricao},
        {"web tender", true, 900, "01", "09", descricao},
        {"credit tender", true, 900, "01", "01", endereco},
        {"tender not configured, record 03", true, 900, "03", "77", endereco},
        {"setting off", false, 900, "01", "03", endereco},
        {"no agreement", true, 0, "01", "04", endereco},
        {"agreement that names nobody", true, 950, "01", "03", endereco},
    };
    for (const CasoDescricao& c : casos) {
        SCOPED_TRACE(c.nome);
        // Only the agreement column changes between cases. Value 0 stands for no agreement, and
        // 950 is a code without a customer row, which must give the plain address and not an
        // error.
        executa({QStringLiteral("UPDATE TAB_CLIENTE SET COD_CONVENIO = %1 WHERE COD_CLIENTE = 3601")
                     .arg(c.convenio)});
        parametros.setEnvDescConv(c.EnvDescConv);
        d = DadosConsultaCliente();
        avalia(QStringLiteral("11144477735"), c.codigo, c.tecla);
        EXPECT_EQ(d.DesEndereco, c.DesEndereco);
        EXPECT_EQ(d.DesNumero, QStringLiteral("45"));
        EXPECT_EQ(consultasAbertas(), QStringList());
    }
}

// ------------------------------------------------------------------------------------------------
// The customer not found

struct CasoNaoEncontrado {
    // One row of the not-found table: the identifier and the configured default status, then the
    // value expected in each field, including those that must keep their earlier content.
    const char* nome;
    QString identificador;
    int CodStPdv;
    QString CNPJCPFCli, NomeCli, MensagStatus, DesStatusPDV, StatusPDV;
    std::int16_t TipoStatus;
    Currency saldodisp, limite;
    std::int32_t CodCli;
    QString NumCGC;
};

// Covers the outcomes of a failed lookup: not registered, inactive in the store, invalid document
// and blacklisted. Each writes a different set of fields, so the record is filled with marker
// values first, and a marker that survives shows a field the path did not touch.
TEST_F(AvaliacaoCliente, CustomerNotFound) {
    executa({
        "INSERT INTO TAB_LISTA_NEGRA (NUM_CPF_CGC, DES_LISTA_NEGRA, COD_STATUS_PDV) "
        "VALUES ('98765432100', 'FRAUDE COM CARTÃO', 6)",
        "INSERT INTO TAB_LISTA_NEGRA (NUM_CPF_CGC, DES_LISTA_NEGRA, COD_STATUS_PDV) "
        "VALUES ('01234567890', 'CHEQUES DEVOLVIDOS', 3)",
        "INSERT INTO TAB_LISTA_NEGRA (NUM_CPF_CGC, DES_LISTA_NEGRA, COD_STATUS_PDV) "
        "VALUES ('11222333000181', 'EMPRESA EM RECUPERAÇÃO', 6)",
        "INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC) VALUES (3701, 'FERNANDA', "
        "'24681357928')",
        "INSERT INTO TAB_LOJA_CLIENTE (COD_LOJA, COD_CLIENTE, INATIVO) VALUES (1, 3701, 'S')",
    });
    // What an earlier line left in the record.
    const QString msg = "MSG ANTERIOR", des = "DES ANTERIOR", st = "ST ANTERIOR", num = "NUM ANTERIOR";
    // The markers 77.77 and 88.88 differ from zero and from the 300.00 that comes with default
    // status 1, so a kept amount cannot be mistaken for a written one.
    const Currency saldo = centavos(7777), limite = centavos(8888), Z, padrao = Currency::fromUnits(300);
    // With default status 99, which has no row, the description, status and balance keep their
    // markers, while the limit is still zeroed and the type is still 33. A blacklisted document
    // zeroes only the balance and leaves limit, customer code, NumCGC and message alone. An
    // invalid 14-digit document is also reported as "CPF INVALIDO".
    const CasoNaoEncontrado casos[] = {
        {"not registered, default status", "22233344405", 1, "22233344405", "NAO CADASTRADO",
         "NAO CADASTRADO", "CLIENTE NAO CADASTRADO", "33", 33, padrao, Z, 0, "22233344405"},
        {"not registered, no default status: kept", "22233344405", 99, "22233344405", "NAO CADASTRADO",
         "NAO CADASTRADO", des, st, 33, saldo, Z, 0, "22233344405"},
        {"not registered CNPJ", "77889900000166", 1, "77889900000166", "NAO CADASTRADO", "NAO CADASTRADO",
         "CLIENTE NAO CADASTRADO", "33", 33, padrao, Z, 0, "77889900000166"},
        {"leading zeros: NumCGC without them", "00000000191", 1, "00000000191", "NAO CADASTRADO",
         "NAO CADASTRADO", "CLIENTE NAO CADASTRADO", "33", 33, padrao, Z, 0, "191"},
        {"inactive in the store", "24681357928", 1, "24681357928", "CLIENTE INATIVO NO MIX",
         "CLIENTE INATIVO NO MIX", "CLIENTE NAO CADASTRADO", "33", 33, padrao, Z, 0, "24681357928"},
        {"invalid CPF", "12345678901", 1, "12345678901", "CPF INVALIDO", "CPF INVALIDO", "99", "99", 2, Z, Z,
         0, "12345678901"},
        {"invalid CNPJ (14 digits)", "11222333000182", 1, "11222333000182", "CPF INVALIDO", "CPF INVALIDO",
         "99", "99", 2, Z, Z, 0, "11222333000182"},
        {"blacklisted, exact", "98765432100", 1, "98765432100", "FRAUDE COM CARTÃO", msg, "LISTA NEGRA", "06",
         2, Z, limite, 555, num},
        {"blacklisted, found with %", "01234567890", 1, "01234567890", "CHEQUES DEVOLVIDOS", msg, "BLOQUEADO",
         "03", 2, Z, limite, 555, num},
        {"blacklisted CNPJ", "11222333000181", 1, "11222333000181", "EMPRESA EM RECUPERAÇÃO", msg,
         "LISTA NEGRA", "06", 2, Z, limite, 555, num},
    };
    for (const CasoNaoEncontrado& c : casos) {
        SCOPED_TRACE(c.nome);
        dm.Parametros.CodStPdv = c.CodStPdv;
        d = DadosConsultaCliente();
        d.MensagStatus = msg;
        d.DesStatusPDV = des;
        d.StatusPDV = st;
        d.saldodisp = saldo;
        d.limite = limite;
        d.CodCli = 555;
        d.NumCGC = num;
        d.CodRetorno = 9;
        d.TipoStatus = 5;
        avalia(c.identificador);
        EXPECT_EQ(d.CNPJCPFCli, c.CNPJCPFCli);
        EXPECT_EQ(d.NomeCli, c.NomeCli);
        EXPECT_EQ(d.MensagStatus, c.MensagStatus);
        EXPECT_EQ(d.DesStatusPDV, c.DesStatusPDV);
        EXPECT_EQ(d.StatusPDV, c.StatusPDV);
        EXPECT_EQ(d.TipoStatus, c.TipoStatus);
        EXPECT_EQ(d.saldodisp, c.saldodisp);
        EXPECT_EQ(d.limite, c.limite);
        EXPECT_EQ(d.CodCli, c.CodCli);
        EXPECT_EQ(d.NumCGC, c.NumCGC);
        // Tells the blacklist rows apart without another column. On the other paths name and
        // message get the same text, so CodRetorno must keep the planted 9; a blacklisted document
        // takes its name from the list while the message stays "MSG ANTERIOR", and there 0 is
        // expected.
        EXPECT_EQ(d.CodRetorno, c.NomeCli == c.MensagStatus ? 9 : 0) << "only the blacklist sets CodRetorno";
        EXPECT_TRUE(d.FlgConfirmStatus);
        EXPECT_EQ(consultasAbertas(), QStringList());
    }
}

// Fields a path does not set keep what the previous line left: a customer not found after one who
// was found still carries the first one's address, telephone, city and tender type.
TEST_F(AvaliacaoCliente, FieldsThePathDoesNotTouchStay) {
    executa({
        "INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC, NUM_FONE, DES_ENDERECO, NUM_ENDERECO, "
        "DES_BAIRRO, COD_CIDADE, DES_SIGLA, NUM_CEP, DTA_NASCIMENTO, DES_EMPRESA_TRAB, COD_CONVENIO) "
        "VALUES (3801, 'MARIA', '52998224725', '11987654321', 'RUA DAS FLORES', '120', 'JARDIM', 1, 'SP', "
        "'01415000', '1980-03-15', 'HOSPITAL', 900)",
        "INSERT INTO TAB_LOJA_CLIENTE (COD_LOJA, COD_CLIENTE) VALUES (1, 3801)",
    });
    avalia(QStringLiteral("52998224725"), QStringLiteral("01"), QStringLiteral("01"));
    // Stops the test if the first customer was not found, since the checks below would then
    // compare against values that were never loaded.
    ASSERT_EQ(d.CodCli, 3801);

    // The record is deliberately not renewed before this second line: the leftovers of the first
    // one are what the test examines.
    avalia(QStringLiteral("22233344405"), QStringLiteral("01"), QStringLiteral("01"));
    EXPECT_EQ(d.NomeCli, QStringLiteral("NAO CADASTRADO"));
    EXPECT_EQ(d.CodCli, 0);
    // The customer code goes back to 0 but the agreement code does not, so after a line without a
    // customer CodConv still belongs to the previous one. Code that reads it must check CodCli
    // first.
    EXPECT_EQ(d.CodConv, 900);
    EXPECT_EQ(d.NumFone, QStringLiteral("11987654321"));
    EXPECT_EQ(d.DesEndereco, QStringLiteral("RUA DAS FLORES N°.120"));
    EXPECT_EQ(d.DesNumero, QStringLiteral("120"));
    EXPECT_EQ(d.DesBairro, QStringLiteral("JARDIM"));
    EXPECT_EQ(d.Cidade, QStringLiteral("SÃO PAULO"));
    EXPECT_EQ(d.SiglaUF, QStringLiteral("SP"));
    EXPECT_EQ(d.Cep, QStringLiteral("01415000"));
    EXPECT_EQ(d.EmpresaTrab, QStringLiteral("HOSPITAL"));
    EXPECT_EQ(d.DtaNascimento.date(), QDate(1980, 3, 15));
    EXPECT_EQ(d.TipoEntid, 1);
}

// ------------------------------------------------------------------------------------------------
// Trace

struct CasoRastro {
    // One row of the trace table: the identifier and tender sent and the complete list of lines
    // expected.
    const char* nome;
    QString identificador;
    QString tecla;
    QStringList rastro;
};

TEST_F(AvaliacaoCliente, TraceLinesInOrder) {
    executa({
        "INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC, COD_CONVENIO) "
        "VALUES (3901, 'MARIA', '52998224725', 900)",
        "INSERT INTO TAB_LOJA_CLIENTE (COD_LOJA, COD_CLIENTE) VALUES (1, 3901)",
        "INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC) VALUES (3902, 'CARLOS', "
        "'00012345678909')",
        "INSERT INTO TAB_LOJA_CLIENTE (COD_LOJA, COD_CLIENTE) VALUES (1, 3902)",
    });
    // The lines starting with "1 -" show the result of the first lookup, with 0 when it found
    // nothing. The web tender with a document found only by % goes through the whole chain:
    // second, third, fourth and then fifth attempt, because the lookup after the refresh has to
    // repeat the search with %.
    const CasoRastro casos[] = {
        {"found at once",
         "52998224725",
         "01",
         {"CNPJCPFCli - 52998224725", "CLoja - 1", "1 - COD_CLIENTE - 3901", "1 - CodConv     - 900",
          "3a Tentativa", "CodCli - 3901", "CodConv - 900"}},
        {"not found",
         "22233344405",
         "01",
         {"CNPJCPFCli - 22233344405", "CLoja - 1", "1 - COD_CLIENTE - 0", "1 - CodConv     - 0",
          "2a Tentativa"}},
        {"web tender, found with %",
         "12345678909",
         "09",
         {"CNPJCPFCli - 12345678909", "CLoja - 1", "1 - COD_CLIENTE - 0", "1 - CodConv     - 0",
          "2a Tentativa", "3a Tentativa", "4a Tentativa", "5 tentativa", "CodCli - 3902", "CodConv - 0"}},
    };
    for (const CasoRastro& c : casos) {
        SCOPED_TRACE(c.nome);
        // The record is not renewed between cases. After the first case it still holds agreement
        // 900, yet the second expects "CodConv     - 0", so the traced value must come from the
        // lookup and not from the record.
        avalia(c.identificador, QStringLiteral("01"), c.tecla);
        // Compares the whole list, so an extra, missing or moved line fails the test, and so does
        // a change in the spacing of a line.
        EXPECT_EQ(monitor.rastro, c.rastro);
    }
}

// ------------------------------------------------------------------------------------------------
// Bad-cheque registry

class RegistroChequesTeste : public IRegistroCheques {
public:
    std::int64_t NumRegistrosCCF(const QString& CGC_CPF_CCF_11, const QString& CGC_CPF_CCF_14) override {
        chamadas.append(CGC_CPF_CCF_11 + u'|' + CGC_CPF_CCF_14);
        if (falha) {
            // Throws the same exception type as a database failure, so the caller sees one kind of
            // error for both sources.
            throw EBancoDados(QStringLiteral("registro inacessível"));
        }
        return registros;
    }
    std::int64_t registros = 0;
    bool falha = false;
    // Calls received, in order. An empty list proves that the registry was not consulted at all.
    QStringList chamadas;
};

// One row of the cheque table. The setting and the link are separate inputs because both are
// needed before the registry is consulted.
struct CasoCheque {
    const char* nome;
    int integracao;
    bool ligado;
    std::int64_t registros;
    QString identificador;
    QStringList chamadas;
    QString StatusPDVChSat, CNPJCPFCli, CNPJCPFCliChSat, seqChSat;
};

// Any count above zero gives "88" and copies identifier and sequence into the registry fields;
// zero gives "0" and leaves those two alone. With the integration off or no registry linked,
// nothing is asked and the three fields keep their earlier content.
TEST_F(AvaliacaoCliente, ChequeRegistry) {
    executa({
        "INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC) VALUES (4001, 'MARIA', '52998224725')",
        "INSERT INTO TAB_LOJA_CLIENTE (COD_LOJA, COD_CLIENTE) VALUES (1, 4001)",
        "INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC) VALUES (4002, 'CARLOS', "
        "'00012345678909')",
        "INSERT INTO TAB_LOJA_CLIENTE (COD_LOJA, COD_CLIENTE) VALUES (1, 4002)",
    });
    const QString antes = QStringLiteral("ANTES");
    // The registry receives the identifier with 11 and with 14 digits: 12345678909 goes out as
    // "12345678909|00012345678909". In that case the record then shows the 14-character form,
    // because that is how the customer's document is stored. The query also runs for a customer
    // who is not registered.
    const CasoCheque casos[] = {
        {"found in the registry",
         1,
         true,
         2,
         "52998224725",
         {"52998224725|00052998224725"},
         "88",
         "52998224725",
         "52998224725",
         "000123"},
        {"registered identifier of 14 characters",
         1,
         true,
         1,
         "12345678909",
         {"12345678909|00012345678909"},
         "88",
         "00012345678909",
         "00012345678909",
         "000123"},
        {"customer not registered",
         1,
         true,
         1,
         "00000000191",
         {"00000000191|00000000000191"},
         "88",
         "00000000191",
         "00000000191",
         "000123"},
        {"not in the registry",
         1,
         true,
         0,
         "52998224725",
         {"52998224725|00052998224725"},
         "0",
         "52998224725",
         antes,
         antes},
        {"integration off", 0, true, 1, "52998224725", {}, antes, "52998224725", antes, antes},
        {"integration on, no registry linked",
         1,
         false,
         1,
         "52998224725",
         {},
         antes,
         "52998224725",
         antes,
         antes},
    };
    for (const CasoCheque& c : casos) {
        SCOPED_TRACE(c.nome);
        RegistroChequesTeste registro;
        registro.registros = c.registros;
        // The assessor receives a plain pointer to a registry that lives for one round of the
        // loop, so it has to be set again in each round before avalia is called.
        avaliacao.setRegistroCheques(c.ligado ? &registro : nullptr);
        parametros.setIntegracaoCheques(c.integracao);
        d = DadosConsultaCliente();
        // The marker text distinguishes a field that was not written from one written as "0" or
        // empty.
        d.StatusPDVChSat = d.CNPJCPFCliChSat = d.seqChSat = antes;
        avalia(c.identificador);
        EXPECT_EQ(registro.chamadas, c.chamadas);
        EXPECT_EQ(d.StatusPDVChSat, c.StatusPDVChSat);
        EXPECT_EQ(d.CNPJCPFCli, c.CNPJCPFCli);
        EXPECT_EQ(d.CNPJCPFCliChSat, c.CNPJCPFCliChSat);
        EXPECT_EQ(d.seqChSat, c.seqChSat);
        EXPECT_TRUE(d.FlgConfirmStatus);
    }
    // The last registry of the loop is already gone here while the assessor still exists, so the
    // link is removed before anything else can use it.
    avaliacao.setRegistroCheques(nullptr);
}

// ------------------------------------------------------------------------------------------------
// Failures

struct CasoFalha {
    // One failure scenario: the statements that damage the database, the database type setting,
    // and the line that leads the assessment to the damaged step.
    const char* nome;
    QStringList preparo;
    quint16 BD_RTG;
    QString identificador;
    QString tecla;
};

// Whatever step fails, the failure passes on, the line is not marked assessed and no statement of
// the assessment stays open (the ones open when the failure struck included).
TEST_F(AvaliacaoCliente, DatabaseFailureClosesEveryStatement) {
    const QStringList cliente = {
        "INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC, COD_CONVENIO, COD_STATUS_PDV) "
        "VALUES (4101, 'MARIA', '52998224725', 0, 2)",
        "INSERT INTO TAB_LOJA_CLIENTE (COD_LOJA, COD_CLIENTE) VALUES (1, 4101)",
    };
    // Each identifier and tender is chosen to reach the broken step. An unregistered document gets
    // as far as the blacklist, tender 09 reaches the refresh procedure, and the customer's status
    // code 2 makes the assessment read the status table.
    const CasoFalha casos[] = {
        {"blacklist table missing (customer lookup open)",
         {"DROP TABLE TAB_LISTA_NEGRA"},
         0,
         "22233344405",
         "01"},
        {"procedure missing (lookup and entity open)",
         {"DROP PROCEDURE STP_ATUAL_CONVWEB"},
         0,
         "52998224725",
         "09"},
        {"Oracle call on Firebird (lookup and entity open)", {}, 3, "52998224725", "09"},
        {"status table without a column read (lookup open)",
         {"ALTER TABLE TAB_CLIENTE_STATUS_PDV DROP STATUS_PDV"},
         0,
         "52998224725",
         "01"},
    };
    for (const CasoFalha& c : casos) {
        SCOPED_TRACE(c.nome);
        // A database of its own for each case: the cases break it.
        dm.FCnxGestao.fecha();
        // Called by hand to set up the database again after the connection was closed above; the
        // order matters, and the customer and the damage are applied to the new database
        // afterwards.
        SetUp();
        executa(cliente);
        executa(c.preparo);
        // Set in each round, so that the value 3 of the Oracle case does not carry over into the
        // one after it.
        dm.Parametros.BD_RTG = c.BD_RTG;
        // A new record, because the flag checked below must start out false; one left true by an
        // earlier assessment would fail the check for the wrong reason.
        d = DadosConsultaCliente();
        EXPECT_THROW(avalia(c.identificador, QStringLiteral("01"), c.tecla), EBancoDados);
        EXPECT_FALSE(d.FlgConfirmStatus);
        EXPECT_EQ(consultasAbertas(), QStringList());
    }
    // The text left over from the third case. The fourth pays with a credit tender and does not
    // reach the refresh, so the statement still holds the block form used when the database type
    // is 3. Adding a web case after it would change what is found here.
    EXPECT_EQ(dm.QryAtualizaLimiteCestaWeb.texto(),
              QStringLiteral("begin STP_ATUAL_CONVWEB(:PAR_COD_CLI); end;"));
}

// A failure of the registry comes after the database lookups were closed.
TEST_F(AvaliacaoCliente, ChequeRegistryFailure) {
    executa({
        "INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC) VALUES (4201, 'MARIA', '52998224725')",
        "INSERT INTO TAB_LOJA_CLIENTE (COD_LOJA, COD_CLIENTE) VALUES (1, 4201)",
    });
    RegistroChequesTeste registro;
    registro.falha = true;
    avaliacao.setRegistroCheques(&registro);
    parametros.setIntegracaoCheques(1);
    EXPECT_THROW(avalia(QStringLiteral("52998224725")), EBancoDados);
    // The customer was already written to the record when the registry failed, so a failed line
    // can leave the record partly filled. FlgConfirmStatus is what tells a finished assessment
    // from this state.
    EXPECT_EQ(d.CodCli, 4201);
    EXPECT_FALSE(d.FlgConfirmStatus);
    EXPECT_EQ(consultasAbertas(), QStringList());
    // EXPECT_THROW does not end the test, so this line runs even if the check fails, and the
    // assessor lets go of the local registry before it is destroyed.
    avaliacao.setRegistroCheques(nullptr);
}

} // namespace
