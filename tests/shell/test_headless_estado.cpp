// The headless program with a state folder (QUELVANO_STATE_DIR), as the service unit runs it: the
// settings are read from that folder and saved into it, nothing is written beside the executable,
// and the single-instance mark lives there.

#include "data/ParametrosComportamento.h"
#include "shell/Inicializacao.h"
#include "support/HeadlessTeste.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QStringList comPastaEstado(const InstalacaoHeadless& inst, const QString& pasta) {
    return inst.ambiente() << QStringLiteral("QUELVANO_STATE_DIR=") + pasta;
}

class HeadlessEstado : public TesteHeadless {};
INSTANCIA_PROGRAMAS_HEADLESS(HeadlessEstado);

TEST_P(HeadlessEstado, SettingsAreReadFromAndSavedIntoTheStateFolder) {
    InstalacaoHeadless inst(GetParam());
    inst.gravaSconf();
    TempFolder estado;
    // A closing time of 07:05 in the state folder: read, the start-up default (23:59) stays away.
    estado.write(QStringLiteral("QUELVANO.ini"),
                 "[COMPORTAMENTO]\r\nHoraEnc=07\r\nMinutoEnc=05\r\nCodFon=1\r\n[OUTRA]\r\nfica=sim\r\n");

    ProcessoHeadless servico(inst.exe,
                             inst.argumentos({QStringLiteral("--headless"), QStringLiteral("--debug")}),
                             comPastaEstado(inst, estado.path()));
    ASSERT_TRUE(servico.inicia());
    ASSERT_TRUE(servico.esperaAtivo()) << servico.relato().toStdString();
    servico.sinal(SIGTERM);
    ASSERT_TRUE(servico.esperaFim()) << servico.relato().toStdString();
    EXPECT_EQ(servico.codigoSaida(), 0);
    EXPECT_TRUE(servico.linhasErro().isEmpty()) << servico.relato().toStdString();

    EXPECT_FALSE(QFile::exists(inst.caminhoIni())) << "written beside the executable";
    const QString texto = QString::fromLatin1(estado.read(QStringLiteral("QUELVANO.ini")));
    EXPECT_TRUE(texto.contains(QStringLiteral("fica=sim"))) << texto.toStdString();
    ParametrosComportamento salvos;
    salvos.setPastaIni(estado.path());
    salvos.leIni();
    EXPECT_EQ(salvos.HoraEnc(), "07");
    EXPECT_EQ(salvos.MinutoEnc(), "05");
    EXPECT_TRUE(salvos.CodFon());
    // Exactly the settings and the mark: the program keeps nothing else there.
    EXPECT_EQ(estado.names(),
              (QStringList{QStringLiteral("QUELVANO.ini"), inst.nomeMarca() + QStringLiteral(".lock")}));
}

TEST_P(HeadlessEstado, TheMarkInTheStateFolderKeepsASecondCopyOut) {
    InstalacaoHeadless inst(GetParam());
    inst.gravaSconf();
    TempFolder estado;
    ProcessoHeadless primeiro(inst.exe,
                              inst.argumentos({QStringLiteral("--headless"), QStringLiteral("--debug")}),
                              comPastaEstado(inst, estado.path()));
    ASSERT_TRUE(primeiro.inicia());
    ASSERT_TRUE(primeiro.esperaAtivo()) << primeiro.relato().toStdString();

    // The same state folder reached through another spelling of its path.
    ProcessoHeadless segundo(inst.exe, inst.argumentos({QStringLiteral("--headless")}),
                             comPastaEstado(inst, estado.path() + QStringLiteral("/./")));
    ASSERT_TRUE(segundo.inicia());
    ASSERT_TRUE(segundo.esperaFim()) << segundo.relato().toStdString();
    EXPECT_NE(segundo.codigoSaida(), 0);
    EXPECT_EQ(segundo.caixas(), QStringList{QStringLiteral("Informação: ") + TextosInicio::OutraInstancia})
        << segundo.relato().toStdString();
    EXPECT_TRUE(primeiro.rodando());

    primeiro.sinal(SIGTERM);
    ASSERT_TRUE(primeiro.esperaFim()) << primeiro.relato().toStdString();
    EXPECT_EQ(primeiro.codigoSaida(), 0);
}

TEST_P(HeadlessEstado, AStateFolderThatIsNotThereEndsTheProgramBeforeAnythingElse) {
    InstalacaoHeadless inst(GetParam());
    inst.gravaSconf();
    TempFolder raiz;
    const QString falta = raiz.filePath(QStringLiteral("falta"));
    ProcessoHeadless servico(inst.exe, inst.argumentos({QStringLiteral("--headless")}),
                             comPastaEstado(inst, falta));
    ASSERT_TRUE(servico.inicia());
    ASSERT_TRUE(servico.esperaFim()) << servico.relato().toStdString();
    EXPECT_TRUE(servico.terminouNormalmente());
    EXPECT_EQ(servico.codigoSaida(), 1);
    const QStringList caixas = servico.caixas();
    ASSERT_EQ(caixas.size(), 1) << servico.relato().toStdString();
    EXPECT_TRUE(caixas[0].startsWith(QStringLiteral("Quelvano - Erro: A pasta de estado ") + falta))
        << caixas[0].toStdString();
    // No connection was made: nothing logged, nothing created.
    EXPECT_TRUE(inst.descricoesLog().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(falta));
}

