#pragma once

#include "support/DriverFalho.h"
#include "support/FirebirdTeste.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace teste {

// The engine's number of the session a connection holds.
std::int64_t numeroDaSessao(db::Conexao& conexao);

// Ends a session from another one, as a database administrator does: the engine drops it, and its
// owner learns it at its next call.
void encerraSessao(const BancoTeste& banco, std::int64_t numero);

// A state a connection's session is put in before the session is checked, and whether the check
// keeps it (with the statements open on it) or replaces it.
struct CasoSessao {
    const char* nome;
    std::function<void(db::Conexao&, FalhasDriver&)> antes;
    bool mantida;
};

// The states every check of the session tells apart: it serves; it was closed; another session
// ended it; the check's own call to the engine (`verificacao`, failing as `tipo`) finds the network
// gone; a statement on it found the network gone. `banco` is the connection's database.
std::vector<CasoSessao> casosDaSessao(const BancoTeste& banco, ChamadaDriver verificacao,
                                      EBancoDados::Tipo tipo);

} // namespace teste
