#include "platform/VersaoExe.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(VersaoExe, FourNumbersJoinedByPoints) {
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(BuscaVersaoExe()).hasMatch());
}
