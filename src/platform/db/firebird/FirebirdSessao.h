#pragma once

#include "platform/db/Driver.h"
#include "platform/db/firebird/Anexo.h"

#include <memory>

namespace db::firebird {

// A session over one attachment; its cursors and transactions share the attachment.
class FirebirdSessao : public Sessao {
public:
    explicit FirebirdSessao(std::shared_ptr<Anexo> anexo);

    std::unique_ptr<Cursor> abreCursor(const QString& sql, const std::vector<Valor>& parametros) override;
    std::unique_ptr<Transacao> iniciaTransacao() override;
    bool viva() override;
    void liberaPreparados() override;

private:
    std::shared_ptr<Anexo> anexo_;
};

} // namespace db::firebird
