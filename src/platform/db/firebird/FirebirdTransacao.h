#pragma once

#include "platform/db/Driver.h"
#include "platform/db/firebird/Anexo.h"

#include <memory>

namespace db::firebird {

// A read-write transaction: read committed, waiting a while for rows locked by another one. Its
// cursors are gone before it ends (the connection closes them first).
class FirebirdTransacao : public Transacao {
public:
    explicit FirebirdTransacao(std::shared_ptr<Anexo> anexo);
    ~FirebirdTransacao() override;

    void executa(const QString& sql, const std::vector<Valor>& parametros) override;
    std::unique_ptr<Cursor> abreCursor(const QString& sql, const std::vector<Valor>& parametros) override;
    void confirma() override;
    void desfaz() override;

private:
    void exigeAtiva() const;

    std::shared_ptr<Anexo> anexo_;
    Cliente& cliente_;
    Ref<fb::ITransaction> tra_;
};

} // namespace db::firebird
