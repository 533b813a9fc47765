/*
 * Puts files, links, pipes, sockets, folders and devices on disk for tests, and runs shell
 * processes that hold a file or pipe open. plantaEntrada makes one entry straight through system
 * or Qt calls. The two process classes start a shell in the constructor; a test should wait with
 * esperaAberto or esperaBloqueado before relying on its state, and the destructor kills a shell
 * that is still running.
 */
#include "support/EntradasTeste.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Returns false so that it can end an `ok || falhou(...)` expression. It reads errno, so it has to
// run before another call can change it.
bool falhou(QString* motivo, const char* etapa) {
    if (motivo != nullptr) {
        *motivo =
            QStringLiteral("%1: %2").arg(QLatin1String(etapa), QString::fromLocal8Bit(std::strerror(errno)));
    }
    return false;
}

} // namespace

bool plantaEntrada(const QString& caminho, const EntradaPlantada& entrada, const QString& alvo,
                   QString* motivo) {
    const QByteArray bytes = QFile::encodeName(caminho);
    switch (entrada.tipo) {
    case TipoEntrada::Link: {
        // symlink does not check its target, so the dangling link just gets a name with a suffix
        // added to `alvo`.
        const QString destino = entrada.linkQuebrado ? alvo + QStringLiteral(".nao_existe") : alvo;
        return ::symlink(QFile::encodeName(destino).constData(), bytes.constData()) == 0 ||
               falhou(motivo, "symlink");
    }
    case TipoEntrada::Pipe:
        return ::mkfifo(bytes.constData(), 0666) == 0 || falhou(motivo, "mkfifo");
    case TipoEntrada::Socket: {
        sockaddr_un endereco{};
        endereco.sun_family = AF_UNIX;
        // The path must leave room for the terminating zero, which the zeroed structure supplies.
        // On Linux sun_path has 108 bytes, so a path of 107 bytes fits and one of 108 is refused.
        if (static_cast<size_t>(bytes.size()) >= sizeof endereco.sun_path) {
            errno = ENAMETOOLONG;
            return falhou(motivo, "socket");
        }
        std::memcpy(endereco.sun_path, bytes.constData(), static_cast<size_t>(bytes.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            return falhou(motivo, "socket");
        }
        const bool ligado = ::bind(fd, reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco) == 0;
        // close() may change errno, so the code from bind is kept across it. The socket's entry in
        // the folder remains after the descriptor is closed.
        const int codigo = errno;
        ::close(fd);
        errno = codigo;
        return ligado || falhou(motivo, "bind");
    }
    case TipoEntrada::Pasta: {
        if (!QDir().mkdir(caminho)) {
            errno = EEXIST;
            return falhou(motivo, "mkdir");
        }
        QFile dentro(QDir(caminho).filePath(QStringLiteral("dentro")));
        return dentro.open(QIODevice::WriteOnly) && dentro.write("conteudo") == 8;
    }
    case TipoEntrada::Dispositivo:
        return ::mknod(bytes.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0 || falhou(motivo, "mknod");
    case TipoEntrada::Arquivo: {
        QFile f(caminho);
        return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
    }
    // These two kinds cannot be planted: the result is false and `motivo` stays untouched.
    case TipoEntrada::Ausente:
    case TipoEntrada::Outro:
        break;
    }
    return false;
}

// Both parts go to files that the shell copies with cat, so any bytes can be sent without quoting.
// With ">" the script begins `exec 3>"$1"`; it then writes the first part, prints "pronto" and
// stops at `read`. If a part cannot be saved, no process starts and esperaAberto returns false.
ProcessoComArquivoAberto::ProcessoComArquivoAberto(const QString& caminho, const QString& modo,
                                                   const QByteArray& inicio, const QByteArray& resto) {
    const QString primeira = partes_.filePath(QStringLiteral("inicio"));
    const QString segunda = partes_.filePath(QStringLiteral("resto"));
    for (const auto& [nome, bytes] : {std::pair{primeira, inicio}, std::pair{segunda, resto}}) {
        QFile f(nome);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            return;
        }
    }
    // fd 3 holds the file from the redirection until the shell ends.
    const QString script = QStringLiteral("exec 3%1\"$1\" || exit 1; cat \"$2\" >&3; echo pronto; read fim; "
                                          "cat \"$3\" >&3; exit 0")
                               .arg(modo);
    // After -c and the script, "escritor" becomes $0, and the target and the two part files become
    // $1, $2 and $3. Passing the paths as arguments keeps spaces in them harmless.
    processo_.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"), script, QStringLiteral("escritor"), caminho, primeira, segunda});
}

// The first complete line decides: "pronto" means the file is open and the first part written.
// Waiting in steps of 50 ms lets the loop notice a shell that ended early. Once true, later calls
// return at once.
bool ProcessoComArquivoAberto::esperaAberto(int prazoMs) {
    QDeadlineTimer prazo(prazoMs);
    while (!aberto_ && !prazo.hasExpired()) {
        if (processo_.canReadLine()) {
            aberto_ = processo_.readLine().trimmed() == "pronto";
            break;
        }
        if (!processo_.waitForReadyRead(50) && processo_.state() == QProcess::NotRunning) {
            break;
        }
    }
    return aberto_;
}

ProcessoComArquivoAberto::~ProcessoComArquivoAberto() {
    if (processo_.state() != QProcess::NotRunning) {
        processo_.kill();
        processo_.waitForFinished(10000);
    }
}

// Closing its standard input ends the shell's `read`, which lets it write the rest and exit. It
// then has 10 seconds to end.
bool ProcessoComArquivoAberto::termina() {
    processo_.closeWriteChannel();
    return processo_.waitForFinished(10000) && processo_.exitStatus() == QProcess::NormalExit &&
           processo_.exitCode() == 0;
}

EscritorDePipe::EscritorDePipe(const QString& caminho) {
    // The shell opens the redirection before echo runs, so it blocks in that open until the pipe
    // has a reader.
    processo_.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo escrito > \"$1\""),
                                                QStringLiteral("escritor"), caminho});
}

bool EscritorDePipe::esperaBloqueado(int prazoMs) {
    if (!processo_.waitForStarted(prazoMs)) {
        return false;
    }
    // The system call it is waiting in: the open of the pipe, once it got there.
    QFile chamada(QStringLiteral("/proc/%1/syscall").arg(processo_.processId()));
    QDeadlineTimer prazo(prazoMs);
    while (!prazo.hasExpired() && processo_.state() == QProcess::Running) {
        if (chamada.open(QIODevice::ReadOnly)) {
            const QByteArray numero = chamada.readAll().split(' ').value(0);
            chamada.close();
            if (numero == QByteArray::number(SYS_openat)) {
                return true;
            }
        }
        QThread::msleep(5);
    }
    return false;
}

EscritorDePipe::~EscritorDePipe() {
    if (processo_.state() != QProcess::NotRunning) {
        processo_.kill();
        processo_.waitForFinished(10000);
    }
}

bool EscritorDePipe::aindaBloqueado(int ms) {
    // waitForFinished also returns false when the process had already ended, so the state is
    // checked as well.
    return !processo_.waitForFinished(ms) && processo_.state() == QProcess::Running;
}
