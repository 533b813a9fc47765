// The consultation register against a real embedded back-office database: the row written to
// TAB_QUELVANO for each kind of record, texts cut to their columns, a refused insert, the reload
// of a closed row set and fetching on demand on a busy day.
#include "data/DM.h"
#include "data/ParametrosComportamento.h"
#include "exchange/RegistroConsulta.h"
#include "monitor/HistoricoConsultas.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "support/BaseGestaoTeste.h"
#include "support/ImpressaoQt.h"
#include "util/Erro.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <vector>

QT_BEGIN_NAMESPACE
static void PrintTo(const QDateTime& m, std::ostream* os) {
    *os << m.toString(Qt::ISODateWithMs).toStdString();
}
QT_END_NAMESPACE

namespace {

const QDate Hoje(2026, 3, 10);
const QDateTime Agora(Hoje, QTime(14, 25, 36, 500));

QDateTime em(const QDate& d, int h, int m, int s) {
    return QDateTime(d, QTime(h, m, s));
}

Currency reais(double valor) {
    return Currency::fromDouble(valor);
}

// What the register receives from the consultation record.
struct Registro {
    QString CNPJCPFCli = QStringLiteral("52998224725");
    QString MensagStatus;
    QString MensagAniv;
    QString NomeCli = QStringLiteral("MARIA DA SILVA");
    QString StatusPDV;
    QString StatusPDVChSat;
    QString Finalizadora = QStringLiteral("01");
    QString OpCx = QStringLiteral("OPERADOR 1");
    QString FiscCx = QStringLiteral("FISCAL 1");
    std::int32_t CLoja = 7;
    std::int32_t NumPDV = 3;
    Currency venda = reais(100);
    Currency limite = reais(1000);
    Currency saldodisp = reais(500);
};

// A row as TAB_QUELVANO holds it.
struct LinhaGravada {
    std::int64_t codLoja = 0;
    std::int64_t numPdv = 0;
    QDateTime dtaConsulta;
    QString numCgcCpf, desCliente, status, cheqSat, mensagem, finalizadora, operador, fiscal;
    Currency limite, venda, saldoAnt, saldoPost;
};

class RegistroQuelvano : public ::testing::Test {
protected:
    RegistroQuelvano() : historico_(dm_.QryQuelvanoGST), registro_(historico_, parametros_) {
        registro_.defineRelogio([] { return DateTime::fromQDateTime(Agora); });
    }

    void SetUp() override { abreBaseEmbutida(dm_.FCnxGestao, base_.caminho()); }

    // The connection is closed and opened again before every request file.
    // A real re-open, as the exchange makes one when its session no longer serves: every statement
    // closed, the history's row set among them.
    void reabre() { dm_.FCnxGestao.reabre(); }

    void registra(const Registro& r) {
        registro_.RegistraDadosProcessados(r.CNPJCPFCli, r.MensagStatus, r.MensagAniv, r.NomeCli, r.StatusPDV,
                                           r.StatusPDVChSat, r.Finalizadora, r.OpCx, r.FiscCx, r.CLoja,
                                           r.NumPDV, r.venda, r.limite, r.saldodisp);
    }

    // Every row of TAB_QUELVANO in the order written, read from the table itself.
    std::vector<LinhaGravada> linhasDaTabela() {
        db::Consulta q(dm_.FCnxGestao);
        q.setTexto(QStringLiteral("SELECT * FROM TAB_QUELVANO ORDER BY NUM_REGISTRO"));
        q.abre();
        std::vector<LinhaGravada> linhas;
        for (; !q.eof(); q.proximo()) {
            LinhaGravada l;
            l.codLoja = q.campoInteiro("COD_LOJA");
            l.numPdv = q.campoInteiro("NUM_PDV");
            l.dtaConsulta = q.campoDataHora("DTA_CONSULTA").toQDateTime();
            l.numCgcCpf = q.campoTexto("NUM_CGC_CPF");
            l.desCliente = q.campoTexto("DES_CLIENTE");
            l.status = q.campoTexto("STATUS");
            l.cheqSat = q.campoTexto("CHEQSAT");
            l.mensagem = q.campoTexto("MENSAGEM");
            l.finalizadora = q.campoTexto("FINALIZADORA");
            l.operador = q.campoTexto("OPERADOR_CX");
            l.fiscal = q.campoTexto("FISCAL_CX");
            l.limite = q.campoMoeda("VAL_LIMITE");
            l.venda = q.campoMoeda("VAL_VENDA");
            l.saldoAnt = q.campoMoeda("VAL_SALDO_ANT");
            l.saldoPost = q.campoMoeda("VAL_SALDO_POST");
            linhas.push_back(l);
        }
        return linhas;
    }

