#include "platform/db/firebird/FirebirdCursor.h"

#include "platform/db/firebird/Estado.h"
#include "platform/db/firebird/FalhasMotor.h"
#include "platform/db/firebird/MensagemEntrada.h"
#include "platform/db/firebird/TerminoTransacao.h"

#include <utility>

namespace db::firebird {

FirebirdCursor::FirebirdCursor(std::shared_ptr<Anexo> anexo, fb::ITransaction* emprestada, const QString& sql,
                               const std::vector<Valor>& parametros)
    : anexo_(std::move(anexo)), cliente_(*anexo_->cliente), emprestada_(emprestada) {
    GuardaChamada guarda = anexo_->vigia();
    if (emprestada_ == nullptr) {
        tra_ = anexo_->iniciaTransacao(true);
    }
    try {
        abre(sql, parametros);
    } catch (...) {
        libera();
        throw;
    }
}

FirebirdCursor::~FirebirdCursor() {
    GuardaChamada guarda = anexo_->vigia(false);
    libera();
}

bool FirebirdCursor::proxima(Linha& linha) {
    if (rs_ == nullptr) {
        return false;
    }
    GuardaChamada guarda = anexo_->vigia();
    Estado st(cliente_);
    falhou_ = true; // until the fetch and the reading of the row went well
    const int r = protegido(cliente_, TipoFalha::Comando,
                            [&] { return rs_->fetchNext(st.ptr(), saida_.dados.data()); });
    if (r == fb::IStatus::RESULT_NO_DATA) {
        // Everything read: end the cursor and its transaction now rather than at destruction.
        falhou_ = false;
        libera();
        return false;
    }
    leLinha(cliente_, anexo_->att, transacao(), saida_, linha);
    falhou_ = false;
    return true;
}

void FirebirdCursor::abre(const QString& sql, const std::vector<Valor>& parametros) {
    Estado st(cliente_);
    stmt_ = std::make_unique<ComandoPreparado>(*anexo_, transacao(), sql.toUtf8());
    MensagemEntrada entrada = montaEntrada(cliente_, stmt_->get(), parametros);
    saida_ = montaSaida(cliente_, stmt_->get());
    rs_ = protegido(cliente_, TipoFalha::Comando, [&] {
        return (*stmt_)->openCursor(st.ptr(), transacao(), entrada.meta.get(),
                                    entrada.dados.empty() ? nullptr : entrada.dados.data(), saida_.meta.get(),
                                    0);
    });
}

void FirebirdCursor::libera() {
    // The statement is kept for its next use only when its cursor ended cleanly.
    bool limpo = rs_ != nullptr && !falhou_;
    if (rs_ != nullptr) {
        Estado st(cliente_);
        try {
            rs_->close(st.ptr()); // releases on success
        } catch (const fb::FbException&) {
            rs_->release();
            limpo = false;
        }
        rs_ = nullptr;
    }
    if (stmt_ && limpo) {
        stmt_->concluido();
    }
    stmt_.reset();
    if (tra_.get() == nullptr) {
        return; // a lent transaction goes on
    }
    try {
        terminaTransacao(cliente_, tra_, true);
    } catch (const EBancoDados&) {
        // A read-only transaction has nothing to lose: rolled back, or freed if even that fails.
        desfazSemFalhar(cliente_, tra_);
    }
}

} // namespace db::firebird
