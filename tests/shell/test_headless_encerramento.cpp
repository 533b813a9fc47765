// The closing of the headless program run as a separate process: the closing sequence under
// signals, a settings file that cannot be written, the automatic closing and the process control.

#include "data/ParametrosComportamento.h"
#include "support/HeadlessTeste.h"
#include "support/ImpressaoQt.h"
#include "support/exchange_linhas.h"
#include "util/Cp1252.h"

#include <QDir>
#include <QFile>
#include <QTime>
#include <csignal>
#include <gtest/gtest.h>

namespace {

class HeadlessEncerramento : public TesteHeadless {};
INSTANCIA_PROGRAMAS_HEADLESS(HeadlessEncerramento);

TEST_P(HeadlessEncerramento, SettingsFileThatCannotBeWrittenKeepsTheServiceUpUntilItCanBe) {
    InstalacaoHeadless inst(GetParam());
    inst.gravaSconf();

    ProcessoHeadless servico(inst, {QStringLiteral("--headless"), QStringLiteral("--debug")});
    ASSERT_TRUE(servico.inicia());
    ASSERT_TRUE(servico.esperaAtivo()) << servico.relato().toStdString();
    // Once the settings are loaded, a folder takes the settings file's place: no file can replace it.
    ASSERT_TRUE(QDir().mkpath(inst.caminhoIni()));

    servico.sinal(SIGTERM);
    ASSERT_TRUE(servico.esperaErro(QStringLiteral("Exceção não tratada em bloco protegido: ")))
        << servico.relato().toStdString();
    // Still up, and still at work.
    EXPECT_TRUE(servico.rodando());
    inst.deixaPedido(QStringLiteral("RETAG.004"), {linhaClienteDemo()});
    EXPECT_TRUE(esperaAte([&] { return inst.existe(inst.recebe, QStringLiteral("RETAG.004")); }))
        << servico.relato().toStdString();
    ASSERT_TRUE(servico.rodando());

    ASSERT_TRUE(QDir(inst.caminhoIni()).removeRecursively());
    servico.sinal(SIGTERM);
    ASSERT_TRUE(servico.esperaFim()) << servico.relato().toStdString();
    EXPECT_EQ(servico.codigoSaida(), 0);
    EXPECT_TRUE(QFileInfo(inst.caminhoIni()).isFile());
    // "Fechamento" is logged before the settings are saved: once per attempt.
    EXPECT_EQ(inst.descricoesLog(), (QStringList{"Abertura", "Fechamento", "Fechamento"}));
}

TEST_P(HeadlessEncerramento, SettingsFileStillUnwritableLeavesAServiceOnlyAKillEnds) {
    InstalacaoHeadless inst(GetParam());
    inst.gravaSconf();
    ProcessoHeadless servico(inst, {QStringLiteral("--headless"), QStringLiteral("--debug")});
    ASSERT_TRUE(servico.inicia());
    ASSERT_TRUE(servico.esperaAtivo()) << servico.relato().toStdString();
    ASSERT_TRUE(QDir().mkpath(inst.caminhoIni()));

    for (int tentativa = 1; tentativa <= 2; ++tentativa) {
        SCOPED_TRACE(tentativa);
        servico.sinal(tentativa == 1 ? SIGTERM : SIGINT);
        // The same failure again is counted on its entry of the error list, not written again:
        // a few ticks after the signal tell that it was handled.
        const qsizetype ticks = servico.saida().count(QStringLiteral("Não Encontrou Arquivo"));
        ASSERT_TRUE(esperaAte([&] {
            return servico.erros().count(QStringLiteral("Exceção não tratada em bloco protegido: ")) == 1 &&
                   servico.saida().count(QStringLiteral("Não Encontrou Arquivo")) >= ticks + 3;
        })) << servico.relato().toStdString();
        EXPECT_TRUE(servico.rodando());
    }
    servico.sinal(SIGKILL);
    ASSERT_TRUE(servico.esperaFim());
    EXPECT_FALSE(servico.terminouNormalmente());
    EXPECT_TRUE(QFileInfo(inst.caminhoIni()).isDir());
    EXPECT_EQ(inst.descricoesLog(), (QStringList{"Abertura", "Fechamento", "Fechamento"}));
}

TEST_P(HeadlessEncerramento, AutomaticClosingAtTheCurrentMinuteEndsTheService) {
    InstalacaoHeadless inst(GetParam());
    inst.gravaSconf();
    // Not in the last seconds of a minute: the start-up must end within the minute.
    if (QTime::currentTime().second() >= 50) {
        const int minuto = QTime::currentTime().minute();
        ASSERT_TRUE(esperaAte([minuto] { return QTime::currentTime().minute() != minuto; }, 15000));
    }
    const QTime agora = QTime::currentTime();
    inst.gravaIni({{QStringLiteral("HoraEnc"), agora.toString(QStringLiteral("HH"))},
                   {QStringLiteral("MinutoEnc"), agora.toString(QStringLiteral("mm"))},
                   {QStringLiteral("encerramentoAutomatico"), QStringLiteral("1")},
                   {QStringLiteral("IniAtivado"), QStringLiteral("0")},
                   {QStringLiteral("CodFon"), QStringLiteral("1")}});

    ProcessoHeadless servico(inst, {QStringLiteral("--headless")});
    ASSERT_TRUE(servico.inicia());
    ASSERT_TRUE(servico.esperaFim(75000)) << servico.relato().toStdString();
    EXPECT_TRUE(servico.terminouNormalmente());
    EXPECT_EQ(servico.codigoSaida(), 0);
    EXPECT_TRUE(servico.linhasErro().isEmpty()) << servico.relato().toStdString();
    EXPECT_EQ(inst.descricoesLog(), (QStringList{"Abertura", "Fechamento"}));

    ParametrosComportamento salvos;
    salvos.setPastaIni(inst.pastaExe);
    salvos.leIni();
    EXPECT_EQ(salvos.HoraEnc(), agora.toString(QStringLiteral("HH")));
    EXPECT_EQ(salvos.MinutoEnc(), agora.toString(QStringLiteral("mm")));
    EXPECT_TRUE(salvos.encerramentoAutomatico());
    EXPECT_TRUE(salvos.CodFon());
}

// The leftovers of this installation (its file name, its state folder: here the executable's
// folder) are ended; a process of another name, or of the same name over another state folder
// (another installation), is not.
TEST_P(HeadlessEncerramento, ClosingEndsEveryProcessOfTheSameFileNameAndInstallationAndNoOther) {
    InstalacaoHeadless inst(GetParam());
    inst.gravaSconf();
    const QDir raiz(inst.base.pasta());
    // Started before the service, so the walk in process-id order meets them before itself.
    auto mesmoNome = iniciaAuxiliar(raiz.filePath(QStringLiteral("aux1")), inst.nomeExe, inst.pastaExe);
    auto outraCaixa =
        iniciaAuxiliar(raiz.filePath(QStringLiteral("aux2")), inst.nomeExe.toUpper(), inst.pastaExe);
    auto outroNome = iniciaAuxiliar(raiz.filePath(QStringLiteral("aux3")), inst.nomeExe + QStringLiteral("x"),
                                    inst.pastaExe);
    auto outraInstalacao = iniciaAuxiliar(raiz.filePath(QStringLiteral("aux4")), inst.nomeExe);

    ProcessoHeadless servico(inst, {QStringLiteral("--headless"), QStringLiteral("--debug")});
    ASSERT_TRUE(servico.inicia());
    ASSERT_TRUE(servico.esperaAtivo()) << servico.relato().toStdString();
    if (mesmoNome->processId() > servico.pid() || outraCaixa->processId() > servico.pid()) {
        outroNome->kill();
        outroNome->waitForFinished();
        GTEST_SKIP() << "process ids wrapped around between the helpers and the service";
    }

    servico.sinal(SIGTERM);
    ASSERT_TRUE(servico.esperaFim()) << servico.relato().toStdString();
    EXPECT_TRUE(servico.terminouNormalmente());
    EXPECT_EQ(servico.codigoSaida(), 0);

    for (QProcess* morto : {mesmoNome.get(), outraCaixa.get()}) {
        SCOPED_TRACE(morto->program().toStdString());
        ASSERT_TRUE(esperaAte([morto] { return morto->state() == QProcess::NotRunning; }, 5000));
        EXPECT_EQ(morto->exitStatus(), QProcess::CrashExit);
    }
    for (QProcess* vivo : {outroNome.get(), outraInstalacao.get()}) {
        EXPECT_EQ(vivo->state(), QProcess::Running) << vivo->program().toStdString();
        vivo->kill();
        vivo->waitForFinished();
    }
}

// Two installations of the same program on one machine, each with its folders, database and
// state folder: closing the one started last leaves the other answering its terminals.
TEST_P(HeadlessEncerramento, ClosingOneInstallationLeavesAnotherOfTheSameProgramAnswering) {
    InstalacaoHeadless primeira(GetParam());
    InstalacaoHeadless segunda(GetParam());
    primeira.gravaSconf();
    segunda.gravaSconf();
    // The second installation's program under the first one's file name, beside its own sconf.xml.
    const QString exeSegunda = QDir(segunda.pastaExe).filePath(primeira.nomeExe);
    ASSERT_TRUE(QFile::copy(segunda.exe, exeSegunda));
    ASSERT_TRUE(QFile::setPermissions(exeSegunda, QFile::permissions(segunda.exe)));

    ProcessoHeadless outra(exeSegunda,
                           segunda.argumentos({QStringLiteral("--headless"), QStringLiteral("--debug")}),
                           segunda.ambiente());
    ASSERT_TRUE(outra.inicia());
    ASSERT_TRUE(outra.esperaAtivo()) << outra.relato().toStdString();
    ProcessoHeadless servico(primeira, {QStringLiteral("--headless"), QStringLiteral("--debug")});
    ASSERT_TRUE(servico.inicia());
    ASSERT_TRUE(servico.esperaAtivo()) << servico.relato().toStdString();
    if (outra.pid() > servico.pid()) {
        GTEST_SKIP() << "process ids wrapped around between the two installations";
    }

    servico.sinal(SIGTERM);
    ASSERT_TRUE(servico.esperaFim()) << servico.relato().toStdString();
    EXPECT_EQ(servico.codigoSaida(), 0);

    EXPECT_TRUE(outra.rodando()) << outra.relato().toStdString();
    segunda.deixaPedido(QStringLiteral("RETAG.001"), {linhaClienteDemo()});
    ASSERT_TRUE(esperaAte([&] { return segunda.existe(segunda.recebe, QStringLiteral("RETAG.001")); }))
        << outra.relato().toStdString();
    outra.sinal(SIGTERM);
    ASSERT_TRUE(outra.esperaFim()) << outra.relato().toStdString();
    EXPECT_EQ(outra.codigoSaida(), 0);
    EXPECT_EQ(segunda.descricoesLog(), (QStringList{"Abertura", "Fechamento"}));
}

TEST_P(HeadlessEncerramento, TraceReaderThatGoesAwayDoesNotEndTheService) {
    InstalacaoHeadless inst(GetParam());
    inst.gravaSconf();
    // The trace goes to a reader that leaves after the first byte, as a pipe into a log tool that
    // stops; standard error stays with the test.
    const QString comando =
        QStringLiteral("exec \"$0\" ") +
        inst.argumentos({QStringLiteral("--headless"), QStringLiteral("--debug")}).join(u' ') +
        QStringLiteral(" > >(head -c 1 >/dev/null)");
    ProcessoHeadless servico(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), comando, inst.exe},
                             inst.ambiente());
    ASSERT_TRUE(servico.inicia());
    for (const QString& nome : {QStringLiteral("RETAG.001"), QStringLiteral("RETAG.002")}) {
        SCOPED_TRACE(nome.toStdString());
        inst.deixaPedido(nome, {linhaClienteDemo()});
        ASSERT_TRUE(esperaAte([&] { return inst.existe(inst.recebe, nome); }, 20000))
            << servico.relato().toStdString();
    }
    ASSERT_TRUE(servico.rodando());
    servico.sinal(SIGTERM);
    ASSERT_TRUE(servico.esperaFim()) << servico.relato().toStdString();
    EXPECT_TRUE(servico.terminouNormalmente());
    EXPECT_EQ(servico.codigoSaida(), 0);
    EXPECT_EQ(inst.descricoesLog(), (QStringList{"Abertura", "Fechamento"}));
}

