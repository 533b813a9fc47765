#include "support/SocketNotificacao.h"

#include "support/HeadlessTeste.h"

#include <QFile>
#include <cstring>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

SocketNotificacao::SocketNotificacao() {
    caminho_ = pasta_.filePath(QStringLiteral("notify"));
    const QByteArray nome = QFile::encodeName(caminho_);
    sockaddr_un endereco{};
    endereco.sun_family = AF_UNIX;
    if (static_cast<size_t>(nome.size()) >= sizeof endereco.sun_path) {
        throw std::runtime_error("notification socket path too long");
    }
    std::memcpy(endereco.sun_path, nome.constData(), static_cast<size_t>(nome.size()));
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco) != 0) {
        throw std::runtime_error("cannot bind the notification socket");
    }
}

SocketNotificacao::~SocketNotificacao() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

QStringList SocketNotificacao::recebidas() {
    char bloco[4096];
    ssize_t n;
    while ((n = ::recv(fd_, bloco, sizeof bloco, 0)) > 0) {
        recebidas_ += QString::fromUtf8(bloco, n).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    return recebidas_;
}

bool SocketNotificacao::espera(const QString& atribuicao, int prazoMs) {
    return esperaAte([&] { return recebidas().contains(atribuicao); }, prazoMs);
}
