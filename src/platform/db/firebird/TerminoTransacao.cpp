/*
 * Ends transactions in one place, keeping the pointer in step with the engine: it is emptied only
 * once the object is gone.
 */
#include "platform/db/firebird/TerminoTransacao.h"

#include "platform/db/firebird/Estado.h"
#include "platform/db/firebird/FalhasMotor.h"

namespace db::firebird {

void terminaTransacao(Cliente& cliente, Ref<fb::ITransaction>& tra, bool confirma) {
    if (tra.get() == nullptr) {
        return;
    }
    Estado st(cliente);
    protegido(cliente, TipoFalha::Transacao, [&] {
        if (confirma) {
            tra->commit(st.ptr()); // releases on success
        } else {
            tra->rollback(st.ptr());
        }
    });
    // Reached only on success, when the engine has already freed the object; `reset` here would
    // release it a second time.
    tra.release();
}

void desfazSemFalhar(Cliente& cliente, Ref<fb::ITransaction>& tra) {
    try {
        terminaTransacao(cliente, tra, false);
    } catch (const EBancoDados&) {
        tra.reset();
    }
}

} // namespace db::firebird
