// The debug trace of a `--debug` run: as it always was on a terminal or in a file, and ranked as
// debug lines when standard output is the journal's stream (JOURNAL_STREAM names it), so that
// `journalctl -p info` leaves it out.

#include "support/HeadlessTeste.h"

#include <QFile>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Runs quelvanod twice with standard output sent to a regular file, has it answer one request,
// ends it with SIGTERM and examines each line of the trace. The only difference between the two
// runs is whether JOURNAL_STREAM carries the device and inode of that same file, which is how a
// program recognises the journal's stream.
TEST(HeadlessJornal, TraceLinesCarryTheDebugPriorityOnlyWhenStandardOutputIsTheJournal) {
    struct Caso {
        const char* nome;
        bool jornal;
    };
    const Caso casos[] = {{"by hand, to a file", false}, {"under the service manager", true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        InstalacaoHeadless inst(ProgramaHeadless::Quelvanod);
        inst.gravaSconf();
        const QString saida = inst.base.pasta() + QStringLiteral("/saida.txt");
        {
            // Created before the launch because its device and inode must be known when the
            // environment is built.
            QFile criada(saida);
            ASSERT_TRUE(criada.open(QIODevice::WriteOnly));
        }
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(saida).constData(), &st), 0);
        QStringList ambiente = inst.ambiente();
        if (c.jornal) {
            // Device 2049 and inode 131, for example, give JOURNAL_STREAM=2049:131.
            ambiente << QStringLiteral("JOURNAL_STREAM=%1:%2")
                            .arg(static_cast<qulonglong>(st.st_dev))
                            .arg(static_cast<qulonglong>(st.st_ino));
        }
        QProcess servico;
        servico.setProgram(inst.exe);
        servico.setArguments({QStringLiteral("--debug")});
        servico.setEnvironment(ambiente);
        // Append opens the file created above, so the inode already announced stays valid.
        servico.setStandardOutputFile(saida, QIODevice::Append);
        servico.start();
        ASSERT_TRUE(servico.waitForStarted(10000));
        inst.deixaPedido(QStringLiteral("RETAG.001"), {linhaClienteDemo()});
        ASSERT_TRUE(esperaAte([&] { return inst.existe(inst.recebe, QStringLiteral("RETAG.001")); }))
            << servico.readAllStandardError().toStdString();
        ::kill(static_cast<pid_t>(servico.processId()), SIGTERM);
        ASSERT_TRUE(servico.waitForFinished(20000));

        QFile lida(saida);
        ASSERT_TRUE(lida.open(QIODevice::ReadOnly));
        const QStringList linhas = QString::fromUtf8(lida.readAll()).split(u'\n', Qt::SkipEmptyParts);
        // Without this check, an empty trace would pass the loop below unnoticed.
        ASSERT_FALSE(linhas.filter(QStringLiteral("Entrada - ")).isEmpty())
            << linhas.join(u'\n').toStdString();
        for (const QString& linha : linhas) {
            // The comparison works both ways: every line needs the prefix under the journal, and
            // none may have it otherwise.
            EXPECT_EQ(linha.startsWith(QStringLiteral("<7>")), c.jornal) << linha.toStdString();
        }
    }
}

} // namespace
