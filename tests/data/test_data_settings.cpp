/*
 * Checks how ParametrosComportamento carries its twelve settings between memory and QUELVANO.ini.
 * The shared fixture points one settings object at a temporary folder and records its signals;
 * tests put raw bytes there, call leIni, look at the getters and recorded names, then call
 * gravaIni and compare the bytes on disk. setPastaIni has to come before either call, as it
 * decides which file they use. What a save writes depends on what went before: after a completed
 * load it also adds missing keys, without one it writes only changed settings. The ParametrosFaixa
 * tests use the setters alone, with no file.
 */
#include "data/ParametrosComportamento.h"
#include "util/Cp1252.h"
#include "util/Erro.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using P = ParametrosComportamento;

// The order in which a load emits its change signals. It is not the order of saving, where
// HoraEnc, MinutoEnc and encerramentoAutomatico come first. The entries also serve as Qt property
// names, so their case must match exactly.
const QStringList OrdemCarga = {"IniMinimizado",     "IniAtivado",      "EnvDescConv",
                                "VerSenhaPinPad",    "CodFon",          "sequenciaVerificacao",
                                "integracaoCheques", "HoraEnc",         "MinutoEnc",
                                "PorLoja",           "StatusBloqueado", "encerramentoAutomatico"};

// GoogleTest builds a new fixture for each test, so the folder, the settings object and the
// recorded names never carry over from one test to the next.
class ParametrosIni : public ::testing::Test {
protected:
    // The recorders are connected before the test body runs, so they come ahead of any reaction a
    // test connects itself, and Qt calls them first. A failed ASSERT here keeps the body from
    // running.
    void SetUp() override {
        ASSERT_TRUE(pasta.isValid());
        p.setPastaIni(pasta.path());
        registra(&P::IniMinimizadoAlterado, "IniMinimizado");
        registra(&P::IniAtivadoAlterado, "IniAtivado");
        registra(&P::EnvDescConvAlterado, "EnvDescConv");
        registra(&P::VerSenhaPinPadAlterado, "VerSenhaPinPad");
        registra(&P::CodFonAlterado, "CodFon");
        registra(&P::sequenciaVerificacaoAlterado, "sequenciaVerificacao");
        registra(&P::integracaoChequesAlterado, "integracaoCheques");
        registra(&P::HoraEncAlterado, "HoraEnc");
        registra(&P::MinutoEncAlterado, "MinutoEnc");
        registra(&P::PorLojaAlterado, "PorLoja");
        registra(&P::StatusBloqueadoAlterado, "StatusBloqueado");
        registra(&P::encerramentoAutomaticoAlterado, "encerramentoAutomatico");
        registra(&P::carregado, "carregado");
    }

    // Records every change signal, and the end of loading, in the order they run.
    template <typename Sinal>
    void registra(Sinal sinal, const char* nome) {
        // The lambda takes no arguments, which lets one template serve signals carrying bool, int,
        // text or nothing. registro is the context object: the connections end when it is
        // destroyed.
        QObject::connect(&p, sinal, &registro, [this, nome] { emitidos.append(QString::fromLatin1(nome)); });
    }

    // The name is spelled out instead of being asked from caminhoIni(), so a change of file name
    // in the class would show up as failures here.
    QString caminho() const { return pasta.filePath(QStringLiteral("QUELVANO.ini")); }

