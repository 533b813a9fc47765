#pragma once

#include "platform/db/firebird/Anexo.h"

#include <QByteArray>
#include <utility>

namespace db::firebird {

// A statement for one use, from the attachment's kept statements or prepared for it. Given back
// to be kept once the use went well (concluido); after a failure it is freed, whatever state the
// failure left it in.
class ComandoPreparado {
public:
    ComandoPreparado(Anexo& anexo, fb::ITransaction* tra, QByteArray texto)
        : anexo_(anexo), texto_(std::move(texto)), stmt_(anexo.prepara(tra, texto_)) {}
    ~ComandoPreparado() {
        if (concluido_) {
            anexo_.devolve(texto_, stmt_);
        } else {
            anexo_.libera(stmt_);
        }
    }
    ComandoPreparado(const ComandoPreparado&) = delete;
    ComandoPreparado& operator=(const ComandoPreparado&) = delete;
    fb::IStatement* operator->() const { return stmt_; }
    fb::IStatement* get() const { return stmt_; }
    void concluido() { concluido_ = true; }

private:
    Anexo& anexo_;
    QByteArray texto_;
    fb::IStatement* stmt_;
    bool concluido_ = false;
};

} // namespace db::firebird
