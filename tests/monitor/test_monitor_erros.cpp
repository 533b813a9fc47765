/*
 * Checks the monitor's error list and debug trace, the search of a folder for RETAG entries, and
 * the in-memory table that stores the list. A message enters through GravaMTabErro, directly or
 * from the two handlers for unhandled failures, gets a stamp from a replaceable clock and ends up
 * as a row of the table, after which a signal carries the stored text to followers. A repeated
 * message raises a count on its row instead of adding another. The debug trace is kept apart from
 * that list and accepts lines only while debug mode is on. The recorders have to be connected
 * before the call they observe, since a signal isn't replayed.
 */
#include "monitor/ErrosDepuracao.h"
#include "monitor/VerificacaoPastaManda.h"
#include "platform/db/TabelaMemoria.h"
#include "util/Erro.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// The text that the fixture's fixed clock produces. It has 19 characters and the dash with its
// spaces 3 more, so an entry of 160 leaves 138 for the message.
const QString Carimbo = QStringLiteral("14/12/2026 06:30:27");

// The arguments of every emission of one signal.
template <typename Arg>
struct Gravador {
    template <typename Sinal>
    Gravador(TErrosDepuracao* obj, Sinal sinal) {
        // The slot holds the recorder's own address, so a recorder has to stay where it was
        // created. Its QObject member already rules out copying.
        QObject::connect(obj, sinal, &contexto, [this](Arg v) { valores.append(v); });
    }
    QObject contexto; // ends the connection with the recorder
    QList<Arg> valores;
};

// Counterpart of the recorder for signals where only the number of emissions matters.
struct Contador {
    template <typename Sinal>
    Contador(TErrosDepuracao* obj, Sinal sinal) {
        QObject::connect(obj, sinal, &contexto, [this] { ++vezes; });
    }
    QObject contexto;
    int vezes = 0;
};

// The clock stands still unless a test replaces it, so the stamps can be compared as text. The
// monitor is built on the table, which therefore has to be declared first.
class ErrosDepuracao : public ::testing::Test {
protected:
    ErrosDepuracao() {
        monitor.defineRelogio([] { return QDateTime(QDate(2026, 12, 14), QTime(6, 30, 27)); });
    }

    // A row number beyond the end reads as an empty string and doesn't throw, so tests that read
    // several entries assert the number of rows first.
    QString entrada(int linha) const { return tabela.valor(linha, QStringLiteral("DES_ERRO")); }

    // One column, 160 characters wide. The table does the cutting at that width.
    db::TabelaMemoria tabela{{{QStringLiteral("DES_ERRO"), 160, QStringLiteral("Descrição Erro")}}};
    TErrosDepuracao monitor{tabela};
};

TEST_F(ErrosDepuracao, EntryIsStampDashAndMessageInOrderOfArrival) {
    Gravador<QString> gravados(&monitor, &TErrosDepuracao::erroGravado);
    monitor.GravaMTabErro(QStringLiteral("Erro ao tentar reconectar-se ao banco de dados x"));
    monitor.GravaMTabErro(QStringLiteral("segunda"));

    ASSERT_EQ(tabela.quantidade(), 2);
    EXPECT_EQ(entrada(0), Carimbo + " - Erro ao tentar reconectar-se ao banco de dados x");
    EXPECT_EQ(entrada(1), Carimbo + " - segunda");
    // The current row follows the newest entry, counted from 0.
    EXPECT_EQ(tabela.linhaAtual(), 1);
    ASSERT_EQ(gravados.valores.size(), 2);
    // Followers get the entry with its stamp, not the bare message that was passed in.
    EXPECT_EQ(gravados.valores.at(1), Carimbo + " - segunda");
}

