#include "platform/Processos.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

QString nomeUnico(const QString& prefixo) {
    return prefixo + QString::number(QRandomGenerator::global()->generate64(), 36);
}

// A helper running a copy of sleep under a name of its own, so that the process control never
// meets the test runner or anything else on the machine.
// `aPastaEstado` is the QUELVANO_STATE_DIR of its environment (none when empty): the installation
// it belongs to.
class ProcessoAuxiliar {
public:
    explicit ProcessoAuxiliar(const QString& aNome, const QString& aPastaEstado = QString())
        : nome(aNome), caminho(pasta.filePath(aNome)) {
        if (!QFile::copy(QStringLiteral("/bin/sleep"), caminho)) {
            return;
        }
        QFile::setPermissions(caminho, QFile::ReadOwner | QFile::ExeOwner);
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.remove(QStringLiteral("QUELVANO_STATE_DIR"));
        if (!aPastaEstado.isEmpty()) {
            ambiente.insert(QStringLiteral("QUELVANO_STATE_DIR"), aPastaEstado);
        }
        processo.setProcessEnvironment(ambiente);
        processo.start(caminho, {QStringLiteral("60")});
        processo.waitForStarted();
        // The start can be told before the child's exec is over: until then its environment and
        // its executable are the test's own.
        const QString exe = QStringLiteral("/proc/%1/exe").arg(processo.processId());
        QDeadlineTimer prazo(10000);
        while (QFile::symLinkTarget(exe) != QFileInfo(caminho).canonicalFilePath() && !prazo.hasExpired()) {
            QThread::msleep(5);
        }
    }
    ~ProcessoAuxiliar() {
        if (processo.state() != QProcess::NotRunning) {
            processo.kill();
            processo.waitForFinished();
        }
    }

    bool rodando() const { return processo.state() == QProcess::Running; }
    // Waits for the end; true when it was killed by a signal.
    bool morto() { return processo.waitForFinished(30000) && processo.exitStatus() == QProcess::CrashExit; }

    QTemporaryDir pasta;
    QString nome;
    QString caminho;
    QProcess processo;
};

TEST(Processos, SnapshotIsInAscendingOrderAndShowsTheCallerByItsExecutable) {
    const QList<ProcessoSistema> lista = InstantaneoProcessos();
    ASSERT_FALSE(lista.isEmpty());
    for (qsizetype i = 1; i < lista.size(); ++i) {
        EXPECT_LT(lista[i - 1].pid, lista[i].pid);
    }
    const auto proprio = std::find_if(lista.begin(), lista.end(),
                                      [](const ProcessoSistema& p) { return p.pid == ::getpid(); });
    ASSERT_NE(proprio, lista.end());
    EXPECT_EQ(proprio->executavel, QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
}

TEST(Processos, NameMatchesByFileNameOrWholeNameFoldingOnlyAToZ) {
    struct Caso {
        const char* executavel;
        const char* procurado;
        bool confere;
    };
    const Caso casos[] = {
        {"/opt/quelvano/bin/quelvano", "quelvano", true},
        {"/opt/quelvano/bin/quelvano", "QUELVANO", true},
        {"/opt/quelvano/bin/quelvano", "/opt/quelvano/bin/quelvano", true},
        {"/opt/quelvano/bin/quelvano", "/OPT/Quelvano/BIN/quelvano", true},
        {"/opt/quelvano/bin/quelvano", "bin/quelvano", false},
        {"/opt/quelvano/bin/quelvano", "quelvan", false},
        {"/opt/quelvano/bin/quelvano2", "quelvano", false},
        {"/opt/bin/gestão", "GESTÃO", false}, // only A to Z fold
        {"/opt/bin/gestão", "GESTãO", true},
        {"quelvano", "Quelvano", true}, // a command name has no folder
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(NomeProcessoConfere(QString::fromUtf8(c.executavel), QString::fromUtf8(c.procurado)),
                  c.confere)
            << c.executavel << " / " << c.procurado;
    }
}

TEST(Processos, KillsEveryProcessOfTheNameOverTheStateFolderWhateverTheCase) {
    QTemporaryDir estado;
    const QString nome = nomeUnico(QStringLiteral("qv-sleep-"));
    ProcessoAuxiliar a(nome, estado.path());
    ProcessoAuxiliar b(nome, estado.path()); // same file name and state folder, another executable folder
    ProcessoAuxiliar outro(nomeUnico(QStringLiteral("qv-outro-")), estado.path());
    ASSERT_TRUE(a.rodando() && b.rodando() && outro.rodando());

    EXPECT_TRUE(MataProcesso(nome.toUpper(), estado.path()));
    EXPECT_TRUE(a.morto());
    EXPECT_TRUE(b.morto());
    EXPECT_TRUE(outro.rodando());
}

// Two installations of the same program on one machine: closing one must not end the other. The
// state folder tells them apart: the chosen one (also when named through a link), else the
// executable's folder.
TEST(Processos, ProcessesOfAnotherStateFolderAreAnotherInstallationAndStayUp) {
    QTemporaryDir estado, outroEstado, links;
    const QString vinculo = links.filePath(QStringLiteral("estado"));
    ASSERT_TRUE(QFile::link(estado.path(), vinculo));
    const QString nome = nomeUnico(QStringLiteral("qv-sleep-"));
    ProcessoAuxiliar outraInstalacao(nome, outroEstado.path());
    ProcessoAuxiliar semEstado(nome); // its state folder is its executable's folder
    ProcessoAuxiliar propria(nome, vinculo);
    ASSERT_TRUE(outraInstalacao.rodando() && semEstado.rodando() && propria.rodando());
    EXPECT_EQ(PastaEstadoDoProcesso(static_cast<pid_t>(propria.processo.processId())),
              QFileInfo(estado.path()).canonicalFilePath());
    EXPECT_EQ(PastaEstadoDoProcesso(static_cast<pid_t>(semEstado.processo.processId())),
              QFileInfo(semEstado.pasta.path()).canonicalFilePath());

    EXPECT_TRUE(MataProcesso(nome, estado.path()));
    EXPECT_TRUE(propria.morto());
    EXPECT_TRUE(outraInstalacao.rodando());
    EXPECT_TRUE(semEstado.rodando());

    EXPECT_TRUE(MataProcesso(nome, semEstado.pasta.path()));
    EXPECT_TRUE(semEstado.morto());
    EXPECT_TRUE(outraInstalacao.rodando());
}

TEST(Processos, WholePathMatchesToo) {
    ProcessoAuxiliar a(nomeUnico(QStringLiteral("qv-sleep-")));
    ASSERT_TRUE(a.rodando());
    EXPECT_TRUE(MataProcesso(QFileInfo(a.caminho).canonicalFilePath(), a.pasta.path()));
    EXPECT_TRUE(a.morto());
}

TEST(Processos, NoMatchReturnsFalseAndTouchesNothing) {
    ProcessoAuxiliar a(nomeUnico(QStringLiteral("qv-sleep-")));
    ASSERT_TRUE(a.rodando());
    EXPECT_FALSE(MataProcesso(a.nome + QStringLiteral("x"), a.pasta.path()));
    EXPECT_FALSE(MataProcesso(QString(), a.pasta.path()));
    EXPECT_TRUE(a.rodando());
}

} // namespace
