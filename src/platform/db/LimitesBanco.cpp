/*
 * Reads three time limits from the environment through one parser, so an unset variable and an
 * unusable text both end in the default.
 */
#include "platform/db/LimitesBanco.h"

#include <QtGlobal>

namespace db {

LimitesBanco LimitesBanco::doAmbiente() {
    LimitesBanco l;
    l.chamada = leSegundos(qEnvironmentVariable(VariavelChamada), ChamadaPadrao);
    l.conexao = leSegundos(qEnvironmentVariable(VariavelConexao), ConexaoPadrao);
    l.ociosidade = leSegundos(qEnvironmentVariable(VariavelOciosidade), OciosidadePadrao);
    return l;
}

std::chrono::seconds LimitesBanco::leSegundos(const QString& texto, int padrao) {
    bool ok = false;
    const int segundos = texto.trimmed().toInt(&ok, 10);
    // Values out of range are not clamped: 3601 gives the default, not 3600.
    return std::chrono::seconds(ok && segundos >= 1 && segundos <= 3600 ? segundos : padrao);
}

} // namespace db
