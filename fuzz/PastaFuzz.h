#pragma once

#include <QDir>
#include <QTemporaryDir>

// The folder where a fuzz target writes the file it reads: in memory (/dev/shm) where there is one,
// since saving the settings syncs the file to disk, which would take most of the fuzzer's time.
// Removed at exit.
inline const QTemporaryDir& pastaFuzz() {
    static const QTemporaryDir pasta(QDir(QStringLiteral("/dev/shm")).exists()
                                         ? QStringLiteral("/dev/shm/quelvano-fuzz-XXXXXX")
                                         : QDir::temp().filePath(QStringLiteral("quelvano-fuzz-XXXXXX")));
    return pasta;
}
