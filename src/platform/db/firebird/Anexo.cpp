#include "platform/db/firebird/Anexo.h"

#include "platform/db/firebird/Descarta.h"
#include "platform/db/firebird/Estado.h"
#include "platform/db/firebird/FalhasMotor.h"

#include <algorithm>

namespace db::firebird {

namespace {

constexpr unsigned DialetoSql = 3;
// Seconds a write waits for a row (or a table) that another transaction holds before it fails: at
// most EsperaBloqueioMaxima, and always FolgaBloqueio short of the call limit, so that a conflict
// comes back as the engine's own error on a session still alive, never as a call that ran out of
// time and cost the session. Under a limit too short for any wait, the write does not wait.
constexpr long long EsperaBloqueioMaxima = 10;
constexpr long long FolgaBloqueio = 2;

} // namespace

Anexo::~Anexo() {
    if (att == nullptr) {
        return;
    }
    // The watchdog may still be closing the session as the detach returns: this reference
    // keeps the object until the watch is over.
    att->addRef();
    {
        GuardaChamada guarda = vigia(false);
        preparados.liberaTodos(*cliente);
        Estado st(*cliente);
        try {
            att->detach(st.ptr()); // releases on success
        } catch (const fb::FbException&) {
            att->release(); // a lost connection cannot detach; free the object all the same
        }
    }
    att->release();
}

GuardaChamada Anexo::vigia(bool exigeViva) const {
    if (exigeViva && abortado->load()) {
        throw semResposta(limites.chamada);
    }
    return GuardaChamada(limites.chamada, [c = cliente, a = att, abortado = abortado] {
        abortado->store(true);
        Estado st(*c);
        try {
            a->cancelOperation(st.ptr(), fb_cancel_abort);
        } catch (const fb::FbException&) {
            // Already closed: the blocked call returns by itself.
        }
    });
}
void Anexo::libera(fb::IStatement* stmt) const {
    ComandosGuardados::libera(*cliente, stmt);
}

fb::IStatement* Anexo::prepara(fb::ITransaction* tra, const QByteArray& texto) {
    if (fb::IStatement* guardado = preparados.toma(texto)) {
        return guardado;
    }
    Estado st(*cliente);
    return protegido(*cliente, TipoFalha::Comando, [&] {
        return att->prepare(st.ptr(), tra, 0, texto.constData(), DialetoSql,
                            fb::IStatement::PREPARE_PREFETCH_METADATA);
    });
}

void Anexo::devolve(const QByteArray& texto, fb::IStatement* stmt) {
    preparados.devolve(*cliente, texto, stmt);
}

Ref<fb::ITransaction> Anexo::iniciaTransacao(bool somenteLeitura) {
    Estado st(*cliente);
    return protegido(*cliente, TipoFalha::Transacao, [&] {
        fb::IXpbBuilder* tpb = cliente->util->getXpbBuilder(st.ptr(), fb::IXpbBuilder::TPB, nullptr, 0);
        Descarta descarta{tpb};
        tpb->insertTag(st.ptr(), somenteLeitura ? isc_tpb_read : isc_tpb_write);
        // Read committed: a read-only one is not counted against the engine's garbage collection
        // however long a cursor keeps it (a snapshot would hold back every other program's
        // old record versions on a shared database); reading the last committed version, it
        // never waits on a row another transaction is writing.
        tpb->insertTag(st.ptr(), isc_tpb_read_committed);
        tpb->insertTag(st.ptr(), isc_tpb_rec_version);
        if (!somenteLeitura) {
            const long long espera = std::min(
                EsperaBloqueioMaxima, static_cast<long long>(limites.chamada.count()) - FolgaBloqueio);
            if (espera > 0) {
                tpb->insertTag(st.ptr(), isc_tpb_wait);
                tpb->insertInt(st.ptr(), isc_tpb_lock_timeout, static_cast<int>(espera));
            } else {
                tpb->insertTag(st.ptr(), isc_tpb_nowait);
            }
        }
        return Ref<fb::ITransaction>(
            att->startTransaction(st.ptr(), tpb->getBufferLength(st.ptr()), tpb->getBuffer(st.ptr())));
    });
}
} // namespace db::firebird
