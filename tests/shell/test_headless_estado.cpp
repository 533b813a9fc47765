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
#include <csignal>
#include <gtest/gtest.h>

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

} // namespace
