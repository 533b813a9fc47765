/*
 * Runs a real prometheus-node-exporter on a loopback port and reads its metrics back over HTTP.
 * inicia picks the port, starts the program and polls /metrics until it answers; coleta then uses
 * the same port to fetch the page and split it into samples. The small HTTP client works on plain
 * sockets and returns a null array on failure, which inicia takes as "not ready yet".
 */
#include "support/ExportadorTeste.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The exporter's usual port is 9100; the tests take one from 9172 on that nothing holds now.
int portaLivre() {
    // Tries up to 300 ports by binding each one on loopback. The socket is closed again so that
    // the exporter can take the port; 0 means that no port was found.
    for (int porta = 9172; porta < 9472; ++porta) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) {
            return 0;
        }
        sockaddr_in endereco{};
        endereco.sin_family = AF_INET;
        endereco.sin_port = htons(static_cast<uint16_t>(porta));
        endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool livre = ::bind(fd, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) == 0;
        ::close(fd);
        if (livre) {
            return porta;
        }
    }
    return 0;
}

// An HTTP/1.0 GET on loopback: the body, or null when there is no answer.
QByteArray httpGet(int porta, const QByteArray& caminho) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return QByteArray();
    }
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_port = htons(static_cast<uint16_t>(porta));
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A server that accepts the connection but stays silent ends a read after 10 seconds instead
    // of blocking the test.
    timeval prazo{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &prazo, sizeof prazo);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0) {
        ::close(fd);
        return QByteArray();
    }
    const QByteArray pedido = "GET " + caminho + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    if (::send(fd, pedido.constData(), static_cast<size_t>(pedido.size()), MSG_NOSIGNAL) != pedido.size()) {
        ::close(fd);
        return QByteArray();
    }
    QByteArray resposta;
    char bloco[8192];
    // The end of the reply is the server closing the connection, as HTTP/1.0 does by default, so
    // no length header is needed. A timeout or an error ends the loop the same way.
    for (;;) {
        const ssize_t n = ::recv(fd, bloco, sizeof bloco, 0);
        if (n <= 0) {
            break;
        }
        resposta.append(bloco, n);
    }
    ::close(fd);
    const qsizetype corpo = resposta.indexOf("\r\n\r\n");
    // A reply counts when it looks like HTTP, contains a 200 status and has the blank line that
    // ends the headers. The body starts 4 bytes after that position, past the two line breaks.
    if (!resposta.startsWith("HTTP/1.") || !resposta.contains(" 200 ") || corpo < 0) {
        return QByteArray();
    }
    return resposta.mid(corpo + 4);
}

} // namespace

// Searches the PATH; the result is empty when the program is not installed.
QString ExportadorTeste::programa() {
    return QStandardPaths::findExecutable(QStringLiteral("prometheus-node-exporter"));
}

ExportadorTeste::ExportadorTeste() = default;

ExportadorTeste::~ExportadorTeste() {
    if (processo_.state() != QProcess::NotRunning) {
        // The exporter is first asked to stop and is killed if it is still there after 10 seconds.
        processo_.terminate();
        if (!processo_.waitForFinished(10000)) {
            processo_.kill();
            processo_.waitForFinished(10000);
        }
    }
}

// Returns true once the exporter has answered a request. On false, `erro` holds the reason,
// including the program's own output if it started but did not answer.
bool ExportadorTeste::inicia(QString& erro) {
    porta_ = portaLivre();
    if (programa().isEmpty() || porta_ == 0) {
        erro = QStringLiteral("sem prometheus-node-exporter ou sem porta livre");
        return false;
    }
    processo_.setProgram(programa());
    // With the default collectors off, the textfile collector remains, reading from pasta(), so
    // the machine's own CPU or disk figures stay out of the samples.
    processo_.setArguments({QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(porta_),
                            QStringLiteral("--collector.disable-defaults"),
                            QStringLiteral("--collector.textfile"),
                            QStringLiteral("--collector.textfile.directory=") + pasta()});
    processo_.setProcessChannelMode(QProcess::MergedChannels);
    processo_.start();
    if (!processo_.waitForStarted(10000)) {
        erro = processo_.errorString();
        return false;
    }
    QElapsedTimer relogio;
    relogio.start();
    // A started process may not be listening yet, so it is asked about every 100 ms for up to 30
    // seconds. If it exits, for example because the port was taken meanwhile, the wait ends early.
    while (relogio.elapsed() < 30000) {
        if (!httpGet(porta_, "/metrics").isNull()) {
            return true;
        }
        if (processo_.state() == QProcess::NotRunning) {
            break;
        }
        QThread::msleep(100);
    }
    erro = QStringLiteral("o exportador não respondeu: ") + QString::fromUtf8(processo_.readAll());
    return false;
}

// Maps each sample's name with its labels to its value as text. No answer gives an empty map, and
// a repeated name keeps the last value.
QMap<QString, QString> ExportadorTeste::coleta(QString* texto) {
    const QByteArray corpo = httpGet(porta_, "/metrics");
    if (texto != nullptr) {
        *texto = QString::fromUtf8(corpo);
    }
    QMap<QString, QString> amostras;
    for (const QByteArray& linha : corpo.split('\n')) {
        if (linha.isEmpty() || linha.startsWith('#')) {
            continue;
        }
        // The last space is the separator because label values may contain spaces: `m{a="x y"} 5`
        // gives the key `m{a="x y"}` and the value "5".
        const qsizetype espaco = linha.lastIndexOf(' ');
        if (espaco > 0) {
            amostras.insert(QString::fromUtf8(linha.left(espaco)), QString::fromUtf8(linha.mid(espaco + 1)));
        }
    }
    return amostras;
}
