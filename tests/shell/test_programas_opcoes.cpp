// Every program of the product answers --version and --help on standard output with status 0, and
// an unknown option with its usage on standard error and status 2, before doing anything else.

#include "platform/VersaoExe.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct Programa {
    const char* nome;
    QString caminho;
    bool servico = false; // answers the terminals: its help names the environment and exit statuses
};

// The path is worked out from the folder of QUELVANO_EXE: two levels up, then into tools/.
// cleanPath folds the ".." parts as text, so /b/src/app/quelvano gives /b/tools/quelvano-pdv.
QString ferramenta(const QString& nome) {
    return QDir::cleanPath(
        QFileInfo(QStringLiteral(QUELVANO_EXE)).dir().filePath(QStringLiteral("../../tools/") + nome));
}

// Entries without a third value keep `servico` false, and the test then skips the checks on the
// help's environment and exit status lines.
QList<Programa> programas() {
    return {{"quelvano", QStringLiteral(QUELVANO_EXE), true},
            {"quelvanod", QStringLiteral(QUELVANOD_EXE), true},
            {"quelvano-ccf", QStringLiteral(QUELVANO_CCF_EXE)},
            {"quelvano-pdv", ferramenta(QStringLiteral("quelvano-pdv"))},
            {"quelvano-sconf", ferramenta(QStringLiteral("quelvano-sconf"))}};
}

struct Execucao {
    // Stays -1 when the run did not end normally, so it can equal neither the 0 nor the 2 the test
    // expects.
    int codigo = -1;
    QString saida;
    QString erros;
};

Execucao executa(const QString& programa, const QString& opcao) {
    QProcess p;
    // No display: the window program must answer without trying to show anything.
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        ambiente.remove(QString::fromLatin1(v));
    }
    p.setProcessEnvironment(ambiente);
    p.start(programa, {opcao});
    Execucao e;
    // Also reached when the program could not be started or crashed; an exit code means nothing in
    // those cases.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit) {
        // ADD_FAILURE, since the ASSERT macros return without a value and cannot be used in a
        // function that returns one.
        ADD_FAILURE() << programa.toStdString() << " " << opcao.toStdString() << " did not finish";
        p.kill();
        // Waits for the killed process to end before `p` is destroyed.
        p.waitForFinished();
        return e;
    }
    e.codigo = p.exitCode();
    e.saida = QString::fromUtf8(p.readAllStandardOutput());
    e.erros = QString::fromUtf8(p.readAllStandardError());
    return e;
}

TEST(ProgramasOpcoes, VersionHelpAndUnknownOptions) {
    for (const Programa& programa : programas()) {
        SCOPED_TRACE(programa.nome);
        const Execucao versao = executa(programa.caminho, QStringLiteral("--version"));
        EXPECT_EQ(versao.codigo, 0);
        // Together with the newline count below, this demands a single line ending in a space and
        // the version; what comes before the space is left open.
        EXPECT_TRUE(versao.saida.endsWith(u' ' + BuscaVersaoExe() + u'\n')) << versao.saida.toStdString();
        EXPECT_EQ(versao.saida.count(u'\n'), 1) << versao.saida.toStdString();
        EXPECT_TRUE(versao.erros.isEmpty()) << versao.erros.toStdString();

        const Execucao ajuda = executa(programa.caminho, QStringLiteral("--help"));
        EXPECT_EQ(ajuda.codigo, 0);
        EXPECT_TRUE(ajuda.saida.startsWith(QStringLiteral("Uso:"))) << ajuda.saida.toStdString();
        EXPECT_TRUE(ajuda.saida.contains(QStringLiteral("--version"))) << ajuda.saida.toStdString();
        EXPECT_TRUE(ajuda.erros.isEmpty()) << ajuda.erros.toStdString();
        if (programa.servico) {
            // The leading newline ties each text to the start of a line, so a mention in the
            // middle of a sentence does not count.
            for (const QString& parte : {QStringLiteral("\nAmbiente: QUELVANO_STATE_DIR"),
                                         QStringLiteral("\nSaída: 0 fechamento normal;")}) {
                EXPECT_TRUE(ajuda.saida.contains(parte)) << ajuda.saida.toStdString();
            }
        }

        // Standard output must stay empty here, so the usage text cannot be taken for a result.
        const Execucao errada = executa(programa.caminho, QStringLiteral("--nao-existe"));
        EXPECT_EQ(errada.codigo, 2);
        EXPECT_TRUE(errada.saida.isEmpty()) << errada.saida.toStdString();
        EXPECT_FALSE(errada.erros.isEmpty());
    }
}

} // namespace