TEST_F(ErrosDepuracao, LongMessageKeepsTheFirst160CharactersWithTheStamp) {
    QString mensagem;
    for (int i = 0; i < 200; ++i) {
        // Cycling through the alphabet makes neighbouring characters differ, so text cut at the
        // wrong place can't pass for the right one.
        mensagem.append(QChar(u'a' + i % 26));
    }
    Gravador<QString> gravados(&monitor, &TErrosDepuracao::erroGravado);
    monitor.GravaMTabErro(mensagem);

    // The limit applies to the stamped text: 19 + 3 + 200 = 222 characters go in, and the last 62
    // of the message are lost.
    const QString esperado = (Carimbo + " - " + mensagem).left(160);
    EXPECT_EQ(entrada(0), esperado);
    EXPECT_EQ(entrada(0).size(), 160);
    // What the window and the headless front end show is what the list holds.
    EXPECT_EQ(gravados.valores, QList<QString>{esperado});
}

TEST_F(ErrosDepuracao, FailureToWriteDropsTheEntrySilently) {
    // The return type is written out because the body only throws; the lambda would otherwise be
    // deduced to return void and wouldn't fit a clock.
    monitor.defineRelogio([]() -> QDateTime { throw std::runtime_error("relógio"); });
    EXPECT_NO_THROW(monitor.GravaMTabErro(QStringLiteral("x")));
    EXPECT_EQ(tabela.quantidade(), 0);

    // A list without the DES_ERRO column makes the append itself fail.
    db::TabelaMemoria outra{{{QStringLiteral("OUTRA"), 10, QString()}}};
    TErrosDepuracao semColuna(outra);
    EXPECT_NO_THROW(semColuna.GravaMTabErro(QStringLiteral("x")));
    EXPECT_EQ(outra.quantidade(), 0);
}

// This handler takes a failure text, puts the fixed prefix before it and lists the result like any
// other message.
TEST_F(ErrosDepuracao, UnhandledFailureMakesExactlyOneEntryWithThePrefix) {
    monitor.appevPrincipalException(QStringLiteral("Arquivo em uso"));
    ASSERT_EQ(tabela.quantidade(), 1);
    EXPECT_EQ(entrada(0), Carimbo + " - Exceção não tratada em bloco protegido: Arquivo em uso");
}

// Three kinds of failure reach the list: the program's own exception, a standard one, and a thrown
// int, which carries no text and gets a generic one. The run that succeeds adds nothing, so the
// int's entry is at index 2.
TEST_F(ErrosDepuracao, ProtectedRunTurnsAnyFailureIntoTheEntry) {
    monitor.executaProtegido([] { throw EArquivo(QStringLiteral("Acesso negado à pasta")); });
    monitor.executaProtegido([] { throw std::runtime_error("falha padrão"); });
    monitor.executaProtegido([] {});
    monitor.executaProtegido([] { throw 42; });

    ASSERT_EQ(tabela.quantidade(), 3);
    EXPECT_EQ(entrada(0), Carimbo + " - Exceção não tratada em bloco protegido: Acesso negado à pasta");
    EXPECT_EQ(entrada(1), Carimbo + " - Exceção não tratada em bloco protegido: falha padrão");
    EXPECT_EQ(entrada(2), Carimbo + " - Exceção não tratada em bloco protegido: Exceção desconhecida");
}

// The action lists a message itself and then fails. The two texts differ, so the second is not
// taken for a repeat of the first.
TEST_F(ErrosDepuracao, FailureAlreadyListedByTheExchangeMakesTwoEntries) {
    monitor.executaProtegido([this] {
        monitor.GravaMTabErro(
            QStringLiteral("Existe arquivos temporários PDVTMP já processados, mas perdidos na pasta /m"));
        throw EArquivo(QStringLiteral("disco cheio"));
    });
    ASSERT_EQ(tabela.quantidade(), 2);
    EXPECT_EQ(entrada(1), Carimbo + " - Exceção não tratada em bloco protegido: disco cheio");
}

