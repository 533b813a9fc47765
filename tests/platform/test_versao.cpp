#include "platform/VersaoExe.h"

#include <QStringList>
#include <gtest/gtest.h>

// The version the window's label and --version show is the project's own, as the build declares it
// (project() in CMakeLists.txt): four numbers joined by points.
TEST(VersaoExe, IsTheProjectsVersion) {
    EXPECT_EQ(BuscaVersaoExe(), QStringLiteral(QUELVANO_VERSAO_PROJETO));
    EXPECT_EQ(BuscaVersaoExe().split(u'.').size(), 4);
}
