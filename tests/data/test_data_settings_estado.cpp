// The behaviour settings follow the state folder chosen by QUELVANO_STATE_DIR: read from it and
// written into it, never beside the executable.

#include "data/ParametrosComportamento.h"
#include "platform/ExePath.h"
#include "platform/PastaEstado.h"
#include "support/TempFolder.h"
#include "support/VariavelAmbiente.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// The folder is looked up through the environment, so the variable has to be set before the
// settings object is built.
TEST(PastaEstado, TheSettingsFileLivesInTheStateFolder) {
    {
        VariavelAmbiente semEstado(VariavelPastaEstado, std::nullopt);
        // With no state folder given, the path falls back to the one from PastaExecutavel().
        EXPECT_EQ(ParametrosComportamento().caminhoIni().toStdString(),
                  QDir(PastaExecutavel()).filePath(QStringLiteral("QUELVANO.ini")).toStdString());
    }
    TempFolder pasta;
    VariavelAmbiente v(VariavelPastaEstado, pasta.path());
    ParametrosComportamento p;
    EXPECT_EQ(p.caminhoIni().toStdString(), pasta.filePath(QStringLiteral("QUELVANO.ini")).toStdString());
    p.setHoraEnc(QStringLiteral("07"));
    p.gravaIni();
    EXPECT_TRUE(pasta.exists(QStringLiteral("QUELVANO.ini")));
    // Guards against a save that also leaves a copy beside the executable.
    EXPECT_FALSE(QFileInfo::exists(QDir(PastaExecutavel()).filePath(QStringLiteral("QUELVANO.ini"))));

    // This object gets no setPastaIni call, so it must find the file through the variable alone.
    ParametrosComportamento lidos;
    lidos.leIni();
    EXPECT_EQ(lidos.HoraEnc().toStdString(), "07");
}

} // namespace
