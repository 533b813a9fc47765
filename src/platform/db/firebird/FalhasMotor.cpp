/*
 * Turns failures of the Firebird client into EBancoDados, with the text and first code taken from
 * the status, or with a fixed no-answer message when the watchdog ended the call.
 */
#include "platform/db/firebird/FalhasMotor.h"

#include "platform/db/VigiaChamadas.h"

#include <algorithm>

namespace db::firebird {

QString textoDoStatus(const Cliente& cliente, fb::IStatus* status) {
    char buffer[8192];
    const unsigned n = cliente.util->formatStatus(buffer, sizeof buffer, status);
    return QString::fromUtf8(buffer, static_cast<qsizetype>(std::min<unsigned>(n, sizeof buffer))).trimmed();
}

std::int64_t primeiroCodigo(fb::IStatus* status) {
    const intptr_t* v = status->getErrors();
    while (v != nullptr && *v != isc_arg_end) {
        if (v[0] == isc_arg_gds) {
            return v[1];
        }
        // For example, a vector that opens with a counted string has its next entry at v + 3, and
        // after a plain tag and value it is at v + 2.
        v += v[0] == isc_arg_cstring ? 3 : 2; // a counted string takes its length and its pointer
    }
    return 0;
}

EBancoDados semResposta(std::chrono::milliseconds limite) {
    // The cast drops fractions: 2500 ms reads as 2 s.
    return EBancoDados(QStringLiteral("O banco de dados não respondeu em %1 s; a sessão foi encerrada")
                           .arg(std::chrono::duration_cast<std::chrono::seconds>(limite).count()),
                       EBancoDados::Tipo::Conexao);
}

EBancoDados falhaDoMotor(const Cliente& cliente, EBancoDados::Tipo tipo, const fb::FbException& e) {
    // Asked first, and only useful while the guard of the call is still in scope, since its
    // destructor clears the thread's pointer.
    if (const auto limite = GuardaChamada::esgotadaNaThread()) {
        return semResposta(*limite);
    }
    return EBancoDados(textoDoStatus(cliente, e.getStatus()), tipo, primeiroCodigo(e.getStatus()));
}

} // namespace db::firebird
