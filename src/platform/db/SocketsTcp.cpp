/*
 * Lists the process's descriptors from /proc/self/fd and keeps those that are IPv4 or IPv6 stream
 * sockets. A caller takes one set before an operation and one after it, subtracts them with
 * semOsDe and calls encerra on the difference.
 */
#include "platform/db/SocketsTcp.h"

#include <cstdlib>
#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace db {

namespace {

bool socketTcp(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) {
        return false;
    }
    int tipo = 0;
    socklen_t tamanho = sizeof tipo;
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &tipo, &tamanho) != 0 || tipo != SOCK_STREAM) {
        return false;
    }
    sockaddr_storage endereco{};
    socklen_t tamanhoEndereco = sizeof endereco;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&endereco), &tamanhoEndereco) != 0) {
        return false;
    }
    // Unix domain sockets can be streams too, so the address family decides.
    return endereco.ss_family == AF_INET || endereco.ss_family == AF_INET6;
}

} // namespace

SocketsTcp SocketsTcp::abertos() {
    SocketsTcp s;
    DIR* pasta = ::opendir("/proc/self/fd");
    // An unreadable directory gives an empty set, not an error.
    if (pasta == nullptr) {
        return s;
    }
    // Reading the directory opens a descriptor that appears in its own listing.
    const int proprio = ::dirfd(pasta);
    while (const dirent* e = ::readdir(pasta)) {
        char* fim = nullptr;
        const long fd = std::strtol(e->d_name, &fim, 10);
        // Entries that are not wholly a number, such as "." and "..", are skipped.
        if (fim == e->d_name || *fim != '\0' || fd == proprio) {
            continue;
        }
        if (socketTcp(static_cast<int>(fd))) {
            s.fds_.insert(static_cast<int>(fd));
        }
    }
    ::closedir(pasta);
    return s;
}

SocketsTcp SocketsTcp::semOsDe(const SocketsTcp& outros) const {
    SocketsTcp s;
    for (int fd : fds_) {
        if (outros.fds_.count(fd) == 0) {
            s.fds_.insert(fd);
        }
    }
    return s;
}

void SocketsTcp::encerra() const {
    for (int fd : fds_) {
        ::shutdown(fd, SHUT_RDWR);
    }
}

} // namespace db
