#pragma once

#include "platform/db/firebird/Cliente.h"
#include "util/Erro.h"

#include <chrono>
#include <cstdint>

namespace db::firebird {

using TipoFalha = EBancoDados::Tipo;

// The server's text for a status vector.
QString textoDoStatus(const Cliente& cliente, fb::IStatus* status);

// The first error code of a status vector (isc_arg_gds entries); 0 when it has none.
std::int64_t primeiroCodigo(fb::IStatus* status);

// The failure of a call that the watchdog cut short: the session is lost, whatever the client
// made of it.
EBancoDados semResposta(std::chrono::milliseconds limite);

// The failure the client reported, as EBancoDados of the given kind with the server's text and
// code; as no answer when the watchdog cut the call short.
EBancoDados falhaDoMotor(const Cliente& cliente, EBancoDados::Tipo tipo, const fb::FbException& e);

// Runs `f`, turning a failure reported by the client into EBancoDados of the given kind, with the
// server's text and code.
template <typename F>
auto protegido(const Cliente& cliente, EBancoDados::Tipo tipo, F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const fb::FbException& e) {
        throw falhaDoMotor(cliente, tipo, e);
    }
}

} // namespace db::firebird