// A service runs for months: the list keeps the most recent entries only, in their order, and what
// it tells its followers is what it holds.
TEST_F(ErrosDepuracao, ListKeepsTheMostRecentEntriesUpToItsBound) {
    const int limite = TErrosDepuracao::LimiteEntradas;
    Gravador<QString> gravados(&monitor, &TErrosDepuracao::erroGravado);
    for (int i = 0; i < limite + 25; ++i) {
        // The number makes each message distinct; equal texts would be counted on one row and the
        // list would never fill.
        monitor.GravaMTabErro(QStringLiteral("falha %1").arg(i));
    }
    ASSERT_EQ(tabela.quantidade(), limite);
    EXPECT_EQ(tabela.descartadas(), 25);
    // The oldest entries leave first: after 25 too many, messages 0 to 24 are gone and number 25
    // heads the list.
    EXPECT_EQ(entrada(0), Carimbo + " - falha 25");
    EXPECT_EQ(entrada(limite - 1), Carimbo + QStringLiteral(" - falha %1").arg(limite + 24));
    EXPECT_EQ(tabela.linhaAtual(), limite - 1);
    // Dropping old rows doesn't reduce the signals: each new entry was announced, including those
    // no longer held.
    EXPECT_EQ(gravados.valores.size(), limite + 25);
    EXPECT_EQ(gravados.valores.last(), entrada(limite - 1));

    // A message whose entry has left the list is an entry of its own again.
    monitor.GravaMTabErro(QStringLiteral("falha 0"));
    EXPECT_EQ(entrada(limite - 1), Carimbo + " - falha 0");
    EXPECT_EQ(monitor.ocorrencias(limite - 1), 1);
}

// A failure that recurs on every tick (a request refused twice a second for hours) is counted on
// its entry, not added again; the journal hears of it at most once a minute, with the count.
TEST_F(ErrosDepuracao, RepeatsAreCountedOnTheirEntryAndRemindedAtMostOnceAMinute) {
    QDateTime agora(QDate(2026, 12, 14), QTime(6, 30, 27));
    // The clock reads the local variable by reference, so moving agora moves the monitor's time.
    monitor.defineRelogio([&agora] { return agora; });
    Gravador<QString> gravados(&monitor, &TErrosDepuracao::erroGravado);
    Gravador<QString> lembretes(&monitor, &TErrosDepuracao::erroRepetido);
    const QString repetida = QStringLiteral("Exceção não tratada em bloco protegido: disco cheio");

    monitor.GravaMTabErro(repetida);
    // An entry in between shows that a repeat is looked up in the whole list and not just compared
    // with the last row.
    monitor.GravaMTabErro(QStringLiteral("outra"));
    // 119 steps of half a second make 59.5 seconds, just short of the minute that allows a
    // reminder.
    for (int i = 0; i < 119; ++i) { // twice a second for a minute
        agora = agora.addMSecs(500);
        monitor.GravaMTabErro(repetida);
    }
    EXPECT_TRUE(lembretes.valores.isEmpty()) << lembretes.valores.join('|').toStdString();
    // Now exactly 60 seconds have passed, at 06:31:27. The count is the first entry, 119 repeats
    // and this one, 121 in all. The next repeat, 30 seconds later, raises it to 122 but sends no
    // reminder.
    agora = agora.addMSecs(500); // a minute after the entry
    monitor.GravaMTabErro(repetida);
    agora = agora.addSecs(30);
    monitor.GravaMTabErro(repetida);

    ASSERT_EQ(tabela.quantidade(), 2);
    // The row keeps the stamp of the first occurrence and its text without the count, which is
    // available through ocorrencias() and in the reminder.
    EXPECT_EQ(entrada(0), Carimbo + " - " + repetida);
    EXPECT_EQ(entrada(1), Carimbo + " - outra");
    EXPECT_EQ(monitor.ocorrencias(0), 122);
    EXPECT_EQ(monitor.ocorrencias(1), 1);
    EXPECT_EQ(gravados.valores.size(), 2);
    EXPECT_EQ(lembretes.valores, QList<QString>{"14/12/2026 06:31:27 - " + repetida +
                                                " (121 ocorrências desde " + Carimbo + ")"});
    // A repeat of row 0 doesn't move the current row away from the newest entry.
    EXPECT_EQ(tabela.linhaAtual(), 1);

    // The minute runs from the last reminder: 06:31:27 plus 30 and 30 seconds is 06:32:27, and the
    // count has reached 123.
    agora = agora.addSecs(30); // a minute after the reminder
    monitor.GravaMTabErro(repetida);
    ASSERT_EQ(lembretes.valores.size(), 2);
    EXPECT_EQ(lembretes.valores.at(1),
              "14/12/2026 06:32:27 - " + repetida + " (123 ocorrências desde " + Carimbo + ")");
}

