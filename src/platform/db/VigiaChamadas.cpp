/*
 * Runs one background thread that cuts a database call short when its limit passes. The outermost
 * GuardaChamada of a thread registers the call through inicia, which wakes executa; that loop
 * sleeps until the deadline, a newer call or shutdown, and at the deadline runs the action. Ending
 * the guard goes through termina, which tells whether the action ran. The call numbers, deadline
 * and flags are shared under mutex_.
 */
#include "platform/db/VigiaChamadas.h"

#include "util/MetricasServico.h"

#include <utility>

namespace db {

namespace {

// How deep in guards the calling thread is: only the outermost watches.
thread_local int profundidade = 0;
thread_local GuardaChamada* externa = nullptr;

} // namespace

VigiaChamadas& VigiaChamadas::doProcesso() {
    static VigiaChamadas vigia;
    return vigia;
}

// thread_ is the last member declared, so the mutex, the condition and the flags exist before
// executa touches them.
VigiaChamadas::VigiaChamadas() : thread_([this] { executa(); }) {}

VigiaChamadas::~VigiaChamadas() {
    {
        std::lock_guard<std::mutex> trava(mutex_);
        parar_ = true;
    }
    mudou_.notify_all();
    thread_.join();
}

std::uint64_t VigiaChamadas::inicia(std::chrono::milliseconds limite, Acao aoEsgotar) {
    std::uint64_t numero;
    {
        std::lock_guard<std::mutex> trava(mutex_);
        numero = ++ultimo_;
        vigiado_ = numero;
        prazo_ = std::chrono::steady_clock::now() + limite;
        acao_ = std::move(aoEsgotar);
    }
    mudou_.notify_all();
    return numero;
}

bool VigiaChamadas::termina(std::uint64_t numero) {
    std::unique_lock<std::mutex> trava(mutex_);
    // The action may be using the session right now: the caller frees it only after this returns.
    mudou_.wait(trava, [&] { return !(agindo_ && vigiado_ == numero); });
    if (vigiado_ == numero) {
        // The watchdog is not notified: it wakes at the old deadline or at the next inicia, finds
        // another number in vigiado_ and goes back to waiting.
        vigiado_ = 0;
        acao_ = nullptr;
    }
    return esgotado_ == numero;
}

bool VigiaChamadas::esgotou(std::uint64_t numero) {
    std::lock_guard<std::mutex> trava(mutex_);
    return esgotado_ == numero;
}

void VigiaChamadas::executa() {
    std::unique_lock<std::mutex> trava(mutex_);
    for (;;) {
        // A call whose action ran stays in vigiado_ until termina clears it; the comparison with
        // esgotado_ keeps its action from running twice.
        mudou_.wait(trava, [&] { return parar_ || (vigiado_ != 0 && esgotado_ != vigiado_); });
        if (parar_) {
            return;
        }
        const std::uint64_t numero = vigiado_;
        if (mudou_.wait_until(trava, prazo_, [&] { return parar_ || vigiado_ != numero; })) {
            continue; // ended in time, or another call began
        }
        agindo_ = true;
        // Set before the action runs, so the blocked call it wakes gets the right answer at once:
        // for call 7, esgotou(7) is already true while agindo_ still holds termina(7) back.
        esgotado_ = numero;
        Acao acao = acao_;
        trava.unlock();
        if (acao) {
            acao();
        }
        trava.lock();
        agindo_ = false;
        mudou_.notify_all();
    }
}

GuardaChamada::GuardaChamada(std::chrono::milliseconds limite, VigiaChamadas::Acao aoEsgotar)
    : limite_(limite) {
    if (profundidade++ == 0) {
        inicio_ = std::chrono::steady_clock::now();
        numero_ = VigiaChamadas::doProcesso().inicia(limite, std::move(aoEsgotar));
        externa_ = true;
        externa = this;
    }
}

GuardaChamada::~GuardaChamada() {
    esgotou();
    if (externa_) {
        externa = nullptr;
    }
    --profundidade;
}

std::optional<std::chrono::milliseconds> GuardaChamada::esgotadaNaThread() {
    if (externa == nullptr) {
        return std::nullopt;
    }
    // After the watch ended numero_ is 0, and the answer saved in esgotou_ stands in for it.
    const bool esgotada =
        externa->numero_ != 0 ? VigiaChamadas::doProcesso().esgotou(externa->numero_) : externa->esgotou_;
    return esgotada ? std::optional(externa->limite_) : std::nullopt;
}

bool GuardaChamada::esgotou() {
    if (numero_ != 0) {
        esgotou_ = VigiaChamadas::doProcesso().termina(numero_);
        numero_ = 0;
        MetricasServico::doProcesso().contaChamadaBanco(std::chrono::steady_clock::now() - inicio_);
    }
    return esgotou_;
}

} // namespace db
