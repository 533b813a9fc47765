/*
 * Opens cursors and transactions over one shared attachment and gives each its own share of the
 * pointer, so the attachment outlives the session while any of them still holds it.
 */
#include "platform/db/firebird/FirebirdSessao.h"

#include "platform/db/firebird/Estado.h"
#include "platform/db/firebird/FirebirdCursor.h"
#include "platform/db/firebird/FirebirdTransacao.h"

#include <utility>

namespace db::firebird {

FirebirdSessao::FirebirdSessao(std::shared_ptr<Anexo> anexo) : anexo_(std::move(anexo)) {}

std::unique_ptr<Cursor> FirebirdSessao::abreCursor(const QString& sql, const std::vector<Valor>& parametros) {
    // The null transaction makes the cursor run in one of its own.
    return std::make_unique<FirebirdCursor>(anexo_, nullptr, sql, parametros);
}

std::unique_ptr<Transacao> FirebirdSessao::iniciaTransacao() {
    return std::make_unique<FirebirdTransacao>(anexo_);
}

bool FirebirdSessao::viva() {
    // An attachment marked as aborted is reported dead without a ping.
    if (anexo_->abortado->load()) {
        return false;
    }
    GuardaChamada guarda = anexo_->vigia();
    Estado st(*anexo_->cliente);
    try {
        anexo_->att->ping(st.ptr());
        // A ping that came back after the guard ran out still counts as dead.
        return !guarda.esgotou();
    } catch (const fb::FbException&) {
        return false;
    }
}

void FirebirdSessao::liberaPreparados() {
    GuardaChamada guarda = anexo_->vigia();
    anexo_->preparados.liberaTodos(*anexo_->cliente);
}

} // namespace db::firebird
