// The statements of the data module on an embedded Firebird database built from db/firebird
// (schema and demo data), and the module's in-memory error list and store-list text.

#include "data/DM.h"
#include "data/DescricaoLoja.h"
#include "support/BaseGestaoTeste.h"
#include "support/ImpressaoQt.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <gtest/gtest.h>

namespace {

// The time parts default to zero, so momento(2026, 1, 15) is midnight at the start of that day.
// The period and log tests use this for their bounds.
DateTime momento(int ano, int mes, int dia, int hora = 0, int minuto = 0, int segundo = 0) {
    return DateTime::fromQDateTime(QDateTime(QDate(ano, mes, dia), QTime(hora, minuto, segundo)));
}

// Runs the module's statements against the demo data. SetUp connects a module to the fixture's own
// database, and the helpers bind parameters, open a statement and collect its rows. Rows a test
// writes go into its own database, so tests do not depend on each other's order.
class DataConsultas : public ::testing::Test {
protected:
    void SetUp() override { dm = base.conectaDM(); }
    // The module is dropped before the fixture's members are destroyed, so its connection ends
    // while the database still exists.
    void TearDown() override { dm.reset(); }

    // Opens a customer lookup; the store filter only where the statement has the macro.
    void abreClientes(db::Consulta& q, const QString& padrao, std::int64_t codigo,
                      const QString& loja = QString()) {
        // Closed before anything is set, because the parameters and the macro, which changes the
        // statement's text, are meant for the next opening.
        q.fecha();
        // The same pattern goes to both parameters: a document may belong to the customer or to a
        // person authorised to buy for one. The numeric code serves the match by customer code.
        q.setParametro(QStringLiteral("STR_CGC_CPF_COD"), padrao);
        q.setParametro(QStringLiteral("STR_CGC_CPF_COD_AUT"), padrao);
        q.setParametro(QStringLiteral("INT_CGC_CPF_COD"), codigo);
        // Told apart by address, since both lookups share this helper. An empty loja still sets
        // the macro, to nothing, which removes the filter of an earlier call; "2" gives " AND
        // tab_loja_cliente.cod_loja = 2".
        if (&q == &dm->QryConsCli) {
            q.setMacro(QStringLiteral("MACROLOJA"),
                       loja.isEmpty() ? QString()
                                      : QStringLiteral(" AND tab_loja_cliente.cod_loja = ") + loja);
        }
        q.abre();
    }

    // Customer codes a customer lookup finds, in the order of its rows.
    QList<std::int64_t> consultaClientes(db::Consulta& q, const QString& padrao, std::int64_t codigo,
                                         const QString& loja = QString()) {
        // Repeated codes are kept, so a customer active in two stores appears twice in the list,
        // as it does in the rows.
        abreClientes(q, padrao, codigo, loja);
        QList<std::int64_t> codigos;
        for (q.primeiro(); !q.eof(); q.proximo()) {
            codigos.append(q.campoInteiro(QStringLiteral("COD_CLIENTE")));
        }
        q.fecha();
        return codigos;
    }

    // Adds one register row through the cached updates of QryQuelvanoGST, which must already be
    // open; the tests call abreRegistro first. Store, time and customer vary, the rest is fixed.
    void insereConsulta(int loja, const DateTime& quando, const QString& cliente) {
        db::Consulta& q = dm->QryQuelvanoGST;
        q.acrescenta();
        q.setCampo(QStringLiteral("DTA_CONSULTA"), quando);
        q.setCampo(QStringLiteral("COD_LOJA"), std::int64_t{loja});
        q.setCampo(QStringLiteral("NUM_PDV"), std::int64_t{3});
        q.setCampo(QStringLiteral("NUM_CGC_CPF"), QStringLiteral("52998224725"));
        q.setCampo(QStringLiteral("DES_CLIENTE"), cliente);
        q.setCampo(QStringLiteral("STATUS"), QStringLiteral("NC"));
        q.setCampo(QStringLiteral("CHEQSAT"), QStringLiteral("OFF"));
        q.setCampo(QStringLiteral("MENSAGEM"), QStringLiteral("NADA CONSTA"));
        q.setCampo(QStringLiteral("FINALIZADORA"), QStringLiteral("001"));
        q.setCampo(QStringLiteral("VAL_LIMITE"), Currency::fromUnits(1500));
        q.setCampo(QStringLiteral("VAL_VENDA"), Currency::fromRaw(1234500));
        q.setCampo(QStringLiteral("VAL_SALDO_ANT"), Currency::fromRaw(-500000));
        // The amounts agree with each other: balance before less sale is balance after, -500000 -
        // 1234500 = -1734500. The negative values also check that the sign survives storage.
        q.setCampo(QStringLiteral("VAL_SALDO_POST"), Currency::fromRaw(-1734500));
        q.setCampo(QStringLiteral("OPERADOR_CX"), QStringLiteral("OPERADORA"));
        q.setCampo(QStringLiteral("FISCAL_CX"), QStringLiteral("FISCAL"));
        // grava only completes the row in memory; aplicaAtualizacoes sends it to the database.
        q.grava();
        q.aplicaAtualizacoes();
    }