TEST_F(ErrosDepuracao, TraceOnlyWithDebugModeOn) {
    EXPECT_FALSE(monitor.modoDepuracao());
    EXPECT_FALSE(monitor.depuracaoHabilitada());
    Gravador<QString> linhas(&monitor, &TErrosDepuracao::linhaDepuracaoGravada);

    // With the mode off a line is dropped for good; it doesn't appear later when the mode is
    // switched on.
    monitor.PR_ModoDepuracao(QStringLiteral("antes"));
    EXPECT_TRUE(monitor.linhasDepuracao().isEmpty());
    EXPECT_TRUE(linhas.valores.isEmpty());

    Gravador<bool> habilitada(&monitor, &TErrosDepuracao::depuracaoHabilitadaAlterada);
    monitor.setModoDepuracao(true);
    EXPECT_TRUE(monitor.depuracaoHabilitada());
    monitor.PR_ModoDepuracao(QStringLiteral("Entrada - 01..."));
    EXPECT_EQ(monitor.linhasDepuracao(), QStringList{Carimbo + " || Entrada - 01..."});
    EXPECT_EQ(linhas.valores, monitor.linhasDepuracao());
    EXPECT_EQ(habilitada.valores, QList<bool>{true});
    // The trace is not the error list.
    EXPECT_EQ(tabela.quantidade(), 0);
}

TEST_F(ErrosDepuracao, SwitchingOffKeepsTheLinesAndDisablesTheView) {
    Gravador<bool> modo(&monitor, &TErrosDepuracao::modoDepuracaoAlterado);
    monitor.setModoDepuracao(true);
    // Setting the value it already has must not emit again, so the recorder below holds one true
    // and one false for three calls.
    monitor.setModoDepuracao(true);
    monitor.PR_ModoDepuracao(QStringLiteral("um"));
    monitor.setModoDepuracao(false);
    monitor.PR_ModoDepuracao(QStringLiteral("dois"));

    EXPECT_EQ(monitor.linhasDepuracao(), QStringList{Carimbo + " || um"});
    EXPECT_FALSE(monitor.depuracaoHabilitada());
    EXPECT_EQ(modo.valores, (QList<bool>{true, false}));
}

TEST_F(ErrosDepuracao, ClearingEmptiesTheTraceWithOrWithoutDebugMode) {
    // The second pass switches the mode off before clearing. Lines survive switching off, so there
    // is still something to clear.
    for (const bool ligadoAoLimpar : {true, false}) {
        SCOPED_TRACE(ligadoAoLimpar);
        monitor.setModoDepuracao(true);
        monitor.PR_ModoDepuracao(QStringLiteral("linha"));
        monitor.setModoDepuracao(ligadoAoLimpar);
        // Created anew in each pass, so its connection ends with the pass and the count starts at
        // 0.
        Contador limpa(&monitor, &TErrosDepuracao::depuracaoLimpa);
        monitor.limpaDepuracao();
        EXPECT_TRUE(monitor.linhasDepuracao().isEmpty());
        EXPECT_EQ(limpa.vezes, 1);
        EXPECT_EQ(monitor.modoDepuracao(), ligadoAoLimpar);
    }
    // Clearing the trace must leave the error list alone.
    monitor.GravaMTabErro(QStringLiteral("fica"));
    monitor.limpaDepuracao();
    EXPECT_EQ(tabela.quantidade(), 1);
}

// --- folder check ---

struct CasoPasta {
    const char* nome;
    // Whether the entry is made as a folder; a match depends on the name and not on the kind.
    bool comoPasta;
    bool existe;
};

class VerificaPasta : public ::testing::TestWithParam<CasoPasta> {};

