// An installation file read with another key than it was written with: every value comes out
// garbled, and ConferenciaSCONF tells it from a file read right, whatever the two keys.

#include "data/ConferenciaSCONF.h"
#include "data/EscritaSCONF.h"
#include "data/UCrypto.h"
#include "support/SconfTeste.h"
#include "support/TempFolder.h"

#include <QMap>
#include <gtest/gtest.h>

namespace {

QMap<int, QString> camposInstalacao(const QString& manda, const QString& recebe) {
    QMap<int, QString> campos = SconfTeste::firebirdLocal(QStringLiteral("/srv/quelvano/GESTAO.FDB")).campos;
    campos[23] = manda;
    campos[24] = recebe;
    campos[25] = QStringLiteral("SITUAÇÃO IRREGULAR – VERIFIQUE");
    return campos;
}

TEST(ConferenciaSCONF, EveryOtherKeyReadsAsGarbledAndTheRightOneDoesNot) {
    struct Caso {
        const char* nome;
        QString manda;
        QString recebe;
    };
    const Caso casos[] = {
        {"folders of this machine", QStringLiteral("/srv/pdv/manda"), QStringLiteral("/srv/pdv/recebe")},
        {"folders of a Windows machine", QStringLiteral("C:\\PDV\\Manda"), QStringLiteral("D:/PDV/Recebe")},
        {"folders of a share", QStringLiteral("\\\\servidor\\pdv\\manda"),
         QStringLiteral("\\\\servidor\\pdv\\recebe")},
    };
    const quint16 gravada = ChaveSCONFPadrao;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TempFolder pasta;
        const QString arquivo = pasta.filePath(QStringLiteral("sconf.xml"));
        GravaSCONF(arquivo, camposInstalacao(c.manda, c.recebe), gravada, false);
        EXPECT_FALSE(CamposSCONFIlegiveis(LeCamposSCONF(arquivo, gravada)));
        // Only the high byte takes part: every other high byte is another key.
        for (int alto = 0; alto < 256; ++alto) {
            const auto lida = static_cast<quint16>(alto << 8);
            if ((lida >> 8) == (gravada >> 8)) {
                continue;
            }
            EXPECT_TRUE(CamposSCONFIlegiveis(LeCamposSCONF(arquivo, lida))) << "read with high byte " << alto;
        }
    }
}

TEST(ConferenciaSCONF, BlankOrPlainlyWrongValuesAreNoSignOfAnotherKey) {
    EXPECT_FALSE(CamposSCONFIlegiveis({}));
    EXPECT_FALSE(CamposSCONFIlegiveis({{3, QString()}, {23, QString()}, {24, QString()}}));
    EXPECT_FALSE(CamposSCONFIlegiveis({{3, QStringLiteral(" 3 ")}, {23, QStringLiteral("/pdv")}}));
    EXPECT_FALSE(CamposSCONFIlegiveis({{23, QStringLiteral("   ")}, {24, QStringLiteral("\t")}}));
    // Readable, and wrong: the start-up's own messages say so ("Tipo BD não suportado!").
    EXPECT_FALSE(CamposSCONFIlegiveis({{3, QStringLiteral("1")}}));
    // What no suite writes.
    EXPECT_TRUE(CamposSCONFIlegiveis({{3, QStringLiteral("f")}}));
    EXPECT_TRUE(CamposSCONFIlegiveis({{23, QStringLiteral("pdv/manda")}}));
    EXPECT_TRUE(CamposSCONFIlegiveis({{9, QStringLiteral("senha\x01")}}));
}

} // namespace
