// The state folder chosen by QUELVANO_STATE_DIR: where the single-instance mark goes, what the
// start-up accepts as one, and the defaults when none is chosen.

#include "platform/ExePath.h"
#include "platform/InstanciaUnica.h"
#include "platform/PastaEstado.h"
#include "support/TempFolder.h"
#include "support/VariavelAmbiente.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(PastaEstado, ChosenFolderOrTheExecutablesFolder) {
    // Without a chosen folder PastaEstadoEscolhida gives an empty string, while PastaEstado falls
    // back to the executable's folder; the two expected columns differ only in those cases.
    TempFolder pasta;
    const QString atual = QDir::currentPath();
    struct Caso {
        const char* nome;
        // nullopt leaves the variable unset and an empty QString sets it to nothing; both must
        // count as no choice.
        std::optional<QString> valor;
        QString escolhida; // PastaEstadoEscolhida
        QString estado;    // PastaEstado
    };
    // Both functions must return a cleaned absolute path: with the folder at /tmp/x, the value
    // "/tmp/x/./" comes back as "/tmp/x", and "estado" comes back below the working folder.
    const Caso casos[] = {
        {"not set", std::nullopt, QString(), PastaExecutavel()},
        {"empty", QString(), QString(), PastaExecutavel()},
        {"absolute", pasta.path(), pasta.path(), pasta.path()},
        {"trailing separator and dots", pasta.path() + QStringLiteral("/./"), pasta.path(), pasta.path()},
        {"relative to the working folder", QStringLiteral("estado"), atual + QStringLiteral("/estado"),
         atual + QStringLiteral("/estado")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        VariavelAmbiente v(VariavelPastaEstado, c.valor);
        EXPECT_EQ(PastaEstadoEscolhida().toStdString(), c.escolhida.toStdString());
        EXPECT_EQ(PastaEstado().toStdString(), c.estado.toStdString());
    }
}

TEST(PastaEstado, TheMarkLivesInTheStateFolderAndWinsOverTheRuntimeFolder) {
    TempFolder estado;
    TempFolder runtime;
    // Both folders are on offer while the inner block runs, so an empty runtime folder there shows
    // that the state folder took precedence.
    VariavelAmbiente r("XDG_RUNTIME_DIR", runtime.path());
    {
        VariavelAmbiente v(VariavelPastaEstado, estado.path());
        EXPECT_EQ(PastaInstanciaUnica().toStdString(), estado.path().toStdString());
        TInstanciaUnica marca(QStringLiteral("quelvanod"));
        ASSERT_TRUE(marca.adquirida());
        // One mark per state folder, named after the program alone: the service's user owns it.
        EXPECT_EQ(estado.names(), QStringList{QStringLiteral("quelvanod.lock")});
        EXPECT_TRUE(runtime.names().isEmpty());
        // The first mark is still alive here, so a second one is refused even within the same
        // process.
        TInstanciaUnica segunda(QStringLiteral("quelvanod"));
        EXPECT_TRUE(segunda.ocupada());
    }
    // r is still in scope, so with no state folder chosen the mark's folder becomes the runtime
    // one.
    VariavelAmbiente semEstado(VariavelPastaEstado, std::nullopt);
    EXPECT_EQ(PastaInstanciaUnica().toStdString(), runtime.path().toStdString());
}

TEST(PastaEstado, StartUpCheckOfTheChosenFolder) {
    TempFolder pasta;
    pasta.write(QStringLiteral("arquivo"), "x");
    struct Caso {
        const char* nome;
        std::optional<QString> valor;
        bool aceita;
        // Left empty for accepted cases: any text contains it, so only refusals test the wording.
        QString trecho; // of the reason
    };
    const Caso casos[] = {
        {"none chosen", std::nullopt, true, QString()},
        {"an existing folder", pasta.path(), true, QString()},
        {"a missing folder", pasta.filePath(QStringLiteral("falta")), false,
         QStringLiteral("não é uma pasta")},
        {"a file", pasta.filePath(QStringLiteral("arquivo")), false, QStringLiteral("não é uma pasta")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        VariavelAmbiente v(VariavelPastaEstado, c.valor);
        QString erro;
        EXPECT_EQ(VerificaPastaEstado(erro), c.aceita);
        EXPECT_TRUE(erro.contains(c.trecho)) << erro.toStdString();
        if (!c.aceita) {
            // Refused cases must carry a value, since it is dereferenced here to check that the
            // reason quotes it.
            EXPECT_TRUE(erro.contains(*c.valor)) << erro.toStdString();
            EXPECT_TRUE(erro.contains(QStringLiteral("QUELVANO_STATE_DIR"))) << erro.toStdString();
        }
    }
}

// Root writes in any folder: as root, the check runs in a child process under the user nobody.
TEST(PastaEstado, AFolderThisUserCannotWriteInIsRefused) {
    TempFolder pasta;
    const QString somenteLeitura = pasta.mkdir(QStringLiteral("ro"));
    const auto leituraParaTodos = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                  QFile::ReadOther | QFile::ExeOther;
    // The parent stays readable and searchable by everyone, so the user nobody can reach the inner
    // folder and is stopped only by that folder's own missing write permission.
    ASSERT_TRUE(QFile::setPermissions(pasta.path(), leituraParaTodos | QFile::WriteOwner));
    ASSERT_TRUE(QFile::setPermissions(somenteLeitura, leituraParaTodos));
    VariavelAmbiente v(VariavelPastaEstado, somenteLeitura);

    QString erro;
    bool aceita = true;
    if (::geteuid() != 0) {
        aceita = VerificaPastaEstado(erro);
    } else {
        // The child's answer comes back in two parts: the exit status says whether the folder was
        // refused, the pipe carries the reason.
        int canal[2];
        ASSERT_EQ(::pipe(canal), 0);
        const pid_t filho = ::fork();
        ASSERT_GE(filho, 0);
        if (filho == 0) {
            ::close(canal[0]);
            QString motivo;
            // The group goes first, because a process that has given up root may no longer change
            // it. The check runs only after both changes succeed, and ok means the folder was
            // refused.
            const bool ok = ::setgid(65534) == 0 && ::setuid(65534) == 0 && !VerificaPastaEstado(motivo);
            const QByteArray bytes = ok ? motivo.toUtf8() : QByteArray();
            [[maybe_unused]] const auto escritos = ::write(canal[1], bytes.constData(), size_t(bytes.size()));
            ::_exit(ok ? 0 : 1);
        }
        ::close(canal[1]);
        QByteArray lido;
        char bloco[512];
        ssize_t n;
        // Reading ends when the child exits, as the parent has closed its own writing end.
        // Draining the pipe before waitpid keeps a long reason from blocking the child.
        while ((n = ::read(canal[0], bloco, sizeof bloco)) > 0) {
            lido.append(bloco, n);
        }
        ::close(canal[0]);
        int estado = 0;
        ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
        // Status 0 stands for a refusal, which is why aceita becomes false below.
        ASSERT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0)
            << "the child as nobody accepted the folder";
        aceita = false;
        erro = QString::fromUtf8(lido);
    }
    EXPECT_FALSE(aceita);
    EXPECT_TRUE(erro.contains(QStringLiteral("não permite gravação"))) << erro.toStdString();
    QFile::setPermissions(somenteLeitura, leituraParaTodos | QFile::WriteOwner);
}

} // namespace
