// The start-up's write probe: it really creates, renames and deletes a file, so it says no wherever
// the exchange would later fail, and leaves a folder it may write exactly as it found it.

#include "platform/ProvaEscrita.h"
#include "support/TempFolder.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(ProvaEscrita, AWritableFolderPassesAndKeepsItsEntries) {
    TempFolder pasta;
    pasta.write(QStringLiteral("RETAG.001"), "Z000001");
    const ProvaEscrita prova = ProvaEscritaPasta(pasta.path());
    EXPECT_TRUE(prova.gravavel) << prova.motivo.toStdString();
    EXPECT_EQ(pasta.names(), QStringList{QStringLiteral("RETAG.001")});
    EXPECT_TRUE(ProvaEscritaArquivo(pasta.filePath(QStringLiteral("RETAG.001"))).gravavel);
}

TEST(ProvaEscrita, AFolderThatCannotBeWrittenIsRefusedWithTheReason) {
    TempFolder pasta;
    const ProvaEscrita ausente = ProvaEscritaPasta(pasta.filePath(QStringLiteral("nao-existe")));
    EXPECT_FALSE(ausente.gravavel);
    EXPECT_FALSE(ausente.somenteLeitura);
    EXPECT_FALSE(ausente.motivo.isEmpty());

    // A file in the folder's place.
    const QString arquivo = pasta.write(QStringLiteral("arquivo"), "x");
    EXPECT_FALSE(ProvaEscritaPasta(arquivo).gravavel);

    // Root may write whatever the mode says; anyone else is refused by it.
    if (::geteuid() != 0) {
        const QString fechada = pasta.mkdir(QStringLiteral("fechada"));
        ASSERT_EQ(::chmod(QFile::encodeName(fechada).constData(), 0555), 0);
        const ProvaEscrita prova = ProvaEscritaPasta(fechada);
        EXPECT_FALSE(prova.gravavel);
        EXPECT_FALSE(prova.somenteLeitura);
        ::chmod(QFile::encodeName(fechada).constData(), 0755);
    }
}

} // namespace