// Without a state folder or a runtime folder of the user's, the mark goes beside the executable
// (where QUELVANO.ini lies), never into a folder every user writes in such as /tmp.
TEST_P(HeadlessEstado, WithoutStateOrRuntimeFolderTheMarkLivesBesideTheExecutable) {
    InstalacaoHeadless inst(GetParam());
    inst.gravaSconf();
    QStringList ambiente;
    for (const QString& v : inst.ambiente()) {
        if (!v.startsWith(QStringLiteral("XDG_RUNTIME_DIR=")) &&
            !v.startsWith(QStringLiteral("QUELVANO_STATE_DIR="))) {
            ambiente << v;
        }
    }
    ProcessoHeadless servico(
        inst.exe, inst.argumentos({QStringLiteral("--headless"), QStringLiteral("--debug")}), ambiente);
    ASSERT_TRUE(servico.inicia());
    ASSERT_TRUE(servico.esperaAtivo()) << servico.relato().toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(inst.pastaExe).filePath(inst.nomeMarca() + QStringLiteral(".lock"))));
    EXPECT_TRUE(QDir(QStringLiteral("/tmp")).entryList({inst.nomeMarca() + QStringLiteral("*")}).isEmpty());

    ProcessoHeadless segunda(inst.exe, inst.argumentos({QStringLiteral("--headless")}), ambiente);
    ASSERT_TRUE(segunda.inicia());
    ASSERT_TRUE(segunda.esperaFim()) << segunda.relato().toStdString();
    EXPECT_EQ(segunda.codigoSaida(), 1);
    EXPECT_EQ(segunda.caixas(), QStringList{QStringLiteral("Informação: ") + TextosInicio::OutraInstancia});

    servico.sinal(SIGTERM);
    ASSERT_TRUE(servico.esperaFim()) << servico.relato().toStdString();
    EXPECT_EQ(servico.codigoSaida(), 0);
}

// A mark that another local user could plant (a folder every user writes in, a mark file of
// another user, whatever its mode or lock) is a start-up error, before anything else: never a
// silent start beside another copy, never "another copy runs" for good.
TEST_P(HeadlessEstado, AMarkThatAnotherUserCouldPlantIsAStartUpError) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to plant a file of another user";
    }
    InstalacaoHeadless inst(GetParam());
    inst.gravaSconf();
    struct Caso {
        const char* descricao;
        mode_t modoPasta;
        mode_t modoMarca; // 0: no mark planted
        bool travada;     // held by a process of its own
        QString trecho;
    };
    const Caso casos[] = {
        {"folder every user writes in", 01777, 0, false,
         QStringLiteral("outros usuários gravam nessa pasta")},
        {"another user's mark, private", 0755, 0600, false, QStringLiteral("não é um arquivo deste usuário")},
        {"another user's mark, open to all and held", 0755, 0666, true,
         QStringLiteral("não é um arquivo deste usuário")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.descricao);
        TempFolder estado;
        ASSERT_EQ(::chmod(QFile::encodeName(estado.path()).constData(), c.modoPasta), 0);
        const QString marca = estado.filePath(inst.nomeMarca() + QStringLiteral(".lock"));
        QProcess dono;
        if (c.modoMarca != 0) {
            estado.write(inst.nomeMarca() + QStringLiteral(".lock"), "");
            ASSERT_EQ(::chown(QFile::encodeName(marca).constData(), 65534, 65534), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(marca).constData(), c.modoMarca), 0);
        }
        if (c.travada) {
            dono.start(QStringLiteral("flock"), {marca, QStringLiteral("sleep"), QStringLiteral("60")});
            ASSERT_TRUE(dono.waitForStarted());
            ASSERT_TRUE(esperaAte([&] {
                return QProcess::execute(QStringLiteral("flock"),
                                         {QStringLiteral("-n"), marca, QStringLiteral("true")}) == 1;
            }));
        }
        ProcessoHeadless servico(inst.exe, inst.argumentos({QStringLiteral("--headless")}),
                                 comPastaEstado(inst, estado.path()));
        ASSERT_TRUE(servico.inicia());
        ASSERT_TRUE(servico.esperaFim()) << servico.relato().toStdString();
        EXPECT_EQ(servico.codigoSaida(), 1);
        const QStringList caixas = servico.caixas();
        ASSERT_EQ(caixas.size(), 1) << servico.relato().toStdString();
        EXPECT_TRUE(caixas[0].startsWith(QStringLiteral("Quelvano - Erro: "))) << caixas[0].toStdString();
        EXPECT_TRUE(caixas[0].contains(c.trecho)) << caixas[0].toStdString();
        EXPECT_TRUE(inst.descricoesLog().isEmpty()) << "started";
        if (c.travada) {
            dono.kill();
            dono.waitForFinished();
        }
    }
}

} // namespace
