// The service program quelvanod beside the window program quelvano: the libraries it loads, the
// single-instance mark the two share, the process control of its own file name and its command
// line. Every headless process test (test_headless_*.cpp) runs over both programs as well.

#include "platform/VersaoExe.h"
#include "shell/ExecucaoHeadless.h"
#include "shell/Inicializacao.h"
#include "support/HeadlessTeste.h"
#include "support/ImpressaoQt.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <csignal>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// The file names of the shared libraries a program loads, as the dynamic loader resolves them: its
// NEEDED entries and theirs, all the way down (ldd). A library that cannot be found fails the test.
QStringList bibliotecasCarregadas(const QString& programa) {
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {programa});
    if (!ldd.waitForFinished(30000) || ldd.exitStatus() != QProcess::NormalExit || ldd.exitCode() != 0) {
        throw std::runtime_error("ldd failed on " + programa.toStdString() + ": " +
                                 ldd.readAllStandardError().toStdString());
    }
    QStringList nomes;
    for (const QString& linha : QString::fromLocal8Bit(ldd.readAllStandardOutput()).split(u'\n')) {
        // "libQt6Core.so.6 => /lib/x86_64-linux-gnu/libQt6Core.so.6 (0x...)", "linux-vdso.so.1 (0x...)"
        const QString texto = linha.trimmed();
        if (texto.isEmpty()) {
            continue;
        }
        if (texto.contains(QStringLiteral("not found"))) {
            throw std::runtime_error("ldd: " + texto.toStdString());
        }
        nomes << QFileInfo(texto.section(u' ', 0, 0)).fileName();
    }
    return nomes;
}

// Libraries of a desktop: Qt's GUI modules (and D-Bus, which Qt Gui brings along), X11 and its
// protocol and keyboard libraries, OpenGL and EGL.
const QRegularExpression BibliotecaDeDesktop(QStringLiteral(
    "^lib(Qt6(Gui|Widgets|OpenGL|DBus|XcbQpa)|X11|xcb|xkbcommon|GL|GLX|GLdispatch|EGL|OpenGL)[.-]"));

QStringList deDesktop(const QStringList& bibliotecas) {
    return bibliotecas.filter(BibliotecaDeDesktop);
}

TEST(ProgramaServico, LoadsNoDesktopLibraryWhereTheWindowProgramDoes) {
    const QStringList servico = bibliotecasCarregadas(QStringLiteral(QUELVANOD_EXE));
    const QStringList janela = bibliotecasCarregadas(QStringLiteral(QUELVANO_EXE));

    EXPECT_FALSE(servico.filter(QRegularExpression(QStringLiteral("^libQt6Core\\."))).isEmpty())
        << servico.join(u' ').toStdString();
    EXPECT_TRUE(deDesktop(servico).isEmpty()) << deDesktop(servico).join(u' ').toStdString();
    // The same reading finds them in the window program, so the check above can fail.
    for (const char* esperada : {"libQt6Widgets.", "libQt6Gui."}) {
        EXPECT_FALSE(deDesktop(janela)
                         .filter(QRegularExpression(QLatin1Char('^') + QLatin1String(esperada)))
                         .isEmpty())
            << esperada << " in " << janela.join(u' ').toStdString();
    }
}

