#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace db {

// The watchdog of the database calls: one thread of its own that waits for the call in progress to
// end and, when the call's limit passes first, runs the action given for it (the driver closes the
// session's client side, so that the blocked call returns with a failure). It does nothing else:
// it holds no connection and touches no data. A dead network link would otherwise hold the event
// loop for as long as the kernel keeps the socket, which is minutes to hours.
//
// Calls are made from one thread, one at a time; a call made inside another (a cursor ended while
// a fetch reads its end) is covered by the outer one's limit. Use it through GuardaChamada.
class VigiaChamadas {
public:
    using Acao = std::function<void()>;

    // The one watchdog of the process, its thread started at the first use.
    static VigiaChamadas& doProcesso();

    VigiaChamadas();
    ~VigiaChamadas();
    VigiaChamadas(const VigiaChamadas&) = delete;
    VigiaChamadas& operator=(const VigiaChamadas&) = delete;

    // Starts watching a call; its number for termina.
    std::uint64_t inicia(std::chrono::milliseconds limite, Acao aoEsgotar);
    // Ends watching the call `numero`; once the action has run, waits until it is over. True when
    // the limit passed and the action ran.
    bool termina(std::uint64_t numero);
    // Whether the limit of the call `numero` passed, without ending its watch.
    bool esgotou(std::uint64_t numero);

private:
    void executa();

    std::mutex mutex_;
    std::condition_variable mudou_;
    std::uint64_t ultimo_ = 0;
    std::uint64_t vigiado_ = 0; // 0: none
    std::chrono::steady_clock::time_point prazo_;
    Acao acao_;
    bool agindo_ = false;
    std::uint64_t esgotado_ = 0; // the last call whose action ran
    bool parar_ = false;
    std::thread thread_;
};

// Watches the call made in its scope: past `limite` the watchdog runs `aoEsgotar`. Only the
// outermost guard of the thread watches, and the time of its call goes to the service's figures;
// the ones inside it do nothing.
class GuardaChamada {
public:
    GuardaChamada(std::chrono::milliseconds limite, VigiaChamadas::Acao aoEsgotar);
    ~GuardaChamada();
    GuardaChamada(const GuardaChamada&) = delete;
    GuardaChamada& operator=(const GuardaChamada&) = delete;

    // Ends the watch now; true when the limit passed and the action ran (the call failed because
    // of it). Later calls give the same answer.
    bool esgotou();

    // The limit of the call the calling thread is in, when the watchdog has cut it short: a
    // failure the client reports now is the watchdog's doing, and means the session is lost.
    static std::optional<std::chrono::milliseconds> esgotadaNaThread();

private:
    std::chrono::milliseconds limite_;
    std::uint64_t numero_ = 0; // 0: an inner guard, or ended
    std::chrono::steady_clock::time_point inicio_;
    bool esgotou_ = false;
    bool externa_ = false;
};

} // namespace db
