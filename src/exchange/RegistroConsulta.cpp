#include "exchange/RegistroConsulta.h"

#include "data/ParametrosComportamento.h"
#include "monitor/HistoricoConsultas.h"
#include "platform/db/Consulta.h"
#include "util/Leitura.h"
#include "util/xProcs.h"

#include <utility>

namespace {

// Widths of the text columns of TAB_QUELVANO.
constexpr int LarguraCgcCpf = 19;
constexpr int LarguraCliente = 50;
constexpr int LarguraMensagem = 50;
constexpr int LarguraCodigo = 13; // STATUS, CHEQSAT, FINALIZADORA
constexpr int LarguraCaixa = 35;  // OPERADOR_CX, FISCAL_CX

} // namespace

TRegistroConsulta::TRegistroConsulta(THistoricoConsultas& aHistorico,
                                     const ParametrosComportamento& aParametros, QObject* parent)
    : QObject(parent), historico_(aHistorico), parametros_(aParametros),
      relogio_([] { return DateTime::now(); }) {}

void TRegistroConsulta::defineRelogio(Relogio aRelogio) {
    relogio_ = std::move(aRelogio);
}

void TRegistroConsulta::RegistraDadosProcessados(const QString& CNPJCPFCli, const QString& MensagStatus,
                                                 const QString& MensagAniv, const QString& NomeCli,
                                                 const QString& StatusPDV, const QString& StatusPDVChSat,
                                                 const QString& Finalizadora, const QString& OpCx,
                                                 const QString& FiscCx, std::int32_t CLoja,
                                                 std::int32_t NumPDV, Currency venda, Currency limite,
                                                 Currency saldodisp) {
    const DateTime agora = relogio_();

    // The balance after this purchase.
    const Currency S1 = saldodisp - venda;

    const QString status = !StatusPDV.isEmpty() ? StatusPDV
                           : S1 >= Currency()   ? QStringLiteral("NC")
                                                : QStringLiteral("51");

    QString cheqSat;
    if (!StatusPDVChSat.isEmpty()) {
        cheqSat = lidoComoInteiroNaoNulo(StatusPDVChSat) ? QStringLiteral("CCF") : QStringLiteral("NC");
    } else {
        cheqSat = parametros_.integracaoCheques() != 0 ? QStringLiteral("OUT") : QStringLiteral("OFF");
    }

    // A refusal by status code or by the cheque registry keeps its own message.
    QString mensagem = MensagStatus;
    if (!lidoComoInteiroNaoNulo(StatusPDVChSat) && !lidoComoInteiroNaoNulo(StatusPDV) && S1 < Currency()) {
        mensagem = QStringLiteral("LIMITE EXCEDIDO");
    }
    if (emBranco(mensagem) && !emBranco(MensagAniv)) {
        mensagem = MensagAniv;
    }

    // The readers of the register expect the purchase deducted twice in VAL_SALDO_POST: once in
    // S1 and once more here; a balance that the purchase used up exactly falls back on the limit.
    const Currency S2 = S1 == Currency() ? limite - venda : S1;
    const Currency saldoPosterior = S2 - venda;

    db::Consulta& qry = historico_.QryQuelvanoGST();
    if (!qry.aberta() || qry.linhasEmMemoria() >= limiteHistorico_) {
        const DateTime hoje = agora.dateOnly();
        historico_.ConsultaQuelvano(0, hoje, hoje.addDays(1));
    }

    qry.acrescenta();
    try {
        qry.setCampo(QStringLiteral("DTA_CONSULTA"), agora);
        qry.setCampo(QStringLiteral("COD_LOJA"), std::int64_t{CLoja});
        qry.setCampo(
            QStringLiteral("FINALIZADORA"),
            cortaNaLargura(Finalizadora.isEmpty() ? QStringLiteral("XX") : Finalizadora, LarguraCodigo));
        qry.setCampo(QStringLiteral("NUM_PDV"), std::int64_t{NumPDV});
        qry.setCampo(QStringLiteral("VAL_VENDA"), venda);
        qry.setCampo(QStringLiteral("OPERADOR_CX"), cortaNaLargura(OpCx, LarguraCaixa));
        qry.setCampo(QStringLiteral("FISCAL_CX"), cortaNaLargura(FiscCx, LarguraCaixa));
        qry.setCampo(QStringLiteral("NUM_CGC_CPF"), cortaNaLargura(CNPJCPFCli, LarguraCgcCpf));
        qry.setCampo(QStringLiteral("DES_CLIENTE"), cortaNaLargura(NomeCli, LarguraCliente));
        qry.setCampo(QStringLiteral("STATUS"), cortaNaLargura(status, LarguraCodigo));
        qry.setCampo(QStringLiteral("CHEQSAT"), cortaNaLargura(cheqSat, LarguraCodigo));
        qry.setCampo(QStringLiteral("MENSAGEM"), cortaNaLargura(mensagem, LarguraMensagem));
        qry.setCampo(QStringLiteral("VAL_LIMITE"), limite);
        qry.setCampo(QStringLiteral("VAL_SALDO_ANT"), S1);
        qry.setCampo(QStringLiteral("VAL_SALDO_POST"), saldoPosterior);

        qry.grava();
        qry.aplicaAtualizacoes();
    } catch (...) {
        // A row left pending would be posted by the next append and written with the next apply.
        try {
            qry.cancelaAtualizacoes();
        } catch (...) {
            // the original failure is the one that matters to the caller
        }
        throw;
    }
    emit consultaRegistrada();
}
