/*
 * Finds the running executable's path, through Qt once the application object exists and from the
 * operating system before that; the folder and file name are cut from that path.
 */
#include "platform/ExePath.h"

#include <QCoreApplication>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <iterator>
#include <windows.h>
#endif

QString CaminhoExecutavel() {
    if (QCoreApplication::instance() != nullptr) {
        return QCoreApplication::applicationFilePath();
    }
#ifdef Q_OS_WIN
    wchar_t caminho[32768];
    // The buffer size is passed in characters, not bytes.
    const DWORD n = GetModuleFileNameW(nullptr, caminho, DWORD(std::size(caminho)));
    return QFileInfo(QString::fromWCharArray(caminho, int(n))).absoluteFilePath();
#else
    // Before the application object exists (the single-instance test runs first).
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
#endif
}

QString PastaExecutavel() {
    return QFileInfo(CaminhoExecutavel()).absolutePath();
}

QString NomeExecutavel() {
    return QFileInfo(CaminhoExecutavel()).fileName();
}