    // Opening with WriteOnly empties an existing file, so a second call replaces the content.
    // Without the Text flag the bytes, line ends included, reach the disk as given. A failed
    // ASSERT leaves only this helper, not the calling test.
    void escreve(const QByteArray& bytes) const {
        QFile f(caminho());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    // A file that cannot be opened gives an empty array, the same as an empty file; tests that
    // care about absence ask QFile::exists instead.
    QByteArray conteudo() const {
        QFile f(caminho());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Deleted with its content when the fixture goes. Members are destroyed in reverse order, so
    // registro drops its connections before p is destroyed.
    QTemporaryDir pasta;
    ParametrosComportamento p;
    QObject registro;
    // Names in order of emission. Setters called by a test add to it too, so tests clear it before
    // the load they want to observe.
    QStringList emitidos;
};

// HoraEnc and MinutoEnc are compared with a null QString, which Qt treats as equal to an empty
// one. EXPECT rather than ASSERT makes one run report each setting that is off.
void esperaPadroes(const ParametrosComportamento& q) {
    EXPECT_FALSE(q.IniMinimizado());
    EXPECT_FALSE(q.IniAtivado());
    EXPECT_FALSE(q.EnvDescConv());
    EXPECT_FALSE(q.VerSenhaPinPad());
    EXPECT_FALSE(q.CodFon());
    EXPECT_EQ(q.sequenciaVerificacao(), 0);
    EXPECT_EQ(q.integracaoCheques(), 0);
    EXPECT_EQ(q.HoraEnc(), QString());
    EXPECT_EQ(q.MinutoEnc(), QString());
    EXPECT_FALSE(q.PorLoja());
    EXPECT_EQ(q.StatusBloqueado(), 0);
    EXPECT_FALSE(q.encerramentoAutomatico());
    EXPECT_TRUE(q.camposHoraHabilitados());
}

// Having no file is not an error: leIni returns normally, leaves the defaults and still announces
// the end of loading.
TEST_F(ParametrosIni, WithoutAFileTheDefaultsStayAndSavingWritesTheTwelveKeys) {
    p.leIni();
    esperaPadroes(p);
    EXPECT_EQ(emitidos, QStringList{"carregado"});
    // Loading alone must not create the file.
    EXPECT_FALSE(QFile::exists(caminho()));

    // The completed load makes all twelve keys due for writing although no value was changed.
    // Without that load the same call would create nothing, as
    // WithoutALoadSavingWritesOnlyWhatChanged shows.
    p.gravaIni();
    // Keys appear in the order they are saved, each written by itself.
    EXPECT_EQ(conteudo(), QByteArray("[COMPORTAMENTO]\r\n"
                                     "HoraEnc=\r\n"
                                     "MinutoEnc=\r\n"
                                     "encerramentoAutomatico=0\r\n"
                                     "IniMinimizado=0\r\n"
                                     "IniAtivado=0\r\n"
                                     "EnvDescConv=0\r\n"
                                     "VerSenhaPinPad=0\r\n"
                                     "CodFon=0\r\n"
                                     "sequenciaVerificacao=0\r\n"
                                     "integracaoCheques=0\r\n"
                                     "PorLoja=0\r\n"
                                     "StatusBloqueado=0\r\n"));
}

// Each value set here differs from its default, so a key lost while saving or loading shows up as
// a mismatch.
TEST_F(ParametrosIni, SavingAndReadingBackGivesTheSameValues) {
    p.setIniMinimizado(true);
    p.setIniAtivado(true);
    p.setEnvDescConv(true);
    p.setVerSenhaPinPad(true);
    p.setCodFon(true);
    p.setSequenciaVerificacao(1);
    p.setIntegracaoCheques(1);
    p.setHoraEnc(QStringLiteral("07"));
    p.setMinutoEnc(QStringLiteral("05"));
    p.setPorLoja(true);
    // The lowest index accepted; it checks that the minus sign survives the trip.
    p.setStatusBloqueado(-1);
    p.setEncerramentoAutomatico(true);
    p.gravaIni();

    // A second object is needed so that the values compared come from the file and not from p's
    // memory.
    ParametrosComportamento q;
    q.setPastaIni(pasta.path());
    q.leIni();
    for (const QString& chave : OrdemCarga) {
        EXPECT_EQ(q.property(chave.toLatin1().constData()), p.property(chave.toLatin1().constData()))
            << chave.toStdString();
    }
    // This state has no key in the file, so it has to follow from the settings just loaded.
    EXPECT_FALSE(q.camposHoraHabilitados());
}

// One line of the file and the property it should end up in. linha may spell the key in another
// case, while chave must be the exact property name. A literal such as "07" is held by the
// QVariant as a QString.
struct CasoValor {
    const char* linha; // written under [COMPORTAMENTO]
    const char* chave;
    QVariant esperado;
};

// Joins the file fixture with GoogleTest's parameters, so each case gets its own folder and an
// object still at its defaults.
class ParametrosIniValor : public ParametrosIni, public ::testing::WithParamInterface<CasoValor> {};

TEST_P(ParametrosIniValor, ReadsEachValueByItsKeysRule) {
    const CasoValor caso = GetParam();
    // The helper adds the header and the line end, so a case holds just the line under test.
    escreve(QByteArray("[COMPORTAMENTO]\r\n") + caso.linha + "\r\n");
    p.leIni();
    EXPECT_EQ(p.property(caso.chave), caso.esperado) << caso.linha;
}

// Index values end up between -1 and 1: 7 becomes 1 and -3 becomes -1. A number must take up the
// whole value, so 1x is refused, and 99999999999 is refused because it exceeds the 32-bit maximum
// of 2147483647. Only the first equals sign separates name from value, which is why a=b arrives
// whole, and a pair of quotes around a text is removed.
INSTANTIATE_TEST_SUITE_P(
    Casos, ParametrosIniValor,
    ::testing::Values(
        // Choice indexes are brought into range; -1 (no item chosen) is kept.
        CasoValor{"sequenciaVerificacao=7", "sequenciaVerificacao", 1},
        CasoValor{"StatusBloqueado=-3", "StatusBloqueado", -1},
        CasoValor{"StatusBloqueado=-1", "StatusBloqueado", -1},
        CasoValor{"integracaoCheques=2", "integracaoCheques", 1},
        // Yes/no is a whole number, any non-zero meaning yes; anything else gives the default.
        CasoValor{"IniAtivado=1", "IniAtivado", true}, CasoValor{"IniAtivado=2", "IniAtivado", true},
        CasoValor{"IniAtivado=-1", "IniAtivado", true}, CasoValor{"IniAtivado=0", "IniAtivado", false},
        CasoValor{"IniAtivado=True", "IniAtivado", false}, CasoValor{"IniAtivado=", "IniAtivado", false},
        CasoValor{"IniAtivado=1x", "IniAtivado", false}, CasoValor{"CodFon=99999999999", "CodFon", false},
        CasoValor{"sequenciaVerificacao=abc", "sequenciaVerificacao", 0},
        // Hexadecimal after 0x or $.
        CasoValor{"PorLoja=0x1", "PorLoja", true}, CasoValor{"PorLoja=$1", "PorLoja", true},
        CasoValor{"EnvDescConv=0X0", "EnvDescConv", false},
        CasoValor{"sequenciaVerificacao=$1", "sequenciaVerificacao", 1},
        // Blanks around names and values do not count; texts are taken as written.
        CasoValor{"  VerSenhaPinPad  =  1  ", "VerSenhaPinPad", true},
        CasoValor{"HoraEnc=07", "HoraEnc", "07"}, CasoValor{"HoraEnc= 7 ", "HoraEnc", "7"},
        CasoValor{"MinutoEnc=\"05\"", "MinutoEnc", "05"}, CasoValor{"MinutoEnc=a=b", "MinutoEnc", "a=b"},
        // Names match without regard to case.
        CasoValor{"inIMINimizado=1", "IniMinimizado", true}, CasoValor{"HORAENC=23", "HoraEnc", "23"},
        CasoValor{"ENCERRAMENTOAUTOMATICO=1", "encerramentoAutomatico", true}));

// When sections or keys are repeated, reading and saving must pick the same one; otherwise a saved
// change would be hidden by an older line at the next load.
TEST_F(ParametrosIni, SectionIgnoresCaseAndTheFirstOccurrenceCounts) {
    escreve("IniAtivado=1\n"      // before any section: not a setting
            "[Outra]\nCodFon=1\n" // another section
            "[comportamento]\nEnvDescConv=1\nEnvDescConv=0\nlinha sem igual\n=9\n"
            "[COMPORTAMENTO]\nPorLoja=1\nEnvDescConv=0\n");
    // EnvDescConv is 1 on its first line and 0 on its second, so it loads as true. The second
    // section is ignored as a whole, which leaves PorLoja false. The line without an equals sign
    // and the one without a name are passed over without an error.
    p.leIni();
    EXPECT_FALSE(p.IniAtivado());
    EXPECT_FALSE(p.CodFon());
    EXPECT_TRUE(p.EnvDescConv());
    EXPECT_FALSE(p.PorLoja());

    // Saving changes the first section's first key too, and adds missing keys to that section.
    p.setEnvDescConv(false);
    // The first EnvDescConv line goes from 1 to 0 in place, and the duplicate below it, already 0,
    // is left where it was.
    p.gravaIni();
    const QByteArray salvo = conteudo();
    EXPECT_TRUE(
        salvo.startsWith("IniAtivado=1\n[Outra]\nCodFon=1\n[comportamento]\nEnvDescConv=0\nEnvDescConv=0\n"
                         "linha sem igual\n=9\nHoraEnc=\n"))
        << salvo.toStdString();
    // The added keys end right before the second header, and the section under that header comes
    // back unchanged, PorLoja=1 included.
    EXPECT_TRUE(salvo.endsWith("StatusBloqueado=0\n[COMPORTAMENTO]\nPorLoja=1\nEnvDescConv=0\n"))
        << salvo.toStdString();
}

// The file may hold settings this class knows nothing about, so a save edits lines in place
// instead of writing the file anew.
TEST_F(ParametrosIni, SavingKeepsOtherKeysSectionsCommentsAndLineEnds) {
    escreve("; configurado pela instalação\r\n"
            "[Geral]\r\n"
            "Versao=3\r\n"
            "\r\n"
            "[COMPORTAMENTO]\r\n"
            "HoraEnc=22\r\n"
            "Extra=abc ; mantido\r\n"
            "IniAtivado=1\r\n"
            "\r\n"
            "[Depois]\r\n"
            "Chave=\xE9\r\n"); // é in Windows-1252
    p.leIni();
    EXPECT_EQ(p.HoraEnc(), QStringLiteral("22"));
    EXPECT_TRUE(p.IniAtivado());
    // One key that the file already has and one that it lacks, to exercise both replacing and
    // adding.
    p.setHoraEnc(QStringLiteral("23"));
    p.setMinutoEnc(QStringLiteral("59"));
    p.gravaIni();
    // HoraEnc changes where it stands and IniAtivado keeps its place. The missing keys follow the
    // section's last key in saving order, ahead of the blank line, so that line still separates
    // the section from [Depois]. The byte E9 comes back as a single byte.
    EXPECT_EQ(conteudo(), QByteArray("; configurado pela instalação\r\n"
                                     "[Geral]\r\n"
                                     "Versao=3\r\n"
                                     "\r\n"
                                     "[COMPORTAMENTO]\r\n"
                                     "HoraEnc=23\r\n"
                                     "Extra=abc ; mantido\r\n"
                                     "IniAtivado=1\r\n"
                                     "MinutoEnc=59\r\n"
                                     "encerramentoAutomatico=0\r\n"
                                     "IniMinimizado=0\r\n"
                                     "EnvDescConv=0\r\n"
                                     "VerSenhaPinPad=0\r\n"
                                     "CodFon=0\r\n"
                                     "sequenciaVerificacao=0\r\n"
                                     "integracaoCheques=0\r\n"
                                     "PorLoja=0\r\n"
                                     "StatusBloqueado=0\r\n"
                                     "\r\n"
                                     "[Depois]\r\n"
                                     "Chave=\xE9\r\n"));
}

// The line-end style is taken from the file: a file with bare LF gets LF on the added lines too.
TEST_F(ParametrosIni, FileWithLfOnlyAndNoFinalBreakStaysSo) {
    escreve("[Outra]\nA=1");
    p.leIni();
    p.setHoraEnc(QStringLiteral("é"));
    p.gravaIni();
    const QByteArray salvo = conteudo();
    // A break is added after A=1, or the new header would run on from that line. The é is written
    // as the single Windows-1252 byte E9.
    EXPECT_TRUE(salvo.startsWith("[Outra]\nA=1\n[COMPORTAMENTO]\nHoraEnc=\xE9\nMinutoEnc=\n"))
        << salvo.toStdString();
    // The result does end in a break, because each added key line carries its own; the missing
    // final break is not reproduced.
    EXPECT_TRUE(salvo.endsWith("StatusBloqueado=0\n"));
    EXPECT_FALSE(salvo.contains('\r'));
}

// A break inside a value would start a new line in the file and so forge a key. Both CR and LF are
// dropped, not replaced: the text is stored as HoraEnc=1IniAtivado=1 on one line, and reading it
// splits at the first equals sign.
TEST_F(ParametrosIni, TextWithALineBreakCreatesNoKeys) {
    p.setHoraEnc(QStringLiteral("1\r\nIniAtivado=1"));
    p.gravaIni();
    ParametrosComportamento q;
    q.setPastaIni(pasta.path());
    q.leIni();
    EXPECT_FALSE(q.IniAtivado());
    EXPECT_EQ(q.HoraEnc(), QStringLiteral("1IniAtivado=1"));
}

// Unless the mark is recognised, the first line does not begin with a bracket and the section is
// missed. It also selects the decoding: C3 A9 is one é in UTF-8 but two characters in
// Windows-1252.
TEST_F(ParametrosIni, ByteOrderMarksAreRecognised) {
    escreve("\xEF\xBB\xBF[COMPORTAMENTO]\r\nHoraEnc=\xC3\xA9\r\nIniAtivado=1\r\n");
    p.leIni();
    EXPECT_TRUE(p.IniAtivado());
    EXPECT_EQ(p.HoraEnc(), QStringLiteral("é"));

    ParametrosComportamento q;
    q.setPastaIni(pasta.path());
    // utf16() gives the code units in the machine's byte order, so the FF FE mark put in front
    // fits a little-endian machine. Each unit takes two bytes, hence size() * 2.
    const QString utf16 = QStringLiteral("[COMPORTAMENTO]\r\nCodFon=1\r\n");
    escreve(QByteArray("\xFF\xFE") +
            QByteArray(reinterpret_cast<const char*>(utf16.utf16()), utf16.size() * 2));
    q.leIni();
    EXPECT_TRUE(q.CodFon());
    // Written back as Windows-1252, without the mark.
    q.gravaIni();
    // CodFon keeps its place as the first key, and the missing ones are added after it.
    EXPECT_TRUE(conteudo().startsWith("[COMPORTAMENTO]\r\nCodFon=1\r\nHoraEnc=\r\n"));
}

// Content that makes no sense as a settings file counts as a file without the section, not as a
// failure.
TEST_F(ParametrosIni, BinaryFileDoesNotCrashAndIsReadableOnceSaved) {
    QByteArray lixo;
    for (int i = 0; i < 4096; ++i) {
        // 7919 leaves 239 when divided by 256. As 239 is odd, each run of 256 steps yields every
        // byte value once, zero, CR and LF included. The data starts with 0, 239, 222, which is no
        // byte order mark.
        lixo.append(static_cast<char>((i * 7919) % 256));
    }
    escreve(lixo);
    p.leIni();
    esperaPadroes(p);
    p.setCodFon(true);
    p.gravaIni();
    // Every byte of the old content is still there; the settings follow it.
    EXPECT_TRUE(conteudo().startsWith(lixo));
    // The last byte of the old content is 17, not a line break, so the save has to start a new
    // line before the header for this load to find the section.
    ParametrosComportamento q;
    q.setPastaIni(pasta.path());
    q.leIni();
    EXPECT_TRUE(q.CodFon());
}

// The setting stands at the very top, so finding it still false shows that the file was not even
// read in part.
TEST_F(ParametrosIni, HugeFileIsNotReadAndIsReplacedOnSave) {
    QByteArray enorme("[COMPORTAMENTO]\nIniAtivado=1\n");
    enorme.append(QByteArray(16 * 1024 * 1024, 'x'));
    escreve(enorme);
    p.leIni();
    EXPECT_FALSE(p.IniAtivado());
    // Unlike a file that fails to be read, an oversized one raises no error and does not block
    // saving: its content is given up, and the twelve short lines fit well within 1024 bytes.
    p.gravaIni();
    EXPECT_LT(conteudo().size(), 1024);
}

// The file lists the keys in exactly the reverse of the loading order, and each value differs from
// its default, so twelve signals are due and their order cannot come from the file.
TEST_F(ParametrosIni, SignalsOnlyForChangesInTheLoadOrder) {
    escreve("[COMPORTAMENTO]\r\n"
            // in the file's order, which is not the loading order
            "encerramentoAutomatico=1\r\nStatusBloqueado=1\r\nPorLoja=1\r\nMinutoEnc=05\r\nHoraEnc=07\r\n"
            "integracaoCheques=1\r\nsequenciaVerificacao=1\r\nCodFon=1\r\nVerSenhaPinPad=1\r\n"
            "EnvDescConv=1\r\nIniAtivado=1\r\nIniMinimizado=1\r\n");
    p.leIni();
    EXPECT_EQ(emitidos, OrdemCarga + QStringList{"carregado"});

    // The same file again changes nothing: only the end of loading is announced.
    emitidos.clear();
    p.leIni();
    EXPECT_EQ(emitidos, QStringList{"carregado"});
}

// The value already in memory acts as the default for a key that is absent or unreadable;
// encerramentoAutomatico is the exception and falls back to false when absent.
TEST_F(ParametrosIni, MissingKeyKeepsThePresentStateButAutomaticClosingReadsAsNo) {
    p.setHoraEnc(QStringLiteral("10"));
    p.setCodFon(true);
    p.setEncerramentoAutomatico(true);
    escreve("[COMPORTAMENTO]\r\nPorLoja=1\r\nCodFon=abc\r\n");
    // Drops the signals of the three setters above, leaving only those of the load.
    emitidos.clear();
    p.leIni();
    EXPECT_EQ(p.HoraEnc(), QStringLiteral("10"));
    EXPECT_TRUE(p.CodFon());
    EXPECT_TRUE(p.PorLoja());
    EXPECT_FALSE(p.encerramentoAutomatico());
    // HoraEnc is absent and CodFon=abc is not a number, so both keep their values and emit
    // nothing.
    EXPECT_EQ(emitidos, (QStringList{"PorLoja", "encerramentoAutomatico", "carregado"}));
}

// The fallback to false applies only when there is a file that lacks the key; with no file the
// present value stays.
TEST_F(ParametrosIni, MissingFileLeavesTheAutomaticClosingAlone) {
    p.setEncerramentoAutomatico(true);
    emitidos.clear();
    p.leIni();
    EXPECT_TRUE(p.encerramentoAutomatico());
    EXPECT_EQ(emitidos, QStringList{"carregado"});
}

// Reactions run inside the load, so an exception from one has to be held until the remaining keys
// are applied and carregado is emitted, and only then thrown again.
TEST_F(ParametrosIni, FailingReactionDoesNotStopTheLoadAndTheFirstFailureComesAfterIt) {
    // As the cheque registry link does when it cannot connect: choice back to 0, failure passed on.
    QList<int> escolhas;
    // Setting 0 from within the reaction to 1 emits the signal again before the first emission
    // ends. The v == 1 test keeps that nested call from throwing or recursing.
    QObject::connect(&p, &P::integracaoChequesAlterado, &registro, [&](int v) {
        escolhas.append(v);
        if (v == 1) {
            p.setIntegracaoCheques(0);
            throw EBancoDados(QStringLiteral("senha inválida"));
        }
    });
    // A later reaction failing as well: the first failure is the one passed on.
    QObject::connect(&p, &P::PorLojaAlterado, &registro,
                     [] { throw EArquivo(QStringLiteral("segunda falha")); });
    // Written in saving order with all twelve keys, so that the later save can be compared with it
    // byte for byte.
    const QByteArray salvo = "[COMPORTAMENTO]\r\n"
                             "HoraEnc=10\r\n"
                             "MinutoEnc=20\r\n"
                             "encerramentoAutomatico=1\r\n"
                             "IniMinimizado=0\r\n"
                             "IniAtivado=0\r\n"
                             "EnvDescConv=1\r\n"
                             "VerSenhaPinPad=0\r\n"
                             "CodFon=1\r\n"
                             "sequenciaVerificacao=1\r\n"
                             "integracaoCheques=1\r\n"
                             "PorLoja=1\r\n"
                             "StatusBloqueado=1\r\n";
    escreve(salvo);
    try {
        p.leIni();
        FAIL() << "leIni should pass the failure on";
    } catch (const EBancoDados& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("senha inválida"));
    }
    // The nested call gives 1 and then 0, and the name is recorded twice for the same reason. Keys
    // whose value is 0 in the file match their defaults and emit nothing.
    EXPECT_EQ(escolhas, (QList<int>{1, 0}));
    // Every key after the failing one was loaded, and loading ended as usual.
    EXPECT_EQ(emitidos, (QStringList{"EnvDescConv", "CodFon", "sequenciaVerificacao", "integracaoCheques",
                                     "integracaoCheques", "HoraEnc", "MinutoEnc", "PorLoja",
                                     "StatusBloqueado", "encerramentoAutomatico", "carregado"}));
    EXPECT_EQ(p.integracaoCheques(), 0);
    EXPECT_EQ(p.HoraEnc(), QStringLiteral("10"));
    EXPECT_EQ(p.MinutoEnc(), QStringLiteral("20"));
    EXPECT_TRUE(p.PorLoja());
    EXPECT_EQ(p.StatusBloqueado(), 1);
    EXPECT_TRUE(p.encerramentoAutomatico());

    // Saving writes back what was loaded; only the choice that the failure reset differs.
    p.gravaIni();
    QByteArray esperado = salvo;
    esperado.replace("integracaoCheques=1", "integracaoCheques=0");
    EXPECT_EQ(conteudo(), esperado);
}

// Something by the file's name that cannot be read as a settings file: loading says so, naming
// the file, and saving never replaces it with values that were not loaded from it.
struct CasoIlegivel {
    // Also used as the suffix of the test's name, where GoogleTest accepts only letters, digits
    // and underscores.
    const char* nome;
    // Puts the unreadable thing at the path given; nothing exists there yet when it is called.
    void (*prepara)(const QString& caminho);
    const char* mensagem; // the failure's message contains it
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CasoIlegivel. Without it a failing case would be printed as raw bytes.
void PrintTo(const CasoIlegivel& caso, std::ostream* saida) {
    *saida << caso.nome;
}

class ParametrosIniIlegivel : public ParametrosIni, public ::testing::WithParamInterface<CasoIlegivel> {};

TEST_P(ParametrosIniIlegivel, LoadFailsWithAClearMessageAndSavingReplacesNothing) {
    const CasoIlegivel caso = GetParam();
    caso.prepara(caminho());
    const QFileInfo antes(caminho());
    // exists() follows a link to its target, so the link itself is asked about as well.
    ASSERT_TRUE(antes.exists() || antes.isSymLink());

    try {
        p.leIni();
        FAIL() << "leIni should fail";
    } catch (const EArquivo& e) {
        EXPECT_TRUE(e.mensagem().contains(caminho())) << e.mensagem().toStdString();
        EXPECT_TRUE(e.mensagem().contains(QString::fromUtf8(caso.mensagem))) << e.mensagem().toStdString();
    }
    // Nothing was loaded; the end of loading still runs (the automatic closing's default).
    EXPECT_EQ(emitidos, QStringList{"carregado"});
    esperaPadroes(p);

    // Nothing changed since: nothing to save, and the closing goes on.
    EXPECT_NO_THROW(p.gravaIni());
    // A new QFileInfo is needed because an existing one may answer from its cache.
    const QFileInfo depois(caminho());
    EXPECT_EQ(depois.isSymLink(), antes.isSymLink());
    EXPECT_EQ(depois.isDir(), antes.isDir());
    EXPECT_EQ(depois.isFile(), antes.isFile());

    // A change must be saved, and cannot be while the file stays as it is.
    p.setCodFon(true);
    // The refused change stays pending, so a later save can still write it.
    EXPECT_THROW(p.gravaIni(), EArquivo);
    EXPECT_EQ(QFileInfo(caminho()).isSymLink(), antes.isSymLink());
    EXPECT_EQ(QFileInfo(caminho()).isDir(), antes.isDir());

    // Once the file can be read again, only the change is written; the keys never loaded keep the
    // values the file holds.
    if (antes.isDir() && !antes.isSymLink()) {
        ASSERT_TRUE(QDir().rmdir(caminho()));
    } else {
        // Takes away the FIFO or the link itself; a link's target is not touched.
        ASSERT_TRUE(QFile::remove(caminho()));
    }
    escreve("[COMPORTAMENTO]\r\nHoraEnc=10\r\nCodFon=0\r\nencerramentoAutomatico=1\r\n");
    p.gravaIni();
    // CodFon goes from 0 to 1. HoraEnc and encerramentoAutomatico keep the file's values although
    // p still holds an empty text and false for them.
    EXPECT_EQ(conteudo(),
              QByteArray("[COMPORTAMENTO]\r\nHoraEnc=10\r\nCodFon=1\r\nencerramentoAutomatico=1\r\n"));
}

void criaPasta(const QString& caminho) {
    QDir().mkdir(caminho);
}

// Opening a FIFO for reading waits until a writer appears, so the kind of file has to be checked
// before opening it or the test would hang.
void criaFifo(const QString& caminho) {
    ::mkfifo(QFile::encodeName(caminho).constData(), 0600);
}

// A file that opens but whose reading fails with an input/output error.
void criaIlegivel(const QString& caminho) {
    // On Linux this opens normally, but reading starts at address 0, which is not mapped, and so
    // fails.
    QFile::link(QStringLiteral("/proc/self/mem"), caminho);
}

// The directory and the FIFO are refused for what they are; the third case passes that check and
// fails only while reading, hence the other message.
INSTANTIATE_TEST_SUITE_P(Casos, ParametrosIniIlegivel,
                         ::testing::Values(CasoIlegivel{"pasta", criaPasta, "não é um arquivo"},
                                           CasoIlegivel{"fifo", criaFifo, "não é um arquivo"},
                                           CasoIlegivel{"ilegivel", criaIlegivel, "Não foi possível ler"}),
                         [](const auto& caso) { return std::string(caso.param.nome); });

// Saving defaults here would overwrite HoraEnc=10 and PorLoja=1 with values that nobody chose.
TEST_F(ParametrosIni, WithoutALoadSavingWritesOnlyWhatChanged) {
    // Settings that were never loaded (the start-up stopped before): the file keeps its values.
    escreve("[COMPORTAMENTO]\r\nHoraEnc=10\r\nPorLoja=1\r\n");
    p.gravaIni();
    EXPECT_EQ(conteudo(), QByteArray("[COMPORTAMENTO]\r\nHoraEnc=10\r\nPorLoja=1\r\n"));
    p.setStatusBloqueado(1);
    p.gravaIni();
    EXPECT_EQ(conteudo(), QByteArray("[COMPORTAMENTO]\r\nHoraEnc=10\r\nPorLoja=1\r\nStatusBloqueado=1\r\n"));

    // Without a file and without a change, no file is made.
    ParametrosComportamento q;
    QTemporaryDir outra;
    q.setPastaIni(outra.path());
    q.gravaIni();
    EXPECT_FALSE(QFile::exists(q.caminhoIni()));
}

// Pointers to members let one table drive the three index settings through their own setter and
// getter.
struct CasoFaixa {
    void (P::*setter)(int);
    int (P::*getter)() const;
    int dado;
    int esperado;
};

TEST(ParametrosFaixa, ChoiceIndexesAreBroughtIntoRange) {
    const CasoFaixa casos[] = {
        {&P::setSequenciaVerificacao, &P::sequenciaVerificacao, 7, 1},
        {&P::setSequenciaVerificacao, &P::sequenciaVerificacao, -1, -1},
        {&P::setSequenciaVerificacao, &P::sequenciaVerificacao, -100, -1},
        {&P::setIntegracaoCheques, &P::integracaoCheques, 1, 1},
        {&P::setIntegracaoCheques, &P::integracaoCheques, 2, 1},
        {&P::setStatusBloqueado, &P::StatusBloqueado, -3, -1},
        {&P::setStatusBloqueado, &P::StatusBloqueado, 1, 1},
    };
    for (const CasoFaixa& c : casos) {
        // A new object for each row, so no result depends on the row before.
        ParametrosComportamento p;
        (p.*c.setter)(c.dado);
        EXPECT_EQ((p.*c.getter)(), c.esperado) << c.dado;
    }
}

// The value is brought into range before it is compared with the present one, and the signal
// carries the corrected value: 5 is announced as 1, after which 9 also becomes 1 and stays silent.
TEST(ParametrosFaixa, SignalOnlyWhenTheInRangeValueChanges) {
    ParametrosComportamento p;
    QList<int> valores;
    QObject::connect(&p, &P::sequenciaVerificacaoAlterado, &p, [&](int v) { valores.append(v); });
    p.setSequenciaVerificacao(0);  // unchanged
    p.setSequenciaVerificacao(5);  // becomes 1
    p.setSequenciaVerificacao(1);  // unchanged
    p.setSequenciaVerificacao(9);  // still 1
    p.setSequenciaVerificacao(-7); // becomes -1
    EXPECT_EQ(valores, (QList<int>{1, -1}));
}

TEST_F(ParametrosIni, SavingReplacesTheWholeFileAtOnce) {
    escreve("[COMPORTAMENTO]\r\nIniAtivado=1\r\n");
    // A second name for the old file: a write in place would change what it shows.
    const QString antigo = pasta.filePath(QStringLiteral("antigo.ini"));
    // A hard link names the same file data. If the save puts a new file at the path, this name
    // goes on showing the old bytes.
    ASSERT_EQ(::link(QFile::encodeName(caminho()).constData(), QFile::encodeName(antigo).constData()), 0);
    p.setCodFon(true);
    p.gravaIni();

    QFile f(antigo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[COMPORTAMENTO]\r\nIniAtivado=1\r\n"));
    EXPECT_TRUE(conteudo().contains("CodFon=1\r\n"));
    // No temporary file is left behind.
    QStringList nomes = QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    // Sorting by character code puts the capital Q before the small a, which fixes the expected
    // order. Hidden and system entries were listed too, so a leftover with a leading dot would
    // appear.
    nomes.sort();
    EXPECT_EQ(nomes.join(u'|').toStdString(), "QUELVANO.ini|antigo.ini");
}

TEST_F(ParametrosIni, FileThatCannotBeWrittenRaisesEArquivo) {
    // The folder of the file is a regular file: loading sees no file, saving fails.
    const QString arquivoComum = pasta.filePath(QStringLiteral("comum"));
    QFile f(arquivoComum);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ParametrosComportamento q;
    // The settings path becomes comum/QUELVANO.ini, which cannot exist below a regular file. No
    // permissions are involved, so the outcome is the same for any user.
    q.setPastaIni(arquivoComum);
    EXPECT_NO_THROW(q.leIni());
    try {
        q.gravaIni();
        FAIL() << "gravaIni should fail";
    } catch (const EArquivo& e) {
        // Only the start of the message is compared, as the system's reason may follow the path.
        EXPECT_TRUE(
            e.mensagem().startsWith(QStringLiteral("Não foi possível gravar o arquivo ") + q.caminhoIni()))
            << e.mensagem().toStdString();
    }
}

} // namespace
