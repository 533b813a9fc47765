/*
 * Refuses both loading the client library and connecting by throwing the same message as an
 * EBancoDados of kind Conexao, so no session is ever returned.
 */
#include "platform/db/OracleDriver.h"

#include "util/Erro.h"

namespace db {

QString OracleDriver::mensagemIndisponivel() {
    return QStringLiteral("Suporte a Oracle ainda não disponível nesta versão do Quelvano (DriverID=Ora)");
}

void OracleDriver::carregaBiblioteca(const QString&) {
    throw EBancoDados(mensagemIndisponivel(), EBancoDados::Tipo::Conexao);
}

std::unique_ptr<Sessao> OracleDriver::conecta(const QString&, const QString&, const QString&) {
    throw EBancoDados(mensagemIndisponivel(), EBancoDados::Tipo::Conexao);
}

} // namespace db
