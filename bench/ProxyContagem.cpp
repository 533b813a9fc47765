/*
 * Relays TCP between local clients and one server on a single thread, counting the traffic and
 * able to fall silent on demand. The constructor opens the listening socket and the command pipe,
 * then starts executa, which alone owns the socket pairs and loops over poll. Client bytes go
 * straight to the server, while server bytes queue until their delay has passed. Other threads
 * send one-byte commands through the pipe and read atomic counters; pede waits on one of these
 * until its command has taken effect.
 */
#include "ProxyContagem.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

[[noreturn]] void falhaSistema(const char* oQue) {
    throw std::runtime_error(std::string("proxy: ") + oQue + ": " + std::strerror(errno));
}

// Turns off Nagle's algorithm: small segments held back for an acknowledgement would add waits to
// the relayed round trips.
void semAtraso(int fd) {
    const int um = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
}

// Tries the addresses the name resolves to, IPv4 or IPv6, until one connects. Returns -1 when
// resolution or every attempt fails, otherwise a blocking socket that the caller must close.
int conectaDestino(const QString& host, int porta) {
    addrinfo dica{};
    dica.ai_family = AF_UNSPEC;
    dica.ai_socktype = SOCK_STREAM;
    addrinfo* lista = nullptr;
    if (::getaddrinfo(host.toUtf8().constData(), std::to_string(porta).c_str(), &dica, &lista) != 0) {
        return -1;
    }
    int fd = -1;
    for (addrinfo* a = lista; a != nullptr && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(lista);
    if (fd >= 0) {
        semAtraso(fd);
    }
    return fd;
}

using Relogio = std::chrono::steady_clock;

// One relayed connection.
struct Par {
    int cliente = -1;
    int servidor = -1;         // -1: accepted during an outage, never relayed
    bool servidorFalou = true; // the next client bytes begin an exchange
    bool morto = false;        // blackholed: neither end is read or written again
    // What the server said, held back until its time to reach the client.
    std::deque<std::pair<Relogio::time_point, std::string>> aoCliente;
};

// What the relay's thread is asked through its pipe.
constexpr char Parar = 1;
constexpr char Cortar = 2;
constexpr char Interromper = 3;
constexpr char Restabelecer = 4;

// Writes everything (blocking; both ends are local).
bool escreveTudo(int fd, const char* dados, ssize_t n) {
    while (n > 0) {
        // send may take fewer bytes than asked: with n = 1000 and w = 600, the next pass sends the
        // last 400. MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE, which
        // by default ends the process.
        const ssize_t w = ::send(fd, dados, static_cast<size_t>(n), MSG_NOSIGNAL);
        if (w < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        dados += w;
        n -= w;
    }
    return true;
}

} // namespace

ProxyContagem::ProxyContagem(const QString& host, int porta, int atrasoMs)
    : host_(host), portaDestino_(porta), atrasoMs_(atrasoMs) {
    escuta_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (escuta_ < 0) {
        falhaSistema("socket");
    }
    sockaddr_in end{};
    end.sin_family = AF_INET;
    end.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free one; getsockname then writes it into end, from which
    // porta_ is taken.
    end.sin_port = 0;
    socklen_t tam = sizeof end;
    if (::bind(escuta_, reinterpret_cast<sockaddr*>(&end), sizeof end) != 0 || ::listen(escuta_, 64) != 0 ||
        ::getsockname(escuta_, reinterpret_cast<sockaddr*>(&end), &tam) != 0) {
        falhaSistema("listen");
    }
    porta_ = ntohs(end.sin_port);
    if (::pipe2(parada_, O_CLOEXEC) != 0) {
        falhaSistema("pipe");
    }
    // Started last, because executa uses escuta_ and parada_ at once.
    thread_ = std::thread([this] { executa(); });
}

// Numbers the request, then waits until the thread has served that many: the first call takes 1
// and returns once atendidos_ reaches 1. The write is what wakes the thread's poll.
void ProxyContagem::pede(char comando) {
    const std::uint64_t numero = ++pedidos_;
    if (::write(parada_[1], &comando, 1) != 1) {
        throw std::runtime_error("proxy: the relay's thread cannot be told");
    }
    while (atendidos_.load() < numero) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void ProxyContagem::corta() {
    pede(Cortar);
}

void ProxyContagem::defineInterrupcao(bool interrompida) {
    pede(interrompida ? Interromper : Restabelecer);
}

ProxyContagem::~ProxyContagem() {
    // Sent without pede, since executa leaves its loop on Parar without raising atendidos_ and the
    // wait would never end. The join precedes the closes because the thread uses these descriptors
    // until it finishes.
    const char c = Parar;
    if (::write(parada_[1], &c, 1) < 0) {
        // The thread then ends with the process.
    }
    thread_.join();
    ::close(parada_[0]);
    ::close(parada_[1]);
    ::close(escuta_);
}

ProxyContagem::Contagem ProxyContagem::contagem() const {
    return {idas_.load(), conexoes_.load(), bytesCliente_.load(), bytesServidor_.load()};
}

void ProxyContagem::executa() {
    std::vector<Par> pares;
    std::vector<pollfd> fds;
    char buffer[65536];
    bool interrompida = false;
    for (;;) {
        // Rebuilt every round with fixed places: 0 the pipe, 1 the listening socket, then client
        // and server of pair i at 2 + 2i and 3 + 2i. A descriptor of -1 keeps its place and poll
        // ignores it.
        fds.clear();
        fds.push_back({parada_[0], POLLIN, 0});
        fds.push_back({escuta_, POLLIN, 0});
        for (const Par& p : pares) {
            // A blackholed session is not watched: its sockets stay open and unread.
            fds.push_back({p.morto ? -1 : p.cliente, POLLIN, 0});
            fds.push_back({p.morto ? -1 : p.servidor, POLLIN, 0});
        }
        // Until the next held-back answer is due, if any.
        int espera = -1;
        for (const Par& p : pares) {
            if (!p.morto && !p.aoCliente.empty()) {
                // Looking at the front is enough: the delay is the same for all answers, so each
                // queue is in order of due time. Rounding up avoids waking early: 2.3 ms left
                // gives 3, where 2 would be followed by rounds with a zero wait.
                const auto falta =
                    std::chrono::ceil<std::chrono::milliseconds>(p.aoCliente.front().first - Relogio::now())
                        .count();
                const int ms = falta < 0 ? 0 : static_cast<int>(falta);
                espera = espera < 0 ? ms : std::min(espera, ms);
            }
        }
        if (::poll(fds.data(), fds.size(), espera) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (fds[0].revents != 0) {
            char comando = Parar;
            if (::read(parada_[0], &comando, 1) != 1 || comando == Parar) {
                break;
            }
            if (comando == Cortar || comando == Interromper) {
                for (Par& p : pares) {
                    p.morto = true;
                    p.aoCliente.clear(); // held-back answers are lost with the link
                }
            }
            if (comando == Interromper || comando == Restabelecer) {
                interrompida = comando == Interromper;
            }
            // Raised only after the command has been applied, as it releases the caller waiting in
            // pede.
            ++atendidos_;
            continue; // the other events are seen again by the next poll, under the new rules
        }
        // Closing is only noted here; erasing at once would shift the later pairs away from their
        // places in fds.
        std::vector<bool> fechar(pares.size(), false);
        for (std::size_t i = 0; i < pares.size(); ++i) {
            Par& p = pares[i];
            if (p.morto) {
                continue;
            }
            const short rc = fds[2 + 2 * i].revents;
            const short rs = fds[3 + 2 * i].revents;
            if (rc != 0) {
                const ssize_t n = ::recv(p.cliente, buffer, sizeof buffer, 0);
                if (n <= 0 || !escreveTudo(p.servidor, buffer, n)) {
                    fechar[i] = true;
                } else {
                    // Client, client, server, client raises idas_ by 2: the second send finds
                    // servidorFalou already false.
                    if (p.servidorFalou) {
                        ++idas_;
                        p.servidorFalou = false;
                    }
                    bytesCliente_ += static_cast<std::uint64_t>(n);
                }
            }
            if (rs != 0 && !fechar[i]) {
                const ssize_t n = ::recv(p.servidor, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    fechar[i] = true;
                } else {
                    p.servidorFalou = true;
                    bytesServidor_ += static_cast<std::uint64_t>(n);
                    // With no delay the due time has already come when the loop below looks, so
                    // the answer goes out in this same round.
                    p.aoCliente.emplace_back(Relogio::now() + std::chrono::milliseconds(atrasoMs_),
                                             std::string(buffer, static_cast<std::size_t>(n)));
                }
            }
            while (!fechar[i] && !p.aoCliente.empty() && p.aoCliente.front().first <= Relogio::now()) {
                const std::string& dados = p.aoCliente.front().second;
                if (!escreveTudo(p.cliente, dados.data(), static_cast<ssize_t>(dados.size()))) {
                    fechar[i] = true;
                }
                p.aoCliente.pop_front();
            }
        }
        for (std::size_t i = pares.size(); i-- > 0;) {
            if (fechar[i]) {
                ::close(pares[i].cliente);
                ::close(pares[i].servidor); // a relayed pair always has its server end
                pares.erase(pares.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        // Accepted after the pairs are served, since a new pair has no entry in this round's fds.
        if (fds[1].revents & POLLIN) {
            const int c = ::accept4(escuta_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0 && interrompida) {
                Par par;
                par.cliente = c;
                par.morto = true;
                pares.push_back(std::move(par));
                ++conexoes_;
            } else if (c >= 0) {
                semAtraso(c);
                // Connects on the relay's own thread, so the other pairs wait until it returns. On
                // failure the client is closed and conexoes_ stays as it was.
                const int s = conectaDestino(host_, portaDestino_);
                if (s < 0) {
                    ::close(c);
                } else {
                    Par par;
                    par.cliente = c;
                    par.servidor = s;
                    pares.push_back(std::move(par));
                    ++conexoes_;
                }
            }
        }
    }
    for (const Par& p : pares) {
        ::close(p.cliente);
        if (p.servidor >= 0) {
            ::close(p.servidor);
        }
    }
}
