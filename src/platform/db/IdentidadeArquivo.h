#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace db {

// Which file a path names right now: its device and inode. A file put in place by rename (a
// restored database) has another identity than the one it replaced, although the path is the same.
struct IdentidadeArquivo {
    std::uint64_t dispositivo = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const IdentidadeArquivo&, const IdentidadeArquivo&) = default;
};

// Empty when the path names no file that can be reached (missing, an alias, an empty path).
std::optional<IdentidadeArquivo> identidadeArquivo(const QString& caminho);

} // namespace db
