#pragma once

#include "platform/db/Driver.h"

#include <QString>
#include <memory>

namespace db {

// The Firebird driver over the client's OO API. The client library is loaded at run time: the
// configured file when it names a loadable Firebird client, else `bibliotecaPadrao`. A database
// path without a host opens with the embedded engine; "host:path" (or "host/port:path") goes to a
// server over TCP. Texts travel as UTF-8 and come back as Unicode.
class FirebirdDriver : public Driver {
public:
    static constexpr const char* BibliotecaPadrao = "libfbclient.so.2";

    explicit FirebirdDriver(QString bibliotecaPadrao = QString::fromLatin1(BibliotecaPadrao));
    ~FirebirdDriver() override;

    void carregaBiblioteca(const QString& bibliotecaCliente) override;
    std::unique_ptr<Sessao> conecta(const QString& database, const QString& usuario,
                                    const QString& senha) override;
    // A path without a host, which the embedded engine opens; empty when the client would go to a
    // server: "host:path", "host/port:path", a protocol form ("inet://host/path").
    QString arquivoLocal(const QString& database) const override;
    bool sessaoPerdida(std::int64_t codigoMotor) const override;

    // The file actually loaded (empty before the first load).
    QString bibliotecaCarregada() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace db
