#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A service manager's notification socket, as systemd gives a Type=notify service in NOTIFY_SOCKET:
// a datagram socket in a temporary folder that collects every message sent to it.
class SocketNotificacao {
public:
    SocketNotificacao();
    ~SocketNotificacao();
    SocketNotificacao(const SocketNotificacao&) = delete;
    SocketNotificacao& operator=(const SocketNotificacao&) = delete;

    QString caminho() const { return caminho_; }
    // "NOTIFY_SOCKET=<caminho>", for a child's environment.
    QString variavel() const { return QStringLiteral("NOTIFY_SOCKET=") + caminho_; }

    // Every assignment received so far ("READY=1", "STATUS=..."), in order of arrival: each
    // message's newline-separated lines.
    QStringList recebidas();
    // When each message holding `atribuicao` arrived (the kernel's time of arrival, in
    // milliseconds of the system clock), in order of arrival.
    QList<qint64> momentos(const QString& atribuicao);
    // Every line beginning with `prefixo` ("STATUS="), the prefix taken off, with its message's
    // arrival (as in `momentos`), in order of arrival.
    QList<QPair<qint64, QString>> comPrefixo(const QString& prefixo);
    // Waits (processing events) until `atribuicao` has arrived; false after `prazoMs`.
    bool espera(const QString& atribuicao, int prazoMs = 20000);

private:
    QTemporaryDir pasta_;
    QString caminho_;
    int fd_ = -1;
    QStringList recebidas_;
    QList<QPair<qint64, QStringList>> mensagens_; // arrival time and lines of each message
};
