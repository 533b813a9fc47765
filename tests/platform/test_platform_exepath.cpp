/*
 * Compares the running program's path with /proc/self/exe and its name with a literal, so renaming
 * the test binary breaks it.
 */
#include "platform/ExePath.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

TEST(ExePath, NamesTheRunningExecutable) {
    const QFileInfo proprio(QStringLiteral("/proc/self/exe"));
    EXPECT_EQ(CaminhoExecutavel(), proprio.canonicalFilePath());
    EXPECT_EQ(NomeExecutavel(), "test_platform_exepath");
    EXPECT_EQ(QDir(PastaExecutavel()).filePath(NomeExecutavel()), CaminhoExecutavel());
}
