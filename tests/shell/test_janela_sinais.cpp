// The program with its window (Qt's offscreen platform), run as a separate process: SIGTERM and
// SIGINT run the same closing sequence as the window's own closing.

#include "support/HeadlessTeste.h"
#include "support/ImpressaoQt.h"

#include <QFile>
#include <QProcessEnvironment>
#include <csignal>
#include <gtest/gtest.h>

namespace {

QStringList ambienteJanela(const InstalacaoHeadless& inst) {
    QStringList env = inst.ambiente();
    env.append(QStringLiteral("QT_QPA_PLATFORM=offscreen"));
    return env;
}

TEST(JanelaSinais, TerminationSignalsRunTheClosingSequence) {
    for (const int sinal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sinal);
        InstalacaoHeadless inst;
        inst.gravaSconf();
        // Started with the exchange on, so a request shows the window's program is at work.
        inst.gravaIni({{QStringLiteral("IniAtivado"), QStringLiteral("1")}});
        ProcessoHeadless janela(inst.exe, {}, ambienteJanela(inst));
        ASSERT_TRUE(janela.inicia());

        inst.deixaPedido(QStringLiteral("RETAG.001"), {linhaClienteDemo()});
        ASSERT_TRUE(esperaAte([&] { return inst.existe(inst.recebe, QStringLiteral("RETAG.001")); }))
            << janela.relato().toStdString();

        janela.sinal(sinal);
        ASSERT_TRUE(janela.esperaFim()) << janela.relato().toStdString();
        EXPECT_TRUE(janela.terminouNormalmente());
        EXPECT_EQ(janela.codigoSaida(), 0);
        EXPECT_TRUE(QFile::exists(inst.caminhoIni()));
        EXPECT_EQ(inst.descricoesLog(), (QStringList{"Abertura", "Fechamento"}));
        EXPECT_EQ(inst.linhasRegistro(), 1);
    }
}

} // namespace