    // Closing and opening again makes the rows come from the table. Rows just added would
    // otherwise still be in the fetched set, even those outside the period.
    void abreRegistro(const DateTime& inicio, const DateTime& termino) {
        dm->QryQuelvanoGST.fecha();
        dm->QryQuelvanoGST.setParametro(QStringLiteral("DTA_INICIO"), inicio);
        dm->QryQuelvanoGST.setParametro(QStringLiteral("DTA_TERMINO"), termino);
        dm->QryQuelvanoGST.abre();
    }

    // Walks the rows already fetched, without opening again, so a filter that is switched on takes
    // effect. It leaves the cursor past the last row.
    QStringList clientesDoRegistro() {
        QStringList nomes;
        for (dm->QryQuelvanoGST.primeiro(); !dm->QryQuelvanoGST.eof(); dm->QryQuelvanoGST.proximo()) {
            nomes.append(dm->QryQuelvanoGST.campoTexto(QStringLiteral("DES_CLIENTE")));
        }
        return nomes;
    }

    // Writes one log entry directly with executa, with no cached update in between. It gives no
    // record number or log type; the log test reads both back.
    void insereLog(const DateTime& quando, const QString& texto, const QString& manda,
                   const QString& recebe) {
        db::Consulta& q = dm->QryInsereLog;
        q.fecha();
        q.setParametro(QStringLiteral("pDTA_LOG"), quando);
        q.setParametro(QStringLiteral("pCOD_LOJA"), std::int64_t{0});
        q.setParametro(QStringLiteral("pDES_LOG"), texto);
        q.setParametro(QStringLiteral("pMANDA"), manda);
        q.setParametro(QStringLiteral("pRECEBE"), recebe);
        q.executa();
    }

