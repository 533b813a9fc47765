#include "platform/ObservadorPasta.h"

#include <QFile>

#ifdef Q_OS_LINUX
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>
#endif

TObservadorPasta::TObservadorPasta(QObject* parent) : QObject(parent) {}

TObservadorPasta::~TObservadorPasta() {
    para();
}

bool TObservadorPasta::observando() const {
    return fd_ >= 0;
}

#ifdef Q_OS_LINUX

namespace {

bool comecaCom(const char* nome, const QByteArray& prefixo) {
    const auto minuscula = [](char x) { return (x >= 'A' && x <= 'Z') ? char(x - 'A' + 'a') : x; };
    for (qsizetype i = 0; i < prefixo.size(); ++i) {
        if (nome[i] == '\0' || minuscula(nome[i]) != minuscula(prefixo[i])) {
            return false;
        }
    }
    return true;
}

// Closed after writing, or moved in: never a creation, since a file just created is still being
// written and a claim of it would be refused.
constexpr std::uint32_t Chegadas = IN_CLOSE_WRITE | IN_MOVED_TO;
// The folder itself went away: the watch ends (IN_IGNORED follows) or would follow it elsewhere.
constexpr std::uint32_t Perdida = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

} // namespace

bool TObservadorPasta::observa(const QString& pasta, const QString& prefixo, QString& erro) {
    para();
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        erro = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (::inotify_add_watch(fd, QFile::encodeName(pasta).constData(),
                            Chegadas | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR) < 0) {
        erro = QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral(" (") + pasta + u')';
        ::close(fd);
        return false;
    }
    fd_ = fd;
    prefixo_ = QFile::encodeName(prefixo);
    notificador_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notificador_, &QSocketNotifier::activated, this, &TObservadorPasta::leEventos);
    return true;
}

void TObservadorPasta::para() {
    if (notificador_ != nullptr) {
        // It may be the notifier whose signal is being delivered right now.
        notificador_->setEnabled(false);
        notificador_->deleteLater();
        notificador_ = nullptr;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void TObservadorPasta::leEventos() {
    bool chegada = false;
    bool perdida = false;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t lidos = ::read(fd_, buffer, sizeof buffer);
        if (lidos <= 0) {
            // EAGAIN: everything pending was read. Any other error leaves the events to the poll.
            break;
        }
        for (ssize_t pos = 0; pos < lidos;) {
            const auto* evento = reinterpret_cast<const inotify_event*>(buffer + pos);
            if (evento->mask & IN_Q_OVERFLOW) {
                chegada = true;
            } else if ((evento->mask & Chegadas) && evento->len > 0 && comecaCom(evento->name, prefixo_)) {
                chegada = true;
            }
            if (evento->mask & Perdida) {
                perdida = true;
            }
            pos += static_cast<ssize_t>(sizeof(inotify_event) + evento->len);
        }
    }
    if (perdida) {
        para();
    }
    if (chegada) {
        emit chegou();
    }
}

#else

bool TObservadorPasta::observa(const QString&, const QString&, QString& erro) {
    para();
    erro = QStringLiteral("Observação de pastas não disponível nesta plataforma");
    return false;
}

void TObservadorPasta::para() {}

void TObservadorPasta::leEventos() {}

#endif
