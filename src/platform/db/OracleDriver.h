#pragma once

#include "platform/db/Driver.h"

namespace db {

// The Oracle driver's place. This version has no Oracle client support: opening a connection with
// DriverID "Ora" fails with a message that says so, and nothing is loaded.
class OracleDriver : public Driver {
public:
    static QString mensagemIndisponivel();

    void carregaBiblioteca(const QString& bibliotecaCliente) override;
    std::unique_ptr<Sessao> conecta(const QString& database, const QString& usuario,
                                    const QString& senha) override;
};

} // namespace db
