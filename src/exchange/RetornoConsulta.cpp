/*
 * Answers whether a store may receive on-line replies, and gathers the current settings, messages
 * and date into the options from which ComporRetornoConsulta builds the reply in the caller's
 * record. Both take shared data from the TDM object, and the store check opens and closes its
 * QryLoja.
 */
#include "exchange/RetornoConsulta.h"

#include "data/DM.h"
#include "data/ParametrosComportamento.h"
#include "exchange/IMonitor.h"
#include "platform/db/FechaAoSair.h"

TRetornoConsulta::TRetornoConsulta(TDM& dm, const ParametrosComportamento& parametros, IMonitor& monitor,
                                   Hoje hoje)
    : dm_(dm), parametros_(parametros), monitor_(monitor), hoje_(std::move(hoje)) {}

bool TRetornoConsulta::ValidaModuloONLINE(std::int32_t CLoja) {
    db::Consulta& qry = dm_.QryLoja;
    db::FechaAoSair fecha(qry);

    bool resultado = true;
    // Closing first makes the open run afresh even if the row set was left open.
    qry.fecha();
    qry.abre();
    if (qry.localiza(QStringLiteral("COD_LOJA"), db::Valor(std::int64_t{CLoja}))) {
        // The comparison is exact, so an empty value or a lowercase "s" disables the store.
        resultado = qry.campoTexto(QStringLiteral("MOD_ONLINE")) == QLatin1String("S");
    }
    return resultado;
}

bool TRetornoConsulta::PodeRetornarMensagem(std::int32_t CLoja, QString& MensagStatus) {
    if (!ValidaModuloONLINE(CLoja)) {
        MensagStatus = QStringLiteral("Módulo ON-LINE não habilitado nesta loja.");
        return false;
    }
    return true;
}

void TRetornoConsulta::ProcessaConsultaClienteRetornoPDV(DadosConsultaCliente& dados) {
    OpcoesRetorno opcoes;
    opcoes.sequenciaVerificacao = parametros_.sequenciaVerificacao();
    opcoes.StatusBloqueado = parametros_.StatusBloqueado();
    opcoes.CodFon = parametros_.CodFon();
    opcoes.Mensagem_CheqSat = dm_.Parametros.Mensagem_CheqSat;
    opcoes.Mensagem_Padrao = dm_.Parametros.Mensagem_Padrao;
    // The date is asked for at each reply, so the birthday greeting follows a change of day while
    // the program runs.
    opcoes.hoje = hoje_();
    ComporRetornoConsulta(dados, opcoes, [this](const QString& texto) { monitor_.PR_ModoDepuracao(texto); });
}
