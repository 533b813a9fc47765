/*
 * Runs statements and opens cursors inside one transaction, started in the constructor and held in
 * `tra_`. That pointer is also the state: a successful `confirma` or `desfaz` empties it, and from
 * then on `exigeAtiva` makes the public calls throw. Destroying the object with the pointer still
 * set rolls the work back.
 */
#include "platform/db/firebird/FirebirdTransacao.h"

#include "platform/db/firebird/ComandoPreparado.h"
#include "platform/db/firebird/Estado.h"
#include "platform/db/firebird/FalhasMotor.h"
#include "platform/db/firebird/FirebirdCursor.h"
#include "platform/db/firebird/MensagemEntrada.h"
#include "platform/db/firebird/MensagemSaida.h"
#include "platform/db/firebird/TerminoTransacao.h"

#include <utility>

namespace db::firebird {

FirebirdTransacao::FirebirdTransacao(std::shared_ptr<Anexo> anexo)
    : anexo_(std::move(anexo)), cliente_(*anexo_->cliente) {
    GuardaChamada guarda = anexo_->vigia();
    tra_ = anexo_->iniciaTransacao(false);
}

FirebirdTransacao::~FirebirdTransacao() {
    GuardaChamada guarda = anexo_->vigia(false);
    // Does nothing after a successful `confirma` or `desfaz`, since `tra_` is empty by then; no
    // database error leaves the destructor.
    desfazSemFalhar(cliente_, tra_);
}

void FirebirdTransacao::executa(const QString& sql, const std::vector<Valor>& parametros) {
    exigeAtiva();
    GuardaChamada guarda = anexo_->vigia();
    Estado st(cliente_);
    ComandoPreparado stmt(*anexo_, tra_.get(), sql.toUtf8());
    MensagemEntrada entrada = montaEntrada(cliente_, stmt.get(), parametros);
    // Laid out even for a statement with no output columns; its buffer is then empty and null is
    // passed. Values the statement returns are not read.
    MensagemSaida saida = montaSaida(cliente_, stmt.get());
    protegido(cliente_, TipoFalha::Comando, [&] {
        stmt->execute(st.ptr(), tra_.get(), entrada.meta.get(),
                      entrada.dados.empty() ? nullptr : entrada.dados.data(), saida.meta.get(),
                      saida.dados.empty() ? nullptr : saida.dados.data());
    });
    // Reached only when the execution did not throw.
    stmt.concluido();
}

std::unique_ptr<Cursor> FirebirdTransacao::abreCursor(const QString& sql,
                                                      const std::vector<Valor>& parametros) {
    exigeAtiva();
    return std::make_unique<FirebirdCursor>(anexo_, tra_.get(), sql, parametros);
}

void FirebirdTransacao::confirma() {
    exigeAtiva();
    GuardaChamada guarda = anexo_->vigia();
    // If the commit fails, `tra_` stays set, so the caller can still call `desfaz` or leave the
    // rollback to the destructor.
    terminaTransacao(cliente_, tra_, true);
}

void FirebirdTransacao::desfaz() {
    exigeAtiva();
    GuardaChamada guarda = anexo_->vigia();
    terminaTransacao(cliente_, tra_, false);
}

void FirebirdTransacao::exigeAtiva() const {
    if (tra_.get() == nullptr) {
        throw EBancoDados(QStringLiteral("A transação já foi encerrada"), TipoFalha::Transacao);
    }
}

} // namespace db::firebird
