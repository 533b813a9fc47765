/*
 * Binds a datagram socket in a temporary folder and drains it on demand. Messages wait in the
 * kernel's queue until recebidas() runs, which adds them to two stores: a flat list of lines, and
 * a list of messages with their arrival times. The other queries call it first, so they also see
 * what has arrived since the last read.
 */
#include "support/SocketNotificacao.h"

#include "support/HeadlessTeste.h"

#include <QFile>
#include <cstring>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

SocketNotificacao::SocketNotificacao() {
    caminho_ = pasta_.filePath(QStringLiteral("notify"));
    const QByteArray nome = QFile::encodeName(caminho_);
    sockaddr_un endereco{};
    endereco.sun_family = AF_UNIX;
    // Equality is refused too, keeping one byte for the terminating zero that the zeroed structure
    // supplies after the copy.
    if (static_cast<size_t>(nome.size()) >= sizeof endereco.sun_path) {
        throw std::runtime_error("notification socket path too long");
    }
    std::memcpy(endereco.sun_path, nome.constData(), static_cast<size_t>(nome.size()));
    // Non-blocking mode lets recebidas() stop once the queue is empty instead of hanging;
    // close-on-exec keeps the descriptor out of programs the test starts.
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco) != 0) {
        throw std::runtime_error("cannot bind the notification socket");
    }
    // Each message comes with its time of arrival, whenever the test reads it.
    const int um = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_TIMESTAMP, &um, sizeof um);
}

SocketNotificacao::~SocketNotificacao() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

QStringList SocketNotificacao::recebidas() {
    char bloco[4096];
    alignas(cmsghdr) char controle[CMSG_SPACE(sizeof(timeval))];
    for (;;) {
        // The header is set up again for each message because recvmsg overwrites msg_controllen
        // with the length it used.
        iovec parte{bloco, sizeof bloco};
        msghdr msg{};
        msg.msg_iov = &parte;
        msg.msg_iovlen = 1;
        msg.msg_control = controle;
        msg.msg_controllen = sizeof controle;
        const ssize_t n = ::recvmsg(fd_, &msg, 0);
        if (n <= 0) {
            break;
        }
        // Stays 0 when the message carries no timestamp.
        qint64 chegada = 0;
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMP) {
                timeval tv;
                std::memcpy(&tv, CMSG_DATA(c), sizeof tv);
                // Seconds and microseconds become milliseconds, the rest dropped: 12 s and 345678
                // µs give 12345.
                chegada = static_cast<qint64>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
            }
        }
        const QStringList linhas = QString::fromUtf8(bloco, n).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        recebidas_ += linhas;
        mensagens_.append({chegada, linhas});
    }
    return recebidas_;
}

QList<qint64> SocketNotificacao::momentos(const QString& atribuicao) {
    recebidas();
    QList<qint64> momentos;
    for (const auto& m : std::as_const(mensagens_)) {
        // The whole line must match: READY=1 is not found in a message holding only READY=10.
        if (m.second.contains(atribuicao)) {
            momentos.append(m.first);
        }
    }
    return momentos;
}

QList<QPair<qint64, QString>> SocketNotificacao::comPrefixo(const QString& prefixo) {
    recebidas();
    QList<QPair<qint64, QString>> r;
    for (const auto& m : std::as_const(mensagens_)) {
        for (const QString& linha : m.second) {
            if (linha.startsWith(prefixo)) {
                r.append({m.first, linha.mid(prefixo.size())});
            }
        }
    }
    return r;
}

bool SocketNotificacao::espera(const QString& atribuicao, int prazoMs) {
    // Each test of the condition drains the socket again and searches everything collected, so an
    // assignment received before this call counts too.
    return esperaAte([&] { return recebidas().contains(atribuicao); }, prazoMs);
}
