// The consultation history: reloading QryQuelvanoGST for a period and a store against a real
// embedded back-office database, and the display texts and cell decisions of the grid.
#include "data/DM.h"
#include "monitor/HistoricoConsultas.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "support/BaseGestaoTeste.h"
#include "support/ImpressaoQt.h"
#include "util/Erro.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <vector>

// gtest finds this printer by argument-dependent lookup, which searches the namespace of the cell
// type, so it stays outside the anonymous namespace below. It runs when a comparison of two cells
// fails, and it prints each colour as a triple, or as "-" when the optional is unset, so that "no
// colour" can't be mistaken for black.
static void PrintTo(const AparenciaCelula& a, std::ostream* os) {
    const auto cor = [](const std::optional<CorRGB>& c) {
        return c ? QStringLiteral("(%1,%2,%3)").arg(c->r).arg(c->g).arg(c->b).toStdString()
                 : std::string("-");
    };
    *os << "{texto \"" << a.texto.toStdString() << "\" alinhamento " << static_cast<int>(a.alinhamento)
        << " corTexto " << cor(a.corTexto) << " corFundo " << cor(a.corFundo) << " sublinhado "
        << a.sublinhado << " icone " << a.icone << " em " << a.iconeX << "," << a.iconeY << "}";
}

namespace {

// Base day of the fixture. The sample rows spread from the evening before it to just after
// midnight two days later.
const QDate Dia(2026, 3, 10);

// Minutes and seconds default to zero, so em(Dia, 0) is the midnight that opens the day.
QDateTime em(const QDate& d, int h, int m = 0, int s = 0) {
    return QDateTime(d, QTime(h, m, s));
}

// Rows are written and period limits are passed through this same conversion, so a limit and a row
// built from the same QDateTime hold the same moment.
DateTime dataHora(const QDateTime& momento) {
    return DateTime::fromQDateTime(momento);
}

// Gives each test a new schema-only database, a data module connected to it and the history object
// under test. The tests call the history object and then look at the result through
// dm_.QryQuelvanoGST, the very query it was given.
class HistoricoQuelvano : public ::testing::Test {
protected:
    HistoricoQuelvano() : historico_(dm_.QryQuelvanoGST) {}

    // Runs before each test body: the connection has to be open before the rows can go in, and
    // each test starts again from the same seven rows.
    void SetUp() override {
        abreBaseEmbutida(dm_.FCnxGestao, base_.caminho());

        db::Consulta ins(dm_.FCnxGestao);
        // Only the store and the moment vary between rows. The remaining columns get fixed values
        // because the reload tests don't look at them.
        ins.setTexto(QStringLiteral("INSERT INTO TAB_QUELVANO (COD_LOJA, DTA_CONSULTA, STATUS, CHEQSAT, "
                                    "FINALIZADORA, VAL_LIMITE, VAL_VENDA, VAL_SALDO_ANT, VAL_SALDO_POST) "
                                    "VALUES (:LOJA, :DTA, 'NC', 'OFF', '01', 0, 0, 0, 0)"));
        // Listed from oldest to newest, so a result that is newest first can't come from insertion
        // order. The first row lies one second before the midnight of Dia and the last one second
        // after the midnight two days later, which catches a period that is a second too wide at
        // either end.
        const std::vector<std::pair<int, QDateTime>> linhas = {
            {1, em(Dia.addDays(-1), 23, 59, 59)},
            {1, em(Dia, 0)},
            {7, em(Dia, 8, 15)},
            {2, em(Dia, 12)},
            {7, em(Dia.addDays(1), 0)},
            {1, em(Dia.addDays(1), 12)},
            {7, em(Dia.addDays(2), 0, 0, 1)},
        };
        for (const auto& [loja, momento] : linhas) {
            // The store is widened to 64 bits because that is the integer type in which this file
            // passes and reads back whole-number fields.
            ins.setParametro(QStringLiteral("LOJA"), std::int64_t{loja});
            ins.setParametro(QStringLiteral("DTA"), dataHora(momento));
            ins.executa();
        }
    }

