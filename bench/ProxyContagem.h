#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <thread>

// A TCP relay on 127.0.0.1 between database clients and a server, counting the exchanges: each
// time a client sends after the server has spoken on that connection (or first), one exchange
// begins. A client that waits for each answer, as the database client does, thus makes one per
// round trip; a far-away database costs one network delay per exchange. Runs in a thread of its
// own, so the clients may be in this process. With a delay, whatever the server says reaches the
// client that many milliseconds later: each exchange then costs one round trip to a database that
// far away.
//
// It can also play a network that fails without closing anything, as a dropped WAN link or a lost
// VPN/NAT state does: a cut session is blackholed (nothing passes either way, nothing is closed),
// and during an outage every session, the new ones included, is blackholed. Blackholed sessions
// stay so: the state that carried them is gone.
class ProxyContagem {
public:
    struct Contagem {
        std::uint64_t idas = 0;     // exchanges (client turns)
        std::uint64_t conexoes = 0; // connections accepted
        std::uint64_t bytesCliente = 0;
        std::uint64_t bytesServidor = 0;
    };

    // Relays to `host`:`porta`; raises std::runtime_error when it cannot listen.
    ProxyContagem(const QString& host, int porta, int atrasoMs = 0);
    ~ProxyContagem();
    ProxyContagem(const ProxyContagem&) = delete;
    ProxyContagem& operator=(const ProxyContagem&) = delete;

    int porta() const { return porta_; } // the port it listens on, on 127.0.0.1
    Contagem contagem() const;

    // Blackholes every session open now; new ones pass. Done when it returns.
    void corta();
    // An outage begins (true: every session is blackholed, the new ones are accepted and
    // blackholed too) or ends (false: new sessions pass again). Done when it returns.
    void defineInterrupcao(bool interrompida);

private:
    void executa();
    void pede(char comando);

    QString host_;
    int portaDestino_;
    int atrasoMs_ = 0;
    int escuta_ = -1;
    int porta_ = 0;
    int parada_[2] = {-1, -1};
    std::atomic<std::uint64_t> idas_{0}, conexoes_{0}, bytesCliente_{0}, bytesServidor_{0};
    std::atomic<std::uint64_t> pedidos_{0}, atendidos_{0};
    std::thread thread_;
};
