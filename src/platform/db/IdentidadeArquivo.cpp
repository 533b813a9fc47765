/*
 * Asks the system for a path's device and inode through stat and accepts regular files only, so a
 * directory or a device node yields nothing.
 */
#include "platform/db/IdentidadeArquivo.h"

#include <QFile>
#include <sys/stat.h>

namespace db {

std::optional<IdentidadeArquivo> identidadeArquivo(const QString& caminho) {
    if (caminho.isEmpty()) {
        return std::nullopt;
    }
    struct stat st {};
    if (::stat(QFile::encodeName(caminho).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    return IdentidadeArquivo{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

} // namespace db
