/*
 * Turns SIGTERM and SIGINT into a Qt signal by way of a pipe. The handler writes one byte, the
 * notifier sees the read end become readable, and its slot empties the pipe and emits in the event
 * loop. The pipe is global because a signal handler receives no object pointer.
 */
#include "platform/SinaisTermino.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

int pipeSinal[2] = {-1, -1};

extern "C" void aoSinalTermino(int) {
    // The handler may interrupt code that is about to read errno, so the value is put back at the
    // end.
    const int salvo = errno;
    const char c = 1;
    if (::write(pipeSinal[1], &c, 1) < 0) {
        // Pipe full: a closing is already pending.
    }
    errno = salvo;
}

QString erroDoSistema() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

TSinaisTermino::TSinaisTermino(QObject* parent) : QObject(parent) {}

TSinaisTermino::~TSinaisTermino() {
    if (notificador_ != nullptr) {
        // Signals that come after this object is gone end the program as they would by default.
        struct sigaction padrao {};
        padrao.sa_handler = SIG_DFL;
        sigemptyset(&padrao.sa_mask);
        ::sigaction(SIGTERM, &padrao, nullptr);
        ::sigaction(SIGINT, &padrao, nullptr);
    }
}

bool TSinaisTermino::instala(QString& erro) {
    if (notificador_ != nullptr) {
        return true;
    }
    // Made once and then reused. Non-blocking ends keep the handler from waiting on a full pipe
    // and let the read loop below stop at an empty one.
    if (pipeSinal[0] < 0 && ::pipe2(pipeSinal, O_CLOEXEC | O_NONBLOCK) != 0) {
        erro = erroDoSistema();
        return false;
    }
    struct sigaction acao {};
    acao.sa_handler = aoSinalTermino;
    sigemptyset(&acao.sa_mask);
    // Lets many interrupted system calls resume instead of failing with EINTR.
    acao.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &acao, nullptr) != 0 || ::sigaction(SIGINT, &acao, nullptr) != 0) {
        erro = erroDoSistema();
        return false;
    }
    // Set after both handlers are in place; a non-null pointer tells a later call and the
    // destructor that they are installed.
    notificador_ = new QSocketNotifier(pipeSinal[0], QSocketNotifier::Read, this);
    connect(notificador_, &QSocketNotifier::activated, this, [this] {
        char lixo[16];
        // Several signals that arrive before the loop turns are drained together and give one
        // recebido.
        while (::read(pipeSinal[0], lixo, sizeof lixo) > 0) {
        }
        emit recebido();
    });
    return true;
}