TEST(ProgramaServico, MarkIsTheServedProgramsName) {
    const struct {
        const char* executavel;
        const char* marca;
    } casos[] = {
        {"quelvanod", "quelvano"},
        {"qvtest-0123abcdd", "qvtest-0123abcd"},
        {"servico", "servico"},     // no daemon ending: its own name
        {"QUELVANOD", "QUELVANOD"}, // the ending is a lower-case "d", as in every daemon's name
        {"d", "d"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(NomeMarcaServico(QString::fromLatin1(c.executavel)), QString::fromLatin1(c.marca))
            << c.executavel;
    }
}

// The window program (headless here) and the service program of one installation never run side by
// side, whichever starts first.
TEST(ProgramaServico, WindowProgramAndServiceProgramExcludeEachOther) {
    for (const ProgramaHeadless primeiro : {ProgramaHeadless::Quelvano, ProgramaHeadless::Quelvanod}) {
        SCOPED_TRACE(primeiro == ProgramaHeadless::Quelvano ? "quelvano first" : "quelvanod first");
        InstalacaoHeadless inst(primeiro);
        inst.gravaSconf();
        const QString outro = inst.copiaOutroPrograma();
        ProcessoHeadless rodando(inst, {QStringLiteral("--headless"), QStringLiteral("--debug")});
        ASSERT_TRUE(rodando.inicia());
        ASSERT_TRUE(rodando.esperaAtivo()) << rodando.relato().toStdString();

        const QStringList argumentosOutro = primeiro == ProgramaHeadless::Quelvanod
                                                ? QStringList{QStringLiteral("--headless")}
                                                : QStringList{};
        ProcessoHeadless segundo(outro, argumentosOutro, inst.ambiente());
        ASSERT_TRUE(segundo.inicia());
        ASSERT_TRUE(segundo.esperaFim()) << segundo.relato().toStdString();
        EXPECT_NE(segundo.codigoSaida(), 0);
        EXPECT_EQ(segundo.linhasErro(),
                  QStringList{QStringLiteral("Informação: ") + TextosInicio::OutraInstancia});

        ASSERT_TRUE(rodando.rodando());
        rodando.sinal(SIGTERM);
        ASSERT_TRUE(rodando.esperaFim()) << rodando.relato().toStdString();
        EXPECT_EQ(rodando.codigoSaida(), 0);
        EXPECT_EQ(inst.descricoesLog(), (QStringList{"Abertura", "Fechamento"}));
    }
}

// The process control ends the processes of the service's own file name over its state folder (here
// the executable's folder); the window program's processes, whose name lacks the final "d", are not
// its business, even over the same folder.
TEST(ProgramaServico, ClosingEndsItsOwnNameAndLeavesTheWindowProgramsName) {
    InstalacaoHeadless inst(ProgramaHeadless::Quelvanod);
    inst.gravaSconf();
    const QDir raiz(inst.base.pasta());
    // Started before the service, so the walk in process-id order meets them before itself.
    auto mesmoNome = iniciaAuxiliar(raiz.filePath(QStringLiteral("aux1")), inst.nomeExe, inst.pastaExe);
    auto nomeDaJanela =
        iniciaAuxiliar(raiz.filePath(QStringLiteral("aux2")), inst.nomeExe.chopped(1), inst.pastaExe);

    ProcessoHeadless servico(inst, {QStringLiteral("--debug")});
    ASSERT_TRUE(servico.inicia());
    ASSERT_TRUE(servico.esperaAtivo()) << servico.relato().toStdString();
    if (mesmoNome->processId() > servico.pid()) {
        nomeDaJanela->kill();
        nomeDaJanela->waitForFinished();
        GTEST_SKIP() << "process ids wrapped around between the helpers and the service";
    }
    servico.sinal(SIGTERM);
    ASSERT_TRUE(servico.esperaFim()) << servico.relato().toStdString();
    EXPECT_EQ(servico.codigoSaida(), 0);

    ASSERT_TRUE(esperaAte([&] { return mesmoNome->state() == QProcess::NotRunning; }, 5000));
    EXPECT_EQ(mesmoNome->exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(nomeDaJanela->state(), QProcess::Running);
    nomeDaJanela->kill();
    nomeDaJanela->waitForFinished();
}

TEST(ProgramaServico, CommandLineHasNoWindowOption) {
    InstalacaoHeadless inst(ProgramaHeadless::Quelvanod);
    const struct {
        QStringList argumentos;
        int status;
        QString saida;
        QStringList erros;
    } casos[] = {
        {{QStringLiteral("--version")}, 0, QStringLiteral("Quelvano ") + BuscaVersaoExe() + u'\n', {}},
        {{QStringLiteral("--headless")},
         2,
         {},
         {QStringLiteral("Opção desconhecida: --headless"),
          QStringLiteral("Uso: quelvanod [--debug] | --version | --help")}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.argumentos.join(u' ').toStdString());
        ProcessoHeadless p(inst.exe, c.argumentos, inst.ambiente());
        ASSERT_TRUE(p.inicia());
        ASSERT_TRUE(p.esperaFim()) << p.relato().toStdString();
        EXPECT_EQ(p.codigoSaida(), c.status);
        EXPECT_EQ(p.saida(), c.saida);
        EXPECT_EQ(p.linhasErro(), c.erros);
    }
}

} // namespace