    // Rows of the given stores and moments, straight into the table.
    void insere(const std::vector<std::pair<int, QDateTime>>& linhas) {
        db::Consulta ins(dm_.FCnxGestao);
        ins.setTexto(QStringLiteral("INSERT INTO TAB_QUELVANO (COD_LOJA, DTA_CONSULTA, STATUS, CHEQSAT, "
                                    "FINALIZADORA, VAL_LIMITE, VAL_VENDA, VAL_SALDO_ANT, VAL_SALDO_POST) "
                                    "VALUES (:LOJA, :DTA, 'NC', 'OFF', '01', 0, 0, 0, 0)"));
        for (const auto& [loja, momento] : linhas) {
            ins.setParametro(QStringLiteral("LOJA"), std::int64_t{loja});
            ins.setParametro(QStringLiteral("DTA"), DateTime::fromQDateTime(momento));
            ins.executa();
        }
    }

    LinhaGravada unicaLinha() {
        const std::vector<LinhaGravada> linhas = linhasDaTabela();
        EXPECT_EQ(linhas.size(), 1u);
        return linhas.empty() ? LinhaGravada{} : linhas.front();
    }

    // The DTA_CONSULTA values of the loaded row set, fetching every row.
    std::vector<QDateTime> momentosCarregados() {
        db::Consulta& q = dm_.QryQuelvanoGST;
        while (q.carregaMais(1000)) {
        }
        std::vector<QDateTime> momentos;
        for (int i = 0; i < q.linhasCarregadas(); ++i) {
            momentos.push_back(std::get<DateTime>(q.valor(i, QStringLiteral("DTA_CONSULTA"))).toQDateTime());
        }
        return momentos;
    }