    BaseGestaoTeste base;
    std::unique_ptr<TDM> dm;
};

TEST_F(DataConsultas, StoreListHasAllStoresOnceAndEveryStore) {
    db::Consulta& q = dm->QryLoja;
    q.abre();
    QList<std::int64_t> codigos;
    QStringList descricoes;
    for (q.primeiro(); !q.eof(); q.proximo()) {
        codigos.append(q.campoInteiro(QStringLiteral("COD_LOJA")));
        descricoes.append(DescricaoLoja(static_cast<int>(q.campoInteiro(QStringLiteral("COD_LOJA"))),
                                        q.campoTexto(QStringLiteral("DES_LOJA"))));
    }
    // The row for all stores has code 0 and comes first and once, although there are three stores.
    EXPECT_EQ(codigos, (QList<std::int64_t>{0, 1, 2, 3}));
    EXPECT_EQ(descricoes.first(), QStringLiteral("000  -  Todas"));
    EXPECT_EQ(descricoes.last(), QStringLiteral("003  -  LOJA RODOVIA"));

    // The loop has left the cursor past the end; localiza moves it to the wanted row and tells
    // whether there is one.
    ASSERT_TRUE(q.localiza(QStringLiteral("COD_LOJA"), std::int64_t{0}));
    EXPECT_EQ(q.campoTexto(QStringLiteral("MOD_ONLINE")), QStringLiteral("S"));
    EXPECT_EQ(q.campoInteiro(QStringLiteral("TIPO_LOJA")), 1);
    ASSERT_TRUE(q.localiza(QStringLiteral("COD_LOJA"), std::int64_t{3}));
    EXPECT_EQ(q.campoTexto(QStringLiteral("MOD_ONLINE")), QStringLiteral("N"));
    EXPECT_EQ(q.campoInteiro(QStringLiteral("NUM_DIA_VM")), 0); // no store parameters
    ASSERT_TRUE(q.localiza(QStringLiteral("COD_LOJA"), std::int64_t{1}));
    EXPECT_EQ(q.campoTexto(QStringLiteral("DES_SIGLA")), QStringLiteral("SP"));
    EXPECT_EQ(q.campoInteiro(QStringLiteral("NUM_DIA_VM")), 30);
    EXPECT_DOUBLE_EQ(q.campoFloat(QStringLiteral("VAL_TAXA_JUROS")), 2.5);
    // A code that is not in the list gives false instead of an exception.
    EXPECT_FALSE(q.localiza(QStringLiteral("COD_LOJA"), std::int64_t{99}));
}

TEST_F(DataConsultas, CustomerLookupOfEveryKind) {
    // One line per way of finding or missing a customer. codigo is the number tried as a customer
    // code, 0 where only the document counts. The expected list is compared with order and
    // repeats, so {1001, 1001} is not the same as {1001}.
    const struct {
        const char* caso;
        const char* padrao;
        std::int64_t codigo;
        const char* loja; // MACROLOJA store, or empty
        QList<std::int64_t> clientes;
    } casos[] = {
        // Without the store filter a customer comes once per store it is active in.
        {"credit customer by CPF", "52998224725", 0, "", {1001, 1001}},
        {"store filter keeps a customer of the store", "52998224725", 0, "2", {1001}},
        {"store filter drops a customer of another store", "27182818205", 0, "1", {}},
        {"customer of store 2 without filter", "27182818205", 0, "", {1010}},
        {"store filter, customer of that store", "27182818205", 0, "2", {1010}},
        {"stored with leading zeros: exact pattern misses", "12345678909", 0, "", {}},
        {"stored with leading zeros: % pattern finds", "%12345678909", 0, "", {1004}},
        {"by code when the customer allows it", "00000001234", 1234, "", {1234}},
        {"not by code when the customer does not", "00000001001", 1001, "", {}},
        {"authorised person", "86121749024", 0, "", {1006}},
        {"inactive in its only store", "24681357928", 0, "", {}},
        {"blacklisted, not a customer", "98765432100", 0, "", {}},
    };
    // EXPECT lets the remaining cases run after a failure, and the printed name tells which one
    // failed.
    for (const auto& caso : casos) {
        EXPECT_EQ(consultaClientes(dm->QryConsCli, QString::fromUtf8(caso.padrao), caso.codigo,
                                   QString::fromUtf8(caso.loja)),
                  caso.clientes)
            << caso.caso;
    }
    // The code match comes first: FLG_ENVIA_CODIGO 'S' sorts before 'N'.
    EXPECT_EQ(consultaClientes(dm->QryConsCli, QStringLiteral("52998224725"), 1234),
              (QList<std::int64_t>{1234, 1001, 1001}));
}

TEST_F(DataConsultas, CustomerColumnsAsTheAssessmentReadsThem) {
    db::Consulta& q = dm->QryConsCli;
    abreClientes(q, QStringLiteral("52998224725"), 0);
    // Stops here if there is no row, since the field reads below need one.
    ASSERT_FALSE(q.vazia());
    EXPECT_EQ(q.campoTexto(QStringLiteral("DES_CLIENTE")), QStringLiteral("MARIA DA SILVA"));
    EXPECT_EQ(q.campoMoeda(QStringLiteral("VAL_LIMITE_CREDITO")), Currency::fromUnits(1500));
    EXPECT_EQ(q.campoMoeda(QStringLiteral("VAL_DEBITO")), Currency::fromRaw(2504000));
    EXPECT_EQ(q.campoTexto(QStringLiteral("DES_CIDADE")), QStringLiteral("SÃO PAULO"));
    // A date without a time reads back as midnight of that day.
    EXPECT_EQ(q.campoDataHora(QStringLiteral("DTA_NASCIMENTO")), momento(1980, 3, 15));
    EXPECT_EQ(q.campoTexto(QStringLiteral("FLG_FIDELIDADE")), QStringLiteral("N"));
    EXPECT_TRUE(q.campoTexto(QStringLiteral("COD_STATUS_PDV")).isEmpty()); // no status
    q.fecha();

    // VAL_LIMITE_WEB is the web-agreement balance, not yet refreshed here (the web limit is 600,00).
    abreClientes(q, QStringLiteral("39053344705"), 0);
    EXPECT_EQ(q.campoMoeda(QStringLiteral("VAL_LIMITE_WEB")), Currency());
    EXPECT_EQ(q.campoInteiro(QStringLiteral("COD_CONVENIO")), 901);
    q.fecha();
}

// The counterpart of the main lookup: 24681357928, which QryConsCli does not find, gives customer
// 1007 here, and 52998224725, which it does find, gives nothing.
TEST_F(DataConsultas, InactiveCustomerLookup) {
    EXPECT_EQ(consultaClientes(dm->qrVerificaCliInativo, QStringLiteral("24681357928"), 0),
              (QList<std::int64_t>{1007}));
    EXPECT_EQ(consultaClientes(dm->qrVerificaCliInativo, QStringLiteral("52998224725"), 0),
              QList<std::int64_t>{});
    // This statement is not QryConsCli, so abreClientes sets no macro on it.
    abreClientes(dm->qrVerificaCliInativo, QStringLiteral("24681357928"), 0);
    EXPECT_EQ(dm->qrVerificaCliInativo.campoMoeda(QStringLiteral("VAL_LIMITE_WEB")), Currency());
    EXPECT_EQ(dm->qrVerificaCliInativo.campoMoeda(QStringLiteral("VAL_LIMITE_CREDITO")),
              Currency::fromUnits(400));
}

TEST_F(DataConsultas, TenderOfAStore) {
    // Key and store must both match: 09 is configured in store 3 but not in store 7, and 02 is
    // missing in store 1 although 01 and 03 are there.
    const struct {
        const char* tecla;
        std::int64_t loja;
        std::int64_t tipo; // -1: not configured
    } casos[] = {{"01", 1, 1}, {"03", 1, 3}, {"04", 2, 4}, {"09", 3, 9}, {"02", 1, -1}, {"09", 7, -1}};
    db::Consulta& q = dm->QryEntidade;
    for (const auto& caso : casos) {
        q.fecha();
        q.setParametro(QStringLiteral("DES_TECLA"), QString::fromUtf8(caso.tecla));
        q.setParametro(QStringLiteral("COD_LOJA"), caso.loja);
        q.abre();
        // A key that is not configured is an empty result, not an error; the number is printed
        // only as the key because the fields cannot be read without a row.
        if (caso.tipo < 0) {
            EXPECT_TRUE(q.vazia()) << caso.tecla;
        } else {
            ASSERT_FALSE(q.vazia()) << caso.tecla;
            EXPECT_EQ(q.campoInteiro(QStringLiteral("NUM_TIPO")), caso.tipo);
            EXPECT_FALSE(q.campoTexto(QStringLiteral("DES_DEFINICAO")).isEmpty());
        }
    }
    q.fecha();
}

TEST_F(DataConsultas, WebAgreementRefreshInTheFormOfTheDatabase) {
    // Takes 65535 as well, the highest value of the type: the values tried other than 3 all give
    // the Firebird form.
    for (const quint16 tipo : {quint16(0), quint16(1), quint16(65535)}) {
        dm->Parametros.BD_RTG = tipo;
        // The text is built by this call, so it must follow each change of BD_RTG; setting the
        // field alone leaves the previous form in place.
        dm->AjustaQryAtualizaLimiteCestaWeb();
        EXPECT_EQ(dm->QryAtualizaLimiteCestaWeb.texto(),
                  QStringLiteral("EXECUTE PROCEDURE STP_ATUAL_CONVWEB(:PAR_COD_CLI) "));
    }
    dm->Parametros.BD_RTG = 3;
    dm->AjustaQryAtualizaLimiteCestaWeb();
    EXPECT_EQ(dm->QryAtualizaLimiteCestaWeb.texto(),
              QStringLiteral("begin STP_ATUAL_CONVWEB(:PAR_COD_CLI); end;"));

    // The Firebird form runs the procedure: limit 600,00 less web debit 150,00.
    dm->Parametros.BD_RTG = 0;
    // Back to the Firebird form before executing, because the database under test is Firebird and
    // the begin/end block is Oracle's syntax.
    dm->AjustaQryAtualizaLimiteCestaWeb();
    dm->QryAtualizaLimiteCestaWeb.setParametro(QStringLiteral("PAR_COD_CLI"), std::int64_t{1003});
    dm->QryAtualizaLimiteCestaWeb.executa();
    // The refresh stores its result in the database, so the lookup is opened again to read it.
    // Before a refresh the same customer shows zero, as the column test checks; now it is 600 -
    // 150 = 450.
    abreClientes(dm->QryConsCli, QStringLiteral("39053344705"), 0);
    EXPECT_EQ(dm->QryConsCli.campoMoeda(QStringLiteral("VAL_LIMITE_WEB")), Currency::fromUnits(450));
    // A code that names nobody is no error.
    dm->QryAtualizaLimiteCestaWeb.setParametro(QStringLiteral("PAR_COD_CLI"), std::int64_t{424242});
    EXPECT_NO_THROW(dm->QryAtualizaLimiteCestaWeb.executa());
}

TEST_F(DataConsultas, StatusAgreementNameAndBlacklist) {
    db::Consulta& st = dm->QryConsStatus;
    // The code is bound once as a number and once as text; both must find the same row.
    for (const db::Valor& codigo : {db::Valor(std::int64_t{3}), db::Valor(QStringLiteral("3"))}) {
        st.fecha();
        st.setParametro(QStringLiteral("CODST"), codigo);
        st.abre();
        EXPECT_EQ(st.campoTexto(QStringLiteral("DES_STATUS_PDV")), QStringLiteral("BLOQUEADO"));
        EXPECT_EQ(st.campoTexto(QStringLiteral("STATUS_PDV")), QStringLiteral("03"));
        EXPECT_EQ(st.campoInteiro(QStringLiteral("TIPO_CONDICAO")), 2);
        EXPECT_EQ(st.campoTexto(QStringLiteral("NEGATIVAR")), QStringLiteral("S"));
    }
    // The default status of an unregistered customer.
    st.fecha();
    st.setParametro(QStringLiteral("CODST"), std::int64_t{1});
    st.abre();
    EXPECT_EQ(st.campoInteiro(QStringLiteral("TIPO_CONDICAO")), 33);
    st.fecha();

    db::Consulta& conv = dm->QryDescConvenio;
    conv.setParametro(QStringLiteral("pCodConvenio"), std::int64_t{900});
    conv.abre();
    EXPECT_EQ(conv.campoTexto(QStringLiteral("DESC_CONVENIO")), QStringLiteral("PREFEITURA MUNICIPAL"));
    conv.fecha();

    db::Consulta& ln = dm->QryConsLNegra;
    // The list holds this number as 01234567890. Without its leading zero the exact value finds
    // nothing, while the % in front in the second try stands for the missing digit.
    ln.setParametro(QStringLiteral("NUMCPFCGC"), QStringLiteral("1234567890"));
    ln.abre();
    EXPECT_TRUE(ln.vazia());
    ln.fecha();
    // The statement was closed above, so the new value applies to a fresh opening.
    ln.setParametro(QStringLiteral("NUMCPFCGC"), QStringLiteral("%1234567890"));
    ln.abre();
    ASSERT_FALSE(ln.vazia());
    EXPECT_EQ(ln.campoTexto(QStringLiteral("NUM_CPF_CGC")), QStringLiteral("01234567890"));
    EXPECT_EQ(ln.campoTexto(QStringLiteral("DES_LISTA_NEGRA")), QStringLiteral("CHEQUES DEVOLVIDOS"));
    EXPECT_EQ(ln.campoTexto(QStringLiteral("STATUS_PDV")), QStringLiteral("04"));
    EXPECT_EQ(ln.campoTexto(QStringLiteral("DES_STATUS_PDV")), QStringLiteral("INADIMPLENTE"));
    EXPECT_EQ(ln.campoInteiro(QStringLiteral("TIPO_CONDICAO")), 2);
    ln.fecha();
}

TEST_F(DataConsultas, PasswordCount) {
    // reg is the expected count: the right password gives 1, a wrong or empty one 0. Customer 1001
    // is active in two stores and gives two lookup rows, yet counts once here. The third case
    // matches by customer code and the fourth by a % pattern.
    const struct {
        const char* senha;
        const char* padrao;
        std::int64_t codigo;
        std::int64_t reg;
    } casos[] = {
        {"1234", "52998224725", 0, 1}, {"4321", "52998224725", 0, 0}, {"9999", "00000001234", 1234, 1},
        {"1234", "%2998224725", 0, 1}, {"", "52998224725", 0, 0},
    };
    db::Consulta& q = dm->QryVerificaSenha;
    for (const auto& caso : casos) {
        q.fecha();
        q.setParametro(QStringLiteral("DES_SENHA"), QString::fromUtf8(caso.senha));
        q.setParametro(QStringLiteral("STR_CGC_CPF_COD"), QString::fromUtf8(caso.padrao));
        q.setParametro(QStringLiteral("INT_CGC_CPF_COD"), caso.codigo);
        q.abre();
        // REG is a count, so there is a row to read even when nobody matches; 0 is an answer, not
        // a missing row.
        EXPECT_EQ(q.campoInteiro(QStringLiteral("REG")), caso.reg) << caso.senha << " " << caso.padrao;
    }
    q.fecha();
}

TEST_F(DataConsultas, RegisterIncludesBothBoundsOfThePeriod) {
    // Opened before the insertions because insereConsulta adds to an open set; it also makes sure
    // that the period starts out empty.
    abreRegistro(momento(2026, 1, 15), momento(2026, 1, 16));
    ASSERT_TRUE(dm->QryQuelvanoGST.vazia());
    // The five rows lie on and just outside the bounds: one second before the start is out, both
    // midnights are in, and one second after the closing midnight is out.
    insereConsulta(1, momento(2026, 1, 14, 23, 59, 59), QStringLiteral("VÉSPERA"));
    insereConsulta(1, momento(2026, 1, 15), QStringLiteral("MEIA-NOITE"));
    insereConsulta(2, momento(2026, 1, 15, 10, 30), QStringLiteral("MANHÃ"));
    insereConsulta(1, momento(2026, 1, 16), QStringLiteral("DIA SEGUINTE 00:00"));
    insereConsulta(1, momento(2026, 1, 16, 0, 0, 1), QStringLiteral("DIA SEGUINTE 00:00:01"));

    // Opened again so that the database decides which rows belong to the period; the set above
    // still holds the two that lie outside it.
    abreRegistro(momento(2026, 1, 15), momento(2026, 1, 16));
    // Three of the five remain, newest first.
    EXPECT_EQ(clientesDoRegistro(), (QStringList{QStringLiteral("DIA SEGUINTE 00:00"),
                                                 QStringLiteral("MANHÃ"), QStringLiteral("MEIA-NOITE")}));

    // The store filter acts on the fetched rows.
    dm->QryQuelvanoGST.setFiltro(QStringLiteral("COD_LOJA = 2"));
    // setFiltro only gives the condition; it takes effect when switched on here. Switching it off
    // again brings back the other rows without a new opening.
    dm->QryQuelvanoGST.setFiltrado(true);
    EXPECT_EQ(clientesDoRegistro(), QStringList{QStringLiteral("MANHÃ")});
    dm->QryQuelvanoGST.setFiltrado(false);

    // Money and texts come back as written.
    ASSERT_TRUE(dm->QryQuelvanoGST.localiza(QStringLiteral("DES_CLIENTE"), QStringLiteral("MANHÃ")));
    EXPECT_EQ(dm->QryQuelvanoGST.campoMoeda(QStringLiteral("VAL_VENDA")), Currency::fromRaw(1234500));
    EXPECT_EQ(dm->QryQuelvanoGST.campoMoeda(QStringLiteral("VAL_SALDO_POST")), Currency::fromRaw(-1734500));
    EXPECT_EQ(dm->QryQuelvanoGST.campoDataHora(QStringLiteral("DTA_CONSULTA")), momento(2026, 1, 15, 10, 30));
}

TEST_F(DataConsultas, AnAppliedRegisterRowIsWrittenOnce) {
    abreRegistro(momento(2026, 2, 1), momento(2026, 2, 2));
    insereConsulta(1, momento(2026, 2, 1, 12), QStringLiteral("UMA VEZ"));
    // insereConsulta has already applied the row. This second call must find nothing pending, or
    // the row would be written twice.
    dm->QryQuelvanoGST.aplicaAtualizacoes();
    EXPECT_EQ(dm->QryQuelvanoGST.atualizacoesPendentes(), 0);
    // Reads the table anew, so a duplicate in the database would show up in the list.
    abreRegistro(momento(2026, 2, 1), momento(2026, 2, 2));
    EXPECT_EQ(clientesDoRegistro(), QStringList{QStringLiteral("UMA VEZ")});

    // A row the table refuses (a required column missing) leaves nothing once cancelled.
    db::Consulta& q = dm->QryQuelvanoGST;
    // Only store and time are filled in, so the table must refuse the row.
    q.acrescenta();
    q.setCampo(QStringLiteral("COD_LOJA"), std::int64_t{1});
    q.setCampo(QStringLiteral("DTA_CONSULTA"), momento(2026, 2, 1, 13));
    // Both calls are inside the check, because the refusal may come when the row is completed or
    // when it is sent.
    EXPECT_ANY_THROW({
        q.grava();
        q.aplicaAtualizacoes();
    });
    // Drops the refused row from the pending updates, so that a later aplicaAtualizacoes does not
    // try to send it again.
    q.cancelaAtualizacoes();
    abreRegistro(momento(2026, 2, 1), momento(2026, 2, 2));
    EXPECT_EQ(clientesDoRegistro(), QStringList{QStringLiteral("UMA VEZ")});
}

TEST_F(DataConsultas, LogOfOneDayAndOneInstallationNewestFirst) {
    const QString manda = QStringLiteral("/pdv/manda");
    const QString recebe = QStringLiteral("/pdv/recebe");
    // More than 300 characters, with accented letters at the very end, so a text that was cut or
    // wrongly converted would not compare equal below.
    const QString falha =
        QStringLiteral("Erro ao AbrirAbertura:") + QString(300, u'x') + QStringLiteral(" ação concluída");
    // Of the five entries two belong to 10 March and this installation. The others are the last
    // second of the day before, another manda folder, and the midnight that opens the next day.
    insereLog(momento(2026, 3, 9, 23, 59, 59), QStringLiteral("Fechamento"), manda, recebe);
    insereLog(momento(2026, 3, 10, 8), QStringLiteral("Abertura"), manda, recebe);
    insereLog(momento(2026, 3, 10, 9), QStringLiteral("Abertura"), QStringLiteral("/outra/manda"), recebe);
    insereLog(momento(2026, 3, 10, 18), falha, manda, recebe);
    // Midnight of the 11th stays out, whereas the register's period includes its closing midnight:
    // the log compares the calendar day, not a range of times.
    insereLog(momento(2026, 3, 11), QStringLiteral("Fechamento"), manda, recebe);

    db::Consulta& q = dm->QryLogAplicacao;
    q.fecha();
    // The day is given as its midnight and compared with the date part of DTA_LOG, so entries at
    // 8:00 and 18:00 both match. The manda and recebe paths then narrow the result to one
    // installation.
    q.setParametro(QStringLiteral("pDTA"), momento(2026, 3, 10));
    q.setParametro(QStringLiteral("pMANDA"), manda);
    q.setParametro(QStringLiteral("pRECEBE"), recebe);
    q.abre();
    QStringList textos;
    QList<std::int64_t> registros;
    for (q.primeiro(); !q.eof(); q.proximo()) {
        textos.append(q.campoTexto(QStringLiteral("DES_LOG")));
        registros.append(q.campoInteiro(QStringLiteral("NUM_REGISTRO")));
    }
    EXPECT_EQ(textos, (QStringList{falha, QStringLiteral("Abertura")}));
    ASSERT_EQ(registros.size(), 2);
    // The entry of 18:00 comes first and was also written later, so its record number is the
    // higher one.
    EXPECT_GT(registros[0], registros[1]);
    // The loop ended past the last row; the field reads below need the cursor back on the newest
    // one.
    q.primeiro();
    EXPECT_EQ(q.campoDataHora(QStringLiteral("DTA_LOG")), momento(2026, 3, 10, 18));
    EXPECT_EQ(q.campoInteiro(QStringLiteral("COD_LOJA")), 0);
    // insereLog gives no log type, so this 0 is what the entry has without one.
    EXPECT_EQ(q.campoInteiro(QStringLiteral("NUM_TIPO_LOG")), 0);
    q.fecha();

    // A day without entries gives an empty result.
    q.setParametro(QStringLiteral("pDTA"), momento(2026, 3, 12));
    q.abre();
    EXPECT_TRUE(q.vazia());
}

TEST(DataEsquema, EveryQueryRunsOnTheBareSchemaAndTheStoreListIsEmpty) {
    // Tables and procedures without rows: a statement that is wrong for the schema fails here,
    // whatever the demo data holds.
    BaseGestaoTeste base(ConteudoBase::Esquema);
    auto dm = base.conectaDM();
    // "Todas" comes from TAB_LOJA too: no store, no row at all.
    dm->QryLoja.abre();
    EXPECT_TRUE(dm->QryLoja.vazia());
    const DateTime hoje = DateTime::today();
    // Pairs a statement with the parameters it needs, so that one loop can open them all. The
    // values only have to be of a fitting type, since there is nothing to find.
    struct Consulta {
        db::Consulta* q;
        QList<QPair<QString, db::Valor>> parametros;
    };
    // QryConsCli is listed without MACROLOJA, so it must also be valid SQL when no store filter
    // has been set.
    const QList<Consulta> consultas = {
        {&dm->QryConsCli,
         {{QStringLiteral("STR_CGC_CPF_COD"), QStringLiteral("1")},
          {QStringLiteral("STR_CGC_CPF_COD_AUT"), QStringLiteral("1")},
          {QStringLiteral("INT_CGC_CPF_COD"), std::int64_t{1}}}},
        {&dm->QryEntidade,
         {{QStringLiteral("DES_TECLA"), QStringLiteral("01")},
          {QStringLiteral("COD_LOJA"), std::int64_t{1}}}},
        {&dm->QryConsStatus, {{QStringLiteral("CODST"), std::int64_t{1}}}},
        {&dm->QryDescConvenio, {{QStringLiteral("pCodConvenio"), std::int64_t{1}}}},
        {&dm->QryConsLNegra, {{QStringLiteral("NUMCPFCGC"), QStringLiteral("%1")}}},
        {&dm->qrVerificaCliInativo,
         {{QStringLiteral("STR_CGC_CPF_COD"), QStringLiteral("1")},
          {QStringLiteral("STR_CGC_CPF_COD_AUT"), QStringLiteral("1")},
          {QStringLiteral("INT_CGC_CPF_COD"), std::int64_t{1}}}},
        {&dm->QryQuelvanoGST,
         {{QStringLiteral("DTA_INICIO"), hoje}, {QStringLiteral("DTA_TERMINO"), hoje.addDays(1)}}},
        {&dm->QryLogAplicacao,
         {{QStringLiteral("pDTA"), hoje},
          {QStringLiteral("pMANDA"), QStringLiteral("m")},
          {QStringLiteral("pRECEBE"), QStringLiteral("r")}}},
    };
    for (const Consulta& c : consultas) {
        // Parameters are bound before the opening, which sends them along with the statement.
        for (const auto& [nome, valor] : c.parametros) {
            c.q->setParametro(nome, valor);
        }
        // A failure prints the SQL text, since the loop alone does not tell which statement it
        // was.
        EXPECT_NO_THROW(c.q->abre()) << c.q->texto().toStdString();
        EXPECT_TRUE(c.q->vazia());
        c.q->fecha();
    }
    // Counting statements give their one row.
    dm->QryVerificaSenha.setParametro(QStringLiteral("DES_SENHA"), QStringLiteral("1"));
    dm->QryVerificaSenha.setParametro(QStringLiteral("STR_CGC_CPF_COD"), QStringLiteral("1"));
    dm->QryVerificaSenha.setParametro(QStringLiteral("INT_CGC_CPF_COD"), std::int64_t{1});
    dm->QryVerificaSenha.abre();
    EXPECT_EQ(dm->QryVerificaSenha.campoInteiro(QStringLiteral("REG")), 0);
    // Builds the procedure call for the connected database before it is used. With no customers at
    // all the procedure must still run without an error.
    dm->AjustaQryAtualizaLimiteCestaWeb();
    dm->QryAtualizaLimiteCestaWeb.setParametro(QStringLiteral("PAR_COD_CLI"), std::int64_t{1});
    EXPECT_NO_THROW(dm->QryAtualizaLimiteCestaWeb.executa());
    // Ends the module before the database it is connected to.
    dm.reset();
}

TEST(DataModulo, ErrorListIsAnEmptyTableOfOneColumn) {
    // Building the module is enough for this test: it is given a folder name and an empty
    // function, and Conectar is never called.
    TDM dm(AmbienteSistema{QStringLiteral("/nenhum"), {}});
    // Stops the test if the count is wrong, because the checks below read column 0.
    ASSERT_EQ(dm.MTabErro.colunas().size(), 1);
    EXPECT_EQ(dm.MTabErro.colunas()[0].nome, QStringLiteral("DES_ERRO"));
    EXPECT_EQ(dm.MTabErro.colunas()[0].largura, 160);
    EXPECT_EQ(dm.MTabErro.colunas()[0].rotulo, QStringLiteral("Descrição Erro"));
    EXPECT_EQ(dm.MTabErro.quantidade(), 0);
    // Both connections start closed.
    EXPECT_FALSE(dm.FCnxGestao.aberta());
}

TEST(DataModulo, StoreDescription) {
    // The code is padded to at least three digits but not shortened: 7 gives 007 and 1234 stays
    // whole. An empty name leaves the separator with its spaces. In the last case the result has
    // 60 characters, 8 for code and separator and 52 of the name.
    const struct {
        int codigo;
        const char* nome;
        const char* descricao;
    } casos[] = {
        {0, "Todas", "000  -  Todas"},
        {7, "LOJA CENTRO", "007  -  LOJA CENTRO"},
        {42, "", "042  -  "},
        {1234, "X", "1234  -  X"},
        {5, "NOME MUITO COMPRIDO DE UMA LOJA QUE PASSA DA LARGURA DO CAMPO",
         "005  -  NOME MUITO COMPRIDO DE UMA LOJA QUE PASSA DA LARGURA"},
    };
    // The texts go through fromUtf8 on both sides, so the comparison is between QStrings and
    // includes the trailing spaces.
    for (const auto& caso : casos) {
        EXPECT_EQ(DescricaoLoja(caso.codigo, QString::fromUtf8(caso.nome)),
                  QString::fromUtf8(caso.descricao));
    }
}

} // namespace
