#pragma once

#include "platform/db/Driver.h"
#include "platform/db/firebird/Anexo.h"
#include "platform/db/firebird/ComandoPreparado.h"
#include "platform/db/firebird/MensagemSaida.h"

#include <memory>

namespace db::firebird {

// A cursor in a transaction of its own (read-only, ended with the cursor), or in one it is lent,
// which outlives it.
class FirebirdCursor : public Cursor {
public:
    FirebirdCursor(std::shared_ptr<Anexo> anexo, fb::ITransaction* emprestada, const QString& sql,
                   const std::vector<Valor>& parametros);
    ~FirebirdCursor() override;

    const QStringList& colunas() const override { return saida_.nomes; }
    bool proxima(Linha& linha) override;

private:
    fb::ITransaction* transacao() const { return emprestada_ != nullptr ? emprestada_ : tra_.get(); }
    void abre(const QString& sql, const std::vector<Valor>& parametros);
    void libera();

    std::shared_ptr<Anexo> anexo_;
    Cliente& cliente_;
    fb::ITransaction* emprestada_ = nullptr;
    Ref<fb::ITransaction> tra_; // its own, when none was lent
    std::unique_ptr<ComandoPreparado> stmt_;
    fb::IResultSet* rs_ = nullptr;
    bool falhou_ = false; // a fetch failed: the statement is not kept
    MensagemSaida saida_;
};

} // namespace db::firebird