    // Store and moment of every row of the loaded row set, fetching all of them.
    std::vector<std::pair<std::int64_t, QDateTime>> carregadas() {
        db::Consulta& q = dm_.QryQuelvanoGST;
        // Opening fetches just the first row, so the loop asks for blocks of up to 1000 until the
        // query reports that nothing more came. Without it linhasCarregadas() would count only the
        // part fetched so far.
        while (q.carregaMais(1000)) {
        }
        std::vector<std::pair<std::int64_t, QDateTime>> r;
        for (int i = 0; i < q.linhasCarregadas(); ++i) {
            // std::get throws when the field holds another type, so a store that isn't an integer
            // or a moment that isn't a DateTime fails the test instead of being converted.
            r.emplace_back(std::get<std::int64_t>(q.valor(i, QStringLiteral("COD_LOJA"))),
                           std::get<DateTime>(q.valor(i, QStringLiteral("DTA_CONSULTA"))).toQDateTime());
        }
        return r;
    }

    // Members are built in this order and destroyed in reverse. historico_ is constructed from a
    // query inside dm_, so it must come after dm_, and base_ comes first so that the database
    // outlives the connection to it.
    BaseGestaoTeste base_{ConteudoBase::Esquema};
    TDM dm_;
    THistoricoConsultas historico_;
};

using Linhas = std::vector<std::pair<std::int64_t, QDateTime>>;

// For the period from 10 to 11 March the row of the 11th at 00:00 is in, while the one at 12:00
// that day and the one at 23:59:59 on the 9th are out. That leaves four of the seven rows.
TEST_F(HistoricoQuelvano, PeriodIncludesBothMidnightsNewestFirst) {
    historico_.ConsultaQuelvano(0, dataHora(em(Dia, 0)), dataHora(em(Dia.addDays(1), 0)));
    db::Consulta& q = dm_.QryQuelvanoGST;
    ASSERT_TRUE(q.aberta());
    // Read before carregadas() fetches the rest, so it shows that the reload itself already places
    // the query on the newest row.
    EXPECT_EQ(q.campoDataHora("DTA_CONSULTA").toQDateTime(), em(Dia.addDays(1), 0)); // first row is current
    EXPECT_EQ(carregadas(),
              (Linhas{{7, em(Dia.addDays(1), 0)}, {2, em(Dia, 12)}, {7, em(Dia, 8, 15)}, {1, em(Dia, 0)}}));

    // The midnight row belongs to the next day's view as well.
    historico_.ConsultaQuelvano(0, dataHora(em(Dia.addDays(1), 0)), dataHora(em(Dia.addDays(2), 0)));
    EXPECT_EQ(carregadas(), (Linhas{{1, em(Dia.addDays(1), 12)}, {7, em(Dia.addDays(1), 0)}}));
}

// Taken literally, 15:30 on the 10th to 09:45 on the 11th would hold just the row at midnight of
// the 11th. The same four rows as for the midnight limits show that both limits are cut back to
// their dates.
TEST_F(HistoricoQuelvano, TimesOfTheLimitsAreIgnored) {
    historico_.ConsultaQuelvano(0, dataHora(em(Dia, 15, 30)), dataHora(em(Dia.addDays(1), 9, 45)));
    EXPECT_EQ(carregadas(),
              (Linhas{{7, em(Dia.addDays(1), 0)}, {2, em(Dia, 12)}, {7, em(Dia, 8, 15)}, {1, em(Dia, 0)}}));
}

// Store 0 stands for every store; another number sets a filter on the query. The four calls reuse
// one query, so a filter left over from an earlier call would show up in the next result.
TEST_F(HistoricoQuelvano, StoreFilterOverTheFetchedRows) {
    const DateTime inicio = dataHora(em(Dia, 0));
    const DateTime termino = dataHora(em(Dia.addDays(1), 0));
    db::Consulta& q = dm_.QryQuelvanoGST;

    historico_.ConsultaQuelvano(7, inicio, termino);
    EXPECT_TRUE(q.filtrado());
    EXPECT_EQ(carregadas(), (Linhas{{7, em(Dia.addDays(1), 0)}, {7, em(Dia, 8, 15)}}));

    historico_.ConsultaQuelvano(2, inicio, termino);
    EXPECT_EQ(carregadas(), (Linhas{{2, em(Dia, 12)}}));

    // Store 3 has no rows at all, and a filter without matches must leave an empty row set, not an
    // error.
    historico_.ConsultaQuelvano(3, inicio, termino);
    EXPECT_TRUE(q.vazia());

    // Back to every store: the filter is off again.
    historico_.ConsultaQuelvano(0, inicio, termino);
    EXPECT_FALSE(q.filtrado());
    EXPECT_EQ(carregadas().size(), 4u);
}

TEST_F(HistoricoQuelvano, ReloadIsAnnouncedBeforeAndAfterAlsoWhenItFails) {
    // What a view sees of each signal: whether the row set is open, and how many rows it holds.
    QStringList sinais;
    // Builds a slot that notes the state of the query at the moment the signal arrives. Reading it
    // after the call would show just the final state and hide what a view sees in between.
    const auto anota = [&](const char* sinal) {
        return [&sinais, sinal, this] {
            sinais << QStringLiteral("%1 %2 %3")
                          .arg(QLatin1String(sinal))
                          .arg(dm_.QryQuelvanoGST.aberta() ? "aberta" : "fechada")
                          .arg(dm_.QryQuelvanoGST.linhasCarregadas());
        };
    };
    QObject::connect(&historico_, &THistoricoConsultas::recargaIniciada, anota("inicio"));
    QObject::connect(&historico_, &THistoricoConsultas::recargaConcluida, anota("fim"));

    historico_.ConsultaQuelvano(0, dataHora(em(Dia, 0)), dataHora(em(Dia.addDays(1), 0)));
    // At the second start the row set is still open with its one row, so the announcement comes
    // before the old rows are dropped. The newest row of the period belongs to store 7, so the
    // single row fetched on opening already passes the filter.
    historico_.ConsultaQuelvano(7, dataHora(em(Dia, 0)), dataHora(em(Dia.addDays(1), 0)));
    // Opening fetches the first row only.
    EXPECT_EQ(sinais, (QStringList{"inicio fechada 0", "fim aberta 1", "inicio aberta 1", "fim aberta 1"}));

    sinais.clear();
    // Closing the connection closes the query as well, which is why the next start signal reports
    // a closed set with 0 rows.
    dm_.FCnxGestao.fecha();
    EXPECT_THROW(historico_.ConsultaQuelvano(0, dataHora(em(Dia, 0)), dataHora(em(Dia.addDays(1), 0))),
                 EBancoDados);
    // The closing signal arrives although the exception still reaches the caller. A view that
    // suspends its drawing at the start signal can thus rely on being told to resume.
    EXPECT_EQ(sinais, (QStringList{"inicio fechada 0", "fim fechada 0"}));
}

// The match is exact: "out" in lower case and " OFF" with a leading space give no text. CCF gives
// none either, since the cell decision below draws an icon for it.
TEST(HistoricoQuelvanoTextos, CheqSatShowsOnlyOutAndOff) {
    const std::vector<std::pair<QString, QString>> casos = {
        {"OUT", "OUT"}, {"OFF", "OFF"}, {"CCF", ""}, {"NC", ""}, {"", ""}, {"out", ""}, {" OFF", ""},
    };
    for (const auto& [valor, texto] : casos) {
        EXPECT_EQ(QryQuelvanoGSTCHEQSATGetText(valor), texto) << valor.toStdString();
    }
}

// One row of the cell table. Apart from the name and the expected result, the fields are the
// arguments of DBGridQuelvanoAparenciaCelula in call order.
struct CasoCelula {
    const char* nome;
    QString campo;
    // The type held here decides the formatting: money and floating-point values get two decimals,
    // an integer gets none, and a null value gives an empty text.
    db::Valor valor;
    // In these cases it matters only to the STATUS column, where the text ABORTADO turns the happy
    // face of an NC into the sad one.
    QString numCgcCpf;
    bool selecionada;
    QString mensagemCheqSat;
    QString mensagemPadrao;
    AparenciaCelula esperada;
};

// The defaults describe a plain cell: no text colour, no underline, no icon. The background stays
// unset here and is added by selecionada().
AparenciaCelula aparencia(QString texto, AparenciaCelula::Alinhamento alinhamento,
                          std::optional<CorRGB> cor = {}, bool sublinhado = false, int icone = icones::Nenhum,
                          int x = 0, int y = 0) {
    AparenciaCelula a;
    a.texto = std::move(texto);
    a.alinhamento = alinhamento;
    a.corTexto = cor;
    a.sublinhado = sublinhado;
    a.icone = icone;
    a.iconeX = x;
    a.iconeY = y;
    return a;
}

// Selection changes only the background; text colour, underline and icon must come through as they
// were.
AparenciaCelula selecionada(AparenciaCelula a) {
    a.corFundo = cores::Ambar;
    return a;
}

TEST(HistoricoQuelvanoCelulas, DecisionsByColumnAndValue) {
    using Al = AparenciaCelula::Alinhamento;
    const QString cpf = QStringLiteral("52998224725");
    const QString abortado = QStringLiteral("ABORTADO");
    const QString cheq = QStringLiteral("CHEQUE DEVOLVIDO");
    const QString padrao = QStringLiteral("CONSULTE");
    const auto texto = [](const char* t) { return db::Valor(QString::fromUtf8(t)); };

    // Message colours have an order: a message starting with the default text is green even if it
    // is also LIMITE EXCEDIDO or the CHEQSAT message. An empty default text is a prefix of
    // anything, so it paints every message green. Raw currency counts ten-thousandths: -100 is
    // -0,01 and red, and 12345678 is 1234,5678, shown rounded as 1.234,57. Negative amounts turn
    // red in VAL_SALDO_POST but not in VAL_SALDO_ANT. A moment at midnight shows its date alone,
    // and a zero moment shows nothing.
    const std::vector<CasoCelula> casos = {
        {"ChequeOUT", "CHEQSAT", texto("OUT"), cpf, false, cheq, padrao,
         aparencia("OUT", Al::Centro, cores::Vermelho, true)},
        {"ChequeOFF", "CHEQSAT", texto("OFF"), cpf, false, cheq, padrao,
         aparencia("OFF", Al::Centro, cores::Azul, true)},
        {"ChequeCCF", "CHEQSAT", texto("CCF"), cpf, false, cheq, padrao,
         aparencia("", Al::Centro, {}, false, icones::CaraTriste, 15, 2)},
        {"ChequeVazio", "CHEQSAT", texto(""), cpf, false, cheq, padrao,
         aparencia("", Al::Centro, {}, false, icones::Traco, 15, 2)},
        {"ChequeEspacos", "CHEQSAT", texto("   "), cpf, false, cheq, padrao,
         aparencia("", Al::Centro, {}, false, icones::Traco, 15, 2)},
        {"ChequeNC", "CHEQSAT", texto("NC"), cpf, false, cheq, padrao, aparencia("", Al::Centro)},
        {"ChequeOUTSelecionado", "CHEQSAT", texto("OUT"), cpf, true, cheq, padrao,
         selecionada(aparencia("OUT", Al::Centro, cores::Vermelho, true))},

        {"StatusNC", "STATUS", texto("NC"), cpf, false, cheq, padrao,
         aparencia("NC", Al::Direita, {}, false, icones::CaraFeliz, 1, 2)},
        {"StatusNCAbortado", "STATUS", texto("NC"), abortado, false, cheq, padrao,
         aparencia("NC", Al::Direita, {}, false, icones::CaraTriste, 1, 2)},
        {"Status51", "STATUS", texto("51"), cpf, false, cheq, padrao,
         aparencia("51", Al::Direita, {}, false, icones::CaraTriste, 1, 2)},
        {"StatusXXAbortado", "STATUS", texto("XX"), abortado, false, cheq, padrao,
         aparencia("XX", Al::Direita, {}, false, icones::CaraTriste, 1, 2)},

        {"SaldoPostNegativo", "VAL_SALDO_POST", Currency::fromUnits(-200), cpf, false, cheq, padrao,
         aparencia("-200,00", Al::Direita, cores::Vermelho)},
        {"SaldoPostCentavoNegativo", "VAL_SALDO_POST", Currency::fromRaw(-100), cpf, false, cheq, padrao,
         aparencia("-0,01", Al::Direita, cores::Vermelho)},
        {"SaldoPostZero", "VAL_SALDO_POST", Currency(), cpf, false, cheq, padrao,
         aparencia("0,00", Al::Direita)},
        {"SaldoPostReal", "VAL_SALDO_POST", 1234.5, cpf, false, cheq, padrao,
         aparencia("1.234,50", Al::Direita)},
        {"SaldoAntNegativoNaoColore", "VAL_SALDO_ANT", Currency::fromUnits(-50), cpf, false, cheq, padrao,
         aparencia("-50,00", Al::Direita)},

        {"MensagemLimite", "MENSAGEM", texto("LIMITE EXCEDIDO"), cpf, false, cheq, padrao,
         aparencia("LIMITE EXCEDIDO", Al::Esquerda, cores::Preto)},
        {"MensagemNaoCadastrado", "MENSAGEM", texto("NAO CADASTRADO"), cpf, false, cheq, padrao,
         aparencia("NAO CADASTRADO", Al::Esquerda, cores::Azul)},
        {"MensagemCpfInvalido", "MENSAGEM", texto("CPF INVALIDO"), cpf, false, cheq, padrao,
         aparencia("CPF INVALIDO", Al::Esquerda, cores::Marrom)},
        {"MensagemCheqSat", "MENSAGEM", texto("CHEQUE DEVOLVIDO"), cpf, false, cheq, padrao,
         aparencia("CHEQUE DEVOLVIDO", Al::Esquerda, cores::Vermelho)},
        {"MensagemPadrao", "MENSAGEM", texto("CONSULTE O GERENTE"), cpf, false, cheq, padrao,
         aparencia("CONSULTE O GERENTE", Al::Esquerda, cores::Verde)},
        {"MensagemMaisCurtaQueOPadrao", "MENSAGEM", texto("CONSULT"), cpf, false, cheq, padrao,
         aparencia("CONSULT", Al::Esquerda)},
        {"MensagemPadraoEmOutraCaixa", "MENSAGEM", texto("consulte o gerente"), cpf, false, cheq, padrao,
         aparencia("consulte o gerente", Al::Esquerda)},
        {"MensagemComum", "MENSAGEM", texto("SENHA CORRETA"), cpf, false, cheq, padrao,
         aparencia("SENHA CORRETA", Al::Esquerda)},
        {"PadraoVazioPintaTudoDeVerde", "MENSAGEM", texto("SENHA CORRETA"), cpf, false, cheq, "",
         aparencia("SENHA CORRETA", Al::Esquerda, cores::Verde)},
        {"PadraoVazioVenceLimite", "MENSAGEM", texto("LIMITE EXCEDIDO"), cpf, false, cheq, "",
         aparencia("LIMITE EXCEDIDO", Al::Esquerda, cores::Verde)},
        {"CheqSatVazioPintaMensagemVazia", "MENSAGEM", texto(""), cpf, false, "", padrao,
         aparencia("", Al::Esquerda, cores::Vermelho)},
        {"MensagemNulaComCheqSatVazio", "MENSAGEM", db::Valor(), cpf, false, "", padrao,
         aparencia("", Al::Esquerda, cores::Vermelho)},
        {"LimiteQueComecaComOPadrao", "MENSAGEM", texto("LIMITE EXCEDIDO"), cpf, false, cheq, "LIMITE",
         aparencia("LIMITE EXCEDIDO", Al::Esquerda, cores::Verde)},
        {"CheqSatIgualAoPadraoFicaVerde", "MENSAGEM", texto("CHEQUE DEVOLVIDO"), cpf, false, cheq, "CHEQUE",
         aparencia("CHEQUE DEVOLVIDO", Al::Esquerda, cores::Verde)},

        {"ClienteSelecionado", "DES_CLIENTE", texto("MARIA DA SILVA"), cpf, true, cheq, padrao,
         selecionada(aparencia("MARIA DA SILVA", Al::Esquerda))},
        {"Loja", "COD_LOJA", std::int64_t{7}, cpf, false, cheq, padrao, aparencia("7", Al::Direita)},
        {"DataEHora", "DTA_CONSULTA", dataHora(em(Dia, 14, 25, 36)), cpf, false, cheq, padrao,
         aparencia("10/03/2026 14:25:36", Al::Esquerda)},
        {"MeiaNoiteSoData", "DTA_CONSULTA", dataHora(em(Dia, 0)), cpf, false, cheq, padrao,
         aparencia("10/03/2026", Al::Esquerda)},
        {"MomentoZeroSemData", "DTA_CONSULTA", DateTime(), cpf, false, cheq, padrao,
         aparencia("", Al::Esquerda)},
        {"Limite", "VAL_LIMITE", Currency::fromRaw(12345678), cpf, true, cheq, padrao,
         selecionada(aparencia("1.234,57", Al::Direita))},
    };
    for (const CasoCelula& c : casos) {
        EXPECT_EQ(DBGridQuelvanoAparenciaCelula(c.campo, c.valor, c.numCgcCpf, c.selecionada,
                                                c.mensagemCheqSat, c.mensagemPadrao),
                  c.esperada)
            << c.nome;
    }
}

} // namespace
