/*
 * Exercises the automatic shutdown with a clock and two callbacks supplied by the tests, so
 * nothing really closes. The parameters hold the hour and minute as texts beside the armed flag;
 * the object under test is bound to them, so a load or a change made on the parameters alone can
 * end in a warning in the message recorder. Closing itself happens on a direct call of
 * FechaAplicacao, which compares the clock with those texts. The object must therefore be built
 * before the settings are loaded or armed.
 */
#include "data/ParametrosComportamento.h"
#include "shell/FechamentoAutomatico.h"
#include "support/ImpressaoQt.h"
#include "support/MensagemTeste.h"
#include "util/Erro.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Expected word for word both when arming by hand is refused and when a saved armed state lacks a
// field.
const QString AvisoArmar = QStringLiteral(
    "Preencha corretamente os campos de hora e minuto de encerramento antes de ativar a programação.");

class FechamentoAutomatico : public ::testing::Test {
protected:
    // The clock lambda reads agora at each call, and the two callbacks only count, which lets a
    // test tell a shutdown that ran once from one that ran twice or not at all.
    FechamentoAutomatico()
        : fechamento(parametros, mensagens, {[this] { ++desligou; }, [this] { ++fechou; }},
                     [this] { return agora; }) {
        parametros.setPastaIni(pasta.path());
    }

