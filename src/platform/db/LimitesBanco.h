#pragma once

#include <QString>
#include <chrono>

namespace db {

// How long the program waits on the database server: every call (the session check, prepare,
// execute, fetch, commit, rollback, detach) and every attach. Past its limit the session counts as
// lost and is closed on the client side. Settings of the environment, in whole seconds:
// QUELVANO_DB_TIMEOUT (calls, 10 unless set) and QUELVANO_DB_CONNECT_TIMEOUT (attach, 5 unless
// set); a value that is not a whole number from 1 to 3600 leaves the default.
//
// Also how long the session keeps its prepared statements through a quiet spell:
// QUELVANO_DB_IDLE_RELEASE (60 unless set), the seconds without a database call after which they
// are freed, so that the engine lets other programs change the tables they use.
struct LimitesBanco {
    static constexpr int ChamadaPadrao = 10;
    static constexpr int ConexaoPadrao = 5;
    static constexpr int OciosidadePadrao = 60;
    static constexpr const char* VariavelChamada = "QUELVANO_DB_TIMEOUT";
    static constexpr const char* VariavelConexao = "QUELVANO_DB_CONNECT_TIMEOUT";
    static constexpr const char* VariavelOciosidade = "QUELVANO_DB_IDLE_RELEASE";

    std::chrono::seconds chamada{ChamadaPadrao};
    std::chrono::seconds conexao{ConexaoPadrao};
    std::chrono::seconds ociosidade{OciosidadePadrao};

    // The limits this process's environment sets.
    static LimitesBanco doAmbiente();
    // Reads one setting's text; `padrao` when it is not a whole number of seconds from 1 to 3600.
    static std::chrono::seconds leSegundos(const QString& texto, int padrao);
};

} // namespace db
