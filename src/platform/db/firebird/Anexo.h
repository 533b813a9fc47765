#pragma once

#include "platform/db/LimitesBanco.h"
#include "platform/db/VigiaChamadas.h"
#include "platform/db/firebird/Cliente.h"
#include "platform/db/firebird/ComandosGuardados.h"
#include "platform/db/firebird/Ref.h"

#include <QByteArray>
#include <atomic>
#include <memory>

namespace db::firebird {

// The attachment, shared by the session and the cursors opened on it: it is detached when the
// last of them is gone, so a cursor never outlives its attachment.
struct Anexo {
    Cliente* cliente = nullptr;
    fb::IAttachment* att = nullptr;
    LimitesBanco limites;
    // Set by the watchdog once it closed the session's client side.
    std::shared_ptr<std::atomic<bool>> abortado = std::make_shared<std::atomic<bool>>(false);
    ComandosGuardados preparados;

    Anexo() = default;
    ~Anexo();
    Anexo(const Anexo&) = delete;
    Anexo& operator=(const Anexo&) = delete;

    // Watches one call on this session, for as long as it lives: past the call limit the watchdog
    // closes the session's client side (the client's cancel operation with its abort option, made
    // for a call blocked in another thread) and the blocked call fails as a lost session. A session
    // closed so fails every later call at once (unless `exigeViva` is false: ending it).
    GuardaChamada vigia(bool exigeViva = true) const;

    // Frees a statement, whatever state a failure left it in.
    void libera(fb::IStatement* stmt) const;

    // A statement for `texto`: one kept from an earlier use, else prepared now in `tra`.
    fb::IStatement* prepara(fb::ITransaction* tra, const QByteArray& texto);

    // Takes a statement back after a use that went well, to be kept or freed.
    void devolve(const QByteArray& texto, fb::IStatement* stmt);

    Ref<fb::ITransaction> iniciaTransacao(bool somenteLeitura);
};

} // namespace db::firebird