TEST_P(HeadlessEncerramento, SignalWhileFilesAreProcessedPublishesNothingHalfWritten) {
    InstalacaoHeadless inst(GetParam());
    inst.gravaSconf();
    ProcessoHeadless servico(inst, {QStringLiteral("--headless"), QStringLiteral("--debug")});
    ASSERT_TRUE(servico.inicia());
    ASSERT_TRUE(servico.esperaAtivo()) << servico.relato().toStdString();

    const int quantos = 60;
    QStringList extensoes;
    for (int i = 1; i <= quantos; ++i) {
        extensoes << QString::number(i).rightJustified(3, QLatin1Char('0'));
    }
    QMap<QString, QByteArray> pedidos;
    for (const QString& ext : extensoes) {
        const QString nome = QStringLiteral("RETAG.") + ext;
        const QString linha = linhaClienteDemo(QStringLiteral("000") + ext);
        pedidos[nome] = arquivoPedido({linha});
        inst.deixaPedido(nome, {linha});
    }
    ASSERT_TRUE(esperaAte(
        [&] {
            const QStringList r = inst.arquivos(inst.recebe);
            return !r.isEmpty();
        },
        20000))
        << servico.relato().toStdString();
    servico.sinal(SIGTERM);
    ASSERT_TRUE(servico.esperaFim(60000)) << servico.relato().toStdString();
    EXPECT_EQ(servico.codigoSaida(), 0);
    EXPECT_TRUE(servico.linhasErro().isEmpty()) << servico.relato().toStdString();

    int respondidos = 0;
    for (const QString& ext : extensoes) {
        SCOPED_TRACE(ext.toStdString());
        const QString nome = QStringLiteral("RETAG.") + ext;
        if (inst.existe(inst.recebe, nome)) {
            ++respondidos;
            const QString r = deCp1252(inst.conteudo(inst.recebe, nome));
            ASSERT_EQ(r.size(), 496);
            EXPECT_EQ(r.mid(1, 6), QStringLiteral("000") + ext) << "the reply of its own request";
            EXPECT_EQ(r.mid(39, 30).trimmed(), "NADA CONSTA");
            EXPECT_FALSE(inst.existe(inst.manda, nome));
        } else {
            // Not taken: still there as the terminal left it.
            EXPECT_EQ(inst.conteudo(inst.manda, nome), pedidos[nome]);
        }
    }
    EXPECT_GT(respondidos, 0);
    for (const QString& resto : inst.arquivos(inst.recebe) + inst.arquivos(inst.manda)) {
        EXPECT_TRUE(resto.startsWith(QStringLiteral("RETAG."))) << resto.toStdString();
    }
    EXPECT_EQ(inst.linhasRegistro(), respondidos);
    EXPECT_EQ(inst.descricoesLog(), (QStringList{"Abertura", "Fechamento"}));
}

} // namespace