TEST_P(VerificaPasta, FindsRetagOfAnyKindIgnoringCase) {
    const CasoPasta caso = GetParam();
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString caminho = pasta.filePath(QString::fromUtf8(caso.nome));
    if (caso.comoPasta) {
        ASSERT_TRUE(QDir().mkdir(caminho));
    } else {
        // Opening for writing creates the empty file, and leaving this block closes it before the
        // folder is searched.
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(existeArquivoRetag(pasta.path()), caso.existe);
}

// A name matches when it starts with RETAG and the dot, in any case. XRETAG.001 has the text in
// the wrong place and RETAGX lacks the dot.
INSTANTIATE_TEST_SUITE_P(
    Casos, VerificaPasta,
    ::testing::Values(CasoPasta{"RETAG.001", false, true}, CasoPasta{"retag.001", false, true},
                      CasoPasta{"RETAG.001", true, true}, CasoPasta{"retag.001", true, true},
                      CasoPasta{"PDVTMP.001", false, false}, CasoPasta{"XRETAG.001", false, false},
                      CasoPasta{"RETAGX", false, false}));

TEST(VerificaPasta, MissingOrEmptyFolderHasNone) {
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    EXPECT_FALSE(existeArquivoRetag(pasta.path()));
    // A folder that doesn't exist, or an empty path, answers "none" and raises nothing.
    EXPECT_FALSE(existeArquivoRetag(pasta.filePath(QStringLiteral("nao-existe"))));
    EXPECT_FALSE(existeArquivoRetag(QString()));
}

// --- in-memory table ---

TEST(TabelaMemoria, CutsToTheWidthKeepingOrderAndCurrentRow) {
    // Column A is cut at 3 characters, while a width of 0 in column B means no limit.
    db::TabelaMemoria t{
        {{QStringLiteral("A"), 3, QStringLiteral("Rótulo A")}, {QStringLiteral("B"), 0, QString()}}};
    EXPECT_EQ(t.linhaAtual(), -1);
    t.acrescenta(QStringLiteral("A"), QStringLiteral("abcdef"));
    // The lower-case name finds column B. Each call adds a row of its own, so A stays empty in
    // this one and B in the first.
    t.acrescenta(QStringLiteral("b"), QStringLiteral("sem limite de largura"));
    ASSERT_EQ(t.quantidade(), 2);
    EXPECT_EQ(t.valor(0, QStringLiteral("A")), QStringLiteral("abc"));
    EXPECT_EQ(t.valor(0, QStringLiteral("B")), QString());
    EXPECT_EQ(t.valor(1, QStringLiteral("B")), QStringLiteral("sem limite de largura"));
    EXPECT_EQ(t.linhaAtual(), 1);
    EXPECT_EQ(t.valor(5, QStringLiteral("A")), QString());
    EXPECT_EQ(t.colunas().at(0).rotulo, QStringLiteral("Rótulo A"));
}

TEST(TabelaMemoria, UnknownColumnFailsWithoutAdding) {
    db::TabelaMemoria t{{{QStringLiteral("DES_ERRO"), 160, QString()}}};
    EXPECT_THROW(t.acrescenta(QStringLiteral("OUTRA"), QStringLiteral("x")), EBancoDados);
    EXPECT_EQ(t.quantidade(), 0);
    // The column is checked even though the table has no rows: an unknown column throws, whereas
    // an unknown row of a known column gives an empty text.
    EXPECT_THROW(t.valor(0, QStringLiteral("OUTRA")), EBancoDados);
}

TEST(TabelaMemoria, CutDoesNotSplitASurrogatePair) {
    db::TabelaMemoria t{{{QStringLiteral("A"), 3, QString()}}};
    // "ab" followed by a character outside the basic plane (two UTF-16 units).
    t.acrescenta(QStringLiteral("A"), QStringLiteral("ab") + QString::fromUcs4(U"\U0001F600") + "c");
    // Cutting at 3 units would keep half of the pair, so the cut falls back to 2 and the whole
    // character goes.
    EXPECT_EQ(t.valor(0, QStringLiteral("A")), QStringLiteral("ab"));
}

} // namespace