    void escreveIni(const QByteArray& conteudo) {
        QFile f(pasta.filePath(QStringLiteral("QUELVANO.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[COMPORTAMENTO]\r\n" + conteudo);
    }

    // Checks the title of each recorded message while collecting the texts, so comparing the
    // result covers both. The recorder is not emptied here.
    QStringList avisos() const {
        QStringList r;
        for (const auto& m : mensagens.mensagens) {
            EXPECT_EQ(m.titulo, QStringLiteral("Quelvano - Atenção"));
            r << m.texto;
        }
        return r;
    }

    QTemporaryDir pasta;
    ParametrosComportamento parametros;
    MensagemTeste mensagens;
    // The 30 seconds show that a match needs the hour and minute alone: 07:05 closes at 07:05:30.
    QTime agora{7, 5, 30};
    int desligou = 0;
    int fechou = 0;
    // Declared last: members are built in this order, and this one takes references to the
    // parameters and the recorder.
    TFechamentoAutomatico fechamento;
};

TEST_F(FechamentoAutomatico, ClosesOnlyWhenTheTextsOfTheTimeMatch) {
    struct Caso {
        const char* hora;
        const char* minuto;
        bool armado;
        bool fecha;
    } casos[] = {
        {"07", "05", true, true},
        {"7", "5", true, false}, // typed with one digit each: never equals 07:05
        {"07", "06", true, false},
        {"07", "05", false, false},
    };
    for (const Caso& c : casos) {
        desligou = fechou = 0;
        // Disarmed first, so that each row arms anew with both of its own texts already in place.
        parametros.setEncerramentoAutomatico(false);
        parametros.setHoraEnc(QString::fromLatin1(c.hora));
        parametros.setMinutoEnc(QString::fromLatin1(c.minuto));
        parametros.setEncerramentoAutomatico(c.armado);
        fechamento.FechaAplicacao();
        EXPECT_EQ(desligou, c.fecha ? 1 : 0) << c.hora << ":" << c.minuto;
        EXPECT_EQ(fechou, c.fecha ? 1 : 0) << c.hora << ":" << c.minuto;
    }
}

TEST_F(FechamentoAutomatico, FreshInstallationIsArmedForTwentyThreeFiftyNine) {
    // No ini file was written to the folder, so what is read are the defaults.
    parametros.leIni();
    EXPECT_TRUE(parametros.encerramentoAutomatico());
    EXPECT_EQ(parametros.HoraEnc(), "23");
    EXPECT_EQ(parametros.MinutoEnc(), "59");
    EXPECT_FALSE(parametros.camposHoraHabilitados());
    EXPECT_TRUE(avisos().isEmpty());
}

TEST_F(FechamentoAutomatico, SavedSettingsAtStartUp) {
    struct Caso {
        const char* nome;
        QByteArray ini;
        bool armado;
        const char* hora;
        const char* minuto;
        int quantosAvisos;
    } casos[] = {
        {"armed with both fields empty: warning, then the default", "encerramentoAutomatico=1\r\n", true,
         "23", "59", 1},
        {"armed with the minute empty: warning, stays off", "encerramentoAutomatico=1\r\nHoraEnc=10\r\n",
         false, "10", "", 1},
        {"off with both fields empty: the default", "encerramentoAutomatico=0\r\n", true, "23", "59", 0},
        {"armed with both fields", "encerramentoAutomatico=1\r\nHoraEnc=06\r\nMinutoEnc=30\r\n", true, "06",
         "30", 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir outra;
        ParametrosComportamento p;
        p.setPastaIni(outra.path());
        MensagemTeste m;
        // Must exist before leIni below, or the warning raised during the load would have no way
        // to reach m.
        TFechamentoAutomatico f(p, m, {[] {}, [] {}}, [] { return QTime(12, 0); });
        QFile arquivo(outra.filePath(QStringLiteral("QUELVANO.ini")));
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
        arquivo.write("[COMPORTAMENTO]\r\n" + c.ini);
        // Flushes the buffered text to disk before leIni reads the file.
        arquivo.close();

        p.leIni();
        EXPECT_EQ(p.encerramentoAutomatico(), c.armado);
        EXPECT_EQ(p.HoraEnc(), QString::fromLatin1(c.hora));
        EXPECT_EQ(p.MinutoEnc(), QString::fromLatin1(c.minuto));
        EXPECT_EQ(p.camposHoraHabilitados(), !c.armado);
        // Fatal on a mismatch, because front() below needs a message to be there.
        ASSERT_EQ(m.mensagens.size(), c.quantosAvisos);
        if (c.quantosAvisos > 0) {
            EXPECT_EQ(m.mensagens.front().texto, AvisoArmar);
        }
    }
}

TEST_F(FechamentoAutomatico, ArmingWithAnEmptyFieldIsRefused) {
    parametros.setHoraEnc(QStringLiteral("22"));
    parametros.setEncerramentoAutomatico(true);
    EXPECT_FALSE(parametros.encerramentoAutomatico());
    EXPECT_TRUE(parametros.camposHoraHabilitados());
    EXPECT_EQ(avisos(), QStringList{AvisoArmar});
}

TEST_F(FechamentoAutomatico, FieldRulesWhenTheFocusLeaves) {
    struct Caso {
        bool hora;
        const char* texto;
        const char* depois;
        const char* aviso;
    } casos[] = {
        {true, "24", "", "Hora informada inválida"},
        {true, "23", "23", nullptr},
        {true, "", "", nullptr},
        {false, "60", "", "Minuto informado inválido"},
        {false, "59", "59", nullptr},
        {false, "00", "00", nullptr},
    };
    for (const Caso& c : casos) {
        // Messages pile up from row to row; without this a row that expects silence would see the
        // previous warning.
        mensagens.mensagens.clear();
        if (c.hora) {
            parametros.setHoraEnc(QString::fromLatin1(c.texto));
            fechamento.validaHoraEnc();
            EXPECT_EQ(parametros.HoraEnc(), QString::fromLatin1(c.depois));
        } else {
            parametros.setMinutoEnc(QString::fromLatin1(c.texto));
            fechamento.validaMinutoEnc();
            EXPECT_EQ(parametros.MinutoEnc(), QString::fromLatin1(c.depois));
        }
        EXPECT_EQ(avisos(), c.aviso ? QStringList{QString::fromUtf8(c.aviso)} : QStringList{}) << c.texto;
    }
}

TEST_F(FechamentoAutomatico, PastedTextThatIsNotANumberFails) {
    // A number out of range is cleared with a warning, but text that is no number raises the
    // conversion error instead.
    parametros.setHoraEnc(QStringLiteral("ab"));
    EXPECT_THROW(fechamento.validaHoraEnc(), EConversao);
}

} // namespace
