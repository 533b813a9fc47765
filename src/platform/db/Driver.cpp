#include "platform/db/Driver.h"

#include "util/Erro.h"

namespace db {

void Sessao::executa(const QString& sql, const std::vector<Valor>& parametros) {
    std::unique_ptr<Transacao> transacao = iniciaTransacao();
    try {
        transacao->executa(sql, parametros);
        transacao->confirma();
    } catch (...) {
        try {
            transacao->desfaz();
        } catch (const EBancoDados&) {
            // The failure that brought us here is the one to report; the driver frees the
            // transaction with its object all the same.
        }
        throw;
    }
}

} // namespace db