    BaseGestaoTeste base_{ConteudoBase::Esquema};
    TDM dm_;
    ParametrosComportamento parametros_;
    THistoricoConsultas historico_;
    TRegistroConsulta registro_;
};

// What a record becomes in the row: the columns the rules decide.
struct CasoRegistro {
    const char* nome;
    Registro registro;
    int integracaoCheques;
    QString status;
    QString cheqSat;
    QString mensagem;
    QString finalizadora;
    Currency saldoAnt;
    Currency saldoPost;
};

std::vector<CasoRegistro> casos() {
    std::vector<CasoRegistro> c;
    const QString limiteExcedido = QStringLiteral("LIMITE EXCEDIDO");
    {
        Registro r;
        r.Finalizadora.clear();
        r.MensagStatus = QStringLiteral("CLIENTE LIBERADO");
        c.push_back(
            {"FinalizadoraVaziaViraXX", r, 0, "NC", "OFF", "CLIENTE LIBERADO", "XX", reais(400), reais(300)});
    }
    {
        // Store without the on-line module: the record was emptied of money.
        Registro r;
        r.CNPJCPFCli = QStringLiteral("ABORTADO");
        r.MensagStatus = QStringLiteral("Módulo ON-LINE não habilitado nesta loja.");
        r.NomeCli = r.MensagStatus;
        r.StatusPDV = QStringLiteral("XX");
        r.venda = r.limite = r.saldodisp = Currency();
        c.push_back({"ConsultaAbortada", r, 0, "XX", "OFF", r.MensagStatus, "01", Currency(), Currency()});
    }
    {
        Registro r;
        r.NomeCli = QStringLiteral("VERIFICAÇÃO DE SENHA");
        r.MensagStatus = QStringLiteral("SENHA CORRETA");
        r.StatusPDV = QStringLiteral("NC");
        r.venda = r.limite = r.saldodisp = Currency();
        c.push_back({"SenhaCorreta", r, 0, "NC", "OFF", "SENHA CORRETA", "01", Currency(), Currency()});
    }
    {
        // An earlier consultation line of the file left a purchase beyond the balance.
        Registro r;
        r.NomeCli = QStringLiteral("VERIFICAÇÃO DE SENHA");
        r.MensagStatus = QStringLiteral("SENHA CORRETA");
        r.StatusPDV = QStringLiteral("NC");
        r.saldodisp = reais(100);
        r.venda = reais(150);
        c.push_back({"SenhaCorretaAposCompraAcimaDoSaldo", r, 0, "NC", "OFF", limiteExcedido, "01",
                     reais(-50), reais(-200)});
    }
    {
        Registro r;
        r.saldodisp = reais(100);
        r.venda = reais(150);
        c.push_back(
            {"SaldoExcedidoSemStatus", r, 0, "51", "OFF", limiteExcedido, "01", reais(-50), reais(-200)});
        r.StatusPDV = QStringLiteral("NC");
        c.push_back(
            {"SaldoExcedidoComStatusNC", r, 0, "NC", "OFF", limiteExcedido, "01", reais(-50), reais(-200)});
        r.StatusPDV = QStringLiteral("51");
        r.MensagStatus = QStringLiteral("SALDO INSUFICIENTE");
        c.push_back({"SaldoExcedidoComStatus51", r, 0, "51", "OFF", "SALDO INSUFICIENTE", "01", reais(-50),
                     reais(-200)});
        // A hit in the cheque registry keeps its own message as well.
        r.StatusPDV.clear();
        r.StatusPDVChSat = QStringLiteral("88");
        r.MensagStatus = QStringLiteral("CHEQUE DEVOLVIDO");
        c.push_back({"SaldoExcedidoComChequeDevolvido", r, 1, "51", "CCF", "CHEQUE DEVOLVIDO", "01",
                     reais(-50), reais(-200)});
    }
    {
        // The purchase uses the balance up exactly: the limit stands in for it.
        Registro r;
        r.saldodisp = reais(100);
        r.venda = reais(100);
        r.limite = reais(300);
        c.push_back({"SaldoIgualACompra", r, 0, "NC", "OFF", "", "01", Currency(), reais(100)});
    }
    {
        Registro r;
        r.MensagStatus = QStringLiteral("   ");
        r.MensagAniv = QStringLiteral("FELIZ ANIVERSARIO!");
        c.push_back({"SaudacaoNoLugarDeMensagemEmBranco", r, 0, "NC", "OFF", "FELIZ ANIVERSARIO!", "01",
                     reais(400), reais(300)});
        r.MensagStatus = QStringLiteral("CLIENTE LIBERADO");
        c.push_back({"MensagemPrevaleceSobreSaudacao", r, 0, "NC", "OFF", "CLIENTE LIBERADO", "01",
                     reais(400), reais(300)});
    }
    {
        Registro r;
        r.StatusPDVChSat = QStringLiteral("0");
        c.push_back({"ChequeConsultadoSemRegistro", r, 1, "NC", "NC", "", "01", reais(400), reais(300)});
        r.StatusPDVChSat = QStringLiteral("88");
        c.push_back({"ChequeConsultadoComRegistro", r, 1, "NC", "CCF", "", "01", reais(400), reais(300)});
        r.StatusPDVChSat = QStringLiteral("A1");
        c.push_back({"RespostaDoChequeNaoNumerica", r, 1, "NC", "NC", "", "01", reais(400), reais(300)});
        r.StatusPDVChSat.clear();
        c.push_back({"IntegracaoLigadaSemResposta", r, 1, "NC", "OUT", "", "01", reais(400), reais(300)});
        c.push_back({"IntegracaoDesligadaSemResposta", r, 0, "NC", "OFF", "", "01", reais(400), reais(300)});
    }
    return c;
}

TEST_F(RegistroQuelvano, EachRegistrationWritesTheDecidedRow) {
    std::vector<CasoRegistro> lista = casos();
    for (const CasoRegistro& caso : lista) {
        SCOPED_TRACE(caso.nome);
        parametros_.setIntegracaoCheques(caso.integracaoCheques);
        reabre();
        registra(caso.registro);
    }

    const std::vector<LinhaGravada> linhas = linhasDaTabela();
    ASSERT_EQ(linhas.size(), lista.size());
    for (size_t i = 0; i < lista.size(); ++i) {
        const CasoRegistro& caso = lista[i];
        const Registro& r = caso.registro;
        const LinhaGravada& l = linhas[i];
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(l.status, caso.status);
        EXPECT_EQ(l.cheqSat, caso.cheqSat);
        EXPECT_EQ(l.mensagem, caso.mensagem);
        EXPECT_EQ(l.finalizadora, caso.finalizadora);
        EXPECT_EQ(l.saldoAnt, caso.saldoAnt);
        EXPECT_EQ(l.saldoPost, caso.saldoPost);
        // The columns taken from the record as they are.
        EXPECT_EQ(l.codLoja, r.CLoja);
        EXPECT_EQ(l.numPdv, r.NumPDV);
        EXPECT_EQ(l.dtaConsulta, Agora);
        EXPECT_EQ(l.numCgcCpf, r.CNPJCPFCli);
        EXPECT_EQ(l.desCliente, r.NomeCli);
        EXPECT_EQ(l.operador, r.OpCx);
        EXPECT_EQ(l.fiscal, r.FiscCx);
        EXPECT_EQ(l.limite, r.limite);
        EXPECT_EQ(l.venda, r.venda);
    }
}

TEST_F(RegistroQuelvano, TextsAreCutToTheirColumnWidth) {
    Registro r;
    r.CNPJCPFCli = QStringLiteral("12345678901234567890123");
    r.NomeCli = QString(60, u'N') + QStringLiteral("FIM");
    r.MensagStatus = QStringLiteral("Ç") + QString(55, u'M');
    r.StatusPDV = QStringLiteral("STATUS-MUITO-LONGO");
    r.Finalizadora = QStringLiteral("FINALIZADORA-LONGA");
    r.OpCx = QString(40, u'O');
    r.FiscCx = QString(34, u'F') + QStringLiteral("ÃB");
    registra(r);

    const LinhaGravada l = unicaLinha();
    EXPECT_EQ(l.numCgcCpf, QStringLiteral("1234567890123456789"));
    EXPECT_EQ(l.desCliente, QString(50, u'N'));
    EXPECT_EQ(l.mensagem, QStringLiteral("Ç") + QString(49, u'M'));
    EXPECT_EQ(l.status, QStringLiteral("STATUS-MUITO-"));
    EXPECT_EQ(l.finalizadora, QStringLiteral("FINALIZADORA-"));
    EXPECT_EQ(l.operador, QString(35, u'O'));
    EXPECT_EQ(l.fiscal, QString(34, u'F') + QStringLiteral("Ã"));
}

TEST_F(RegistroQuelvano, RefusedInsertLeavesNoRowAndTheNextRegistrationGoesOn) {
    // The database refuses this status; the register must not keep the row for a later apply.
    dm_.FCnxGestao.fecha();
    base_.executaSql(QStringLiteral("ALTER TABLE TAB_QUELVANO ADD CONSTRAINT CK_TESTE_RECUSA "
                                    "CHECK (STATUS <> 'RECUSADO');"));
    reabre();

    int anunciadas = 0;
    QObject::connect(&registro_, &TRegistroConsulta::consultaRegistrada, [&] { ++anunciadas; });

    Registro recusado;
    recusado.StatusPDV = QStringLiteral("RECUSADO");
    EXPECT_THROW(registra(recusado), EBancoDados);
    EXPECT_EQ(anunciadas, 0) << "a row that was not written is not announced";
    EXPECT_TRUE(linhasDaTabela().empty());
    EXPECT_EQ(dm_.QryQuelvanoGST.atualizacoesPendentes(), 0);
    // The row set stays open, without the refused row.
    ASSERT_TRUE(dm_.QryQuelvanoGST.aberta());
    EXPECT_EQ(dm_.QryQuelvanoGST.linhasCarregadas(), 0);

    // Without a re-open in between, as a later file of the same connection would.
    Registro primeiro;
    primeiro.NomeCli = QStringLiteral("PRIMEIRO");
    registra(primeiro);
    Registro segundo;
    segundo.NomeCli = QStringLiteral("SEGUNDO");
    registra(segundo);

    EXPECT_EQ(anunciadas, 2);
    const std::vector<LinhaGravada> linhas = linhasDaTabela();
    ASSERT_EQ(linhas.size(), 2u);
    EXPECT_EQ(linhas[0].desCliente, QStringLiteral("PRIMEIRO"));
    EXPECT_EQ(linhas[1].desCliente, QStringLiteral("SEGUNDO"));
    EXPECT_EQ(dm_.QryQuelvanoGST.atualizacoesPendentes(), 0);
}

TEST_F(RegistroQuelvano, FailedReloadPassesOnWithoutARow) {
    dm_.FCnxGestao.fecha();
    EXPECT_THROW(registra(Registro{}), EBancoDados);
    EXPECT_FALSE(dm_.QryQuelvanoGST.aberta());
    reabre();
    EXPECT_TRUE(linhasDaTabela().empty());
}

TEST_F(RegistroQuelvano, ClosedRowSetIsReloadedWithTodaysConsultations) {
    insere({{1, em(Hoje.addDays(-1), 23, 59, 59)},
            {1, em(Hoje, 0, 0, 0)},
            {2, em(Hoje, 9, 30, 0)},
            {1, em(Hoje.addDays(1), 0, 0, 1)}});

    reabre();
    ASSERT_FALSE(dm_.QryQuelvanoGST.aberta());
    // What a view of the history is told, and how many rows the row set holds at each signal.
    QStringList sinais;
    const auto anota = [&](const char* sinal) {
        return [&sinais, sinal, this] {
            sinais << QLatin1String(sinal) + u' ' + QString::number(dm_.QryQuelvanoGST.linhasCarregadas());
        };
    };
    QObject::connect(&historico_, &THistoricoConsultas::recargaIniciada, anota("recarga"));
    QObject::connect(&historico_, &THistoricoConsultas::recargaConcluida, anota("recarregada"));
    QObject::connect(&registro_, &TRegistroConsulta::consultaRegistrada, anota("registrada"));
    registra(Registro{});
    EXPECT_EQ(sinais, (QStringList{"recarga 0", "recarregada 1", "registrada 2"}));

    // Today of every store from midnight to the next midnight, newest first; the new row after the
    // loaded ones.
    db::Consulta& q = dm_.QryQuelvanoGST;
    EXPECT_EQ(std::get<DateTime>(q.parametro(QStringLiteral("DTA_INICIO"))).toQDateTime(), em(Hoje, 0, 0, 0));
    EXPECT_EQ(std::get<DateTime>(q.parametro(QStringLiteral("DTA_TERMINO"))).toQDateTime(),
              em(Hoje.addDays(1), 0, 0, 0));
    EXPECT_FALSE(q.filtrado());
    EXPECT_EQ(momentosCarregados(), (std::vector<QDateTime>{em(Hoje, 9, 30, 0), em(Hoje, 0, 0, 0), Agora}));
}

// A row committed after the view opened that sorts below the rows already fetched (here, after a
// row stamped at the next midnight) must not be fetched again and listed twice: cursors read a
// snapshot taken when they open.
TEST_F(RegistroQuelvano, RegisteredRowDoesNotComeBackInTheFetch) {
    insere({{1, em(Hoje, 9, 30, 0)}, {1, em(Hoje.addDays(1), 0, 0, 0)}});
    reabre();
    registra(Registro{});
    EXPECT_EQ(momentosCarregados(),
              (std::vector<QDateTime>{em(Hoje.addDays(1), 0, 0, 0), em(Hoje, 9, 30, 0), Agora}));
}

TEST_F(RegistroQuelvano, ViewOpenOnAnotherStoreAndDayStays) {
    historico_.ConsultaQuelvano(5, DateTime::fromQDate(Hoje.addDays(-3)),
                                DateTime::fromQDate(Hoje.addDays(-2)));
    Registro outraLoja;
    outraLoja.CLoja = 7;
    registra(outraLoja);
    Registro mesmaLoja;
    mesmaLoja.CLoja = 5;
    registra(mesmaLoja);

    db::Consulta& q = dm_.QryQuelvanoGST;
    ASSERT_TRUE(q.aberta());
    EXPECT_TRUE(q.filtrado());
    ASSERT_EQ(q.linhasCarregadas(), 1); // the store-7 row is written but filtered out of the view
    EXPECT_EQ(std::get<std::int64_t>(q.valor(0, QStringLiteral("COD_LOJA"))), 5);
    EXPECT_EQ(linhasDaTabela().size(), 2u);
}

// The session is kept all day, so the history is not closed between registrations: past its limit
// of rows in memory a registration reloads it first (today, every store), and no more than the
// limit is ever held. Every row is written, and the reloaded view lists them all.
TEST_F(RegistroQuelvano, HistoryHeldOpenIsReloadedPastItsLimitOfRowsInMemory) {
    constexpr int Limite = 4;
    registro_.defineLimiteHistorico(Limite);
    historico_.ConsultaQuelvano(5, DateTime::fromQDate(Hoje.addDays(-3)),
                                DateTime::fromQDate(Hoje.addDays(-2)));
    db::Consulta& q = dm_.QryQuelvanoGST;
    Registro outraLoja;
    outraLoja.CLoja = 7;
    for (int i = 1; i <= 6; ++i) {
        registra(outraLoja);
        SCOPED_TRACE(i);
        EXPECT_LE(q.linhasEmMemoria(), Limite);
        EXPECT_EQ(q.filtrado(), i < Limite + 1) << "the store-5 view stays until the limit is reached";
    }
    EXPECT_TRUE(q.aberta());
    q.carregaMais(100);
    EXPECT_EQ(q.linhasCarregadas(), 6);
    EXPECT_EQ(linhasDaTabela().size(), 6u);
}

TEST_F(RegistroQuelvano, BusyDayFetchesOnlyAFewRows) {
    preencheRegistroDoDia(dm_.FCnxGestao, Hoje, 10000);
    for (int i = 0; i < 3; ++i) {
        reabre();
        registra(Registro{});
        // Opening read the newest row only; the grid fetches the rest when it shows them.
        EXPECT_LE(dm_.QryQuelvanoGST.linhasCarregadas(), 2);
    }
    db::Consulta& q = dm_.QryQuelvanoGST;
    ASSERT_EQ(q.linhasCarregadas(), 2);
    EXPECT_EQ(std::get<DateTime>(q.valor(0, QStringLiteral("DTA_CONSULTA"))).toQDateTime(), Agora);
    EXPECT_TRUE(q.carregaMais(500));
    EXPECT_EQ(q.linhasCarregadas(), 502);
    EXPECT_EQ(linhasDaTabela().size(), 10003u);
}

} // namespace
