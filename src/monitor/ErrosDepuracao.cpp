/*
 * Keeps an error list and an optional trace, and tells their followers through signals. Errors
 * from the unhandled-failure paths pass through GravaMTabErro, which either counts a repeat or
 * adds a row. The rows of mTabErro_ and the records of ocorrencias_ must stay in step, so both
 * grow and drop their oldest together. Failures inside the recording itself are swallowed.
 */
#include "monitor/ErrosDepuracao.h"

#include "util/Falha.h"
#include "util/FormatoBR.h"
#include "util/MetricasServico.h"

#include <optional>
#include <utility>

TErrosDepuracao::TErrosDepuracao(db::TabelaMemoria& aMTabErro, QObject* parent)
    : QObject(parent), mTabErro_(aMTabErro), relogio_([] { return QDateTime::currentDateTime(); }) {}

void TErrosDepuracao::defineRelogio(Relogio aRelogio) {
    relogio_ = std::move(aRelogio);
}

void TErrosDepuracao::GravaMTabErro(const QString& DesErro) {
    // Counted before the try, so repeats and entries that are later abandoned count as well.
    MetricasServico::doProcesso().contaEntradaErro();
    // The error list is where failures end up: a failure here has nowhere else to go.
    try {
        const QDateTime agora = relogio_();
        // The lookup uses the bare message without its time stamp; otherwise the same failure a
        // second later would look new.
        if (OcorrenciasErro::Ocorrencia* o = ocorrencias_.daMensagem(DesErro)) {
            ++o->vezes;
            // ultimoAviso moves only when a reminder goes out. With the last notice at 10:00:00, a
            // repeat at 10:00:59 is only counted and one at 10:01:00 is announced with the full
            // count.
            if (o->ultimoAviso.secsTo(agora) >= IntervaloLembreteSegundos) {
                o->ultimoAviso = agora;
                emit erroRepetido(
                    dataHoraBR(agora) + QStringLiteral(" - ") + DesErro +
                    QStringLiteral(" (%1 ocorrências desde %2)").arg(o->vezes).arg(dataHoraBR(o->primeira)));
            }
            return;
        }
        // DES_ERRO is 160 wide: the table cuts the entry, so its beginning (the time stamp) stays.
        mTabErro_.acrescenta(QStringLiteral("DES_ERRO"), dataHoraBR(agora) + QStringLiteral(" - ") + DesErro);
        // acrescenta returns how many old records it dropped; as many first rows leave the table,
        // so row n still matches record n.
        for (int descartadas = ocorrencias_.acrescenta(DesErro, agora); descartadas > 0; --descartadas) {
            mTabErro_.descartaPrimeira();
        }
        // Read back from the table, so listeners get the text as stored, already cut to the
        // column's width.
        emit erroGravado(mTabErro_.valor(mTabErro_.linhaAtual(), QStringLiteral("DES_ERRO")));
    } catch (...) {
    }
}

int TErrosDepuracao::ocorrencias(int linha) const {
    return ocorrencias_.vezes(linha);
}

void TErrosDepuracao::PR_ModoDepuracao(const QString& pValor) {
    if (!modoDepuracao_) {
        return;
    }
    // Tracing never disturbs the code it traces: a failure here loses the line and nothing else.
    try {
        habilitaDepuracao(true);
        const QString linha = dataHoraBR(relogio_()) + QStringLiteral(" || ") + pValor;
        linhasDepuracao_.append(linha);
        emit linhaDepuracaoGravada(linha);
    } catch (...) {
    }
}

void TErrosDepuracao::appevPrincipalException(const QString& mensagem) {
    GravaMTabErro(QStringLiteral("Exceção não tratada em bloco protegido: ") + mensagem);
}

void TErrosDepuracao::executaProtegido(const std::function<void()>& acao) {
    if (const std::optional<Falha> falha = ExecutaProtegido(acao)) {
        appevPrincipalException(falha->textoOu(QStringLiteral("Exceção desconhecida")));
    }
}

void TErrosDepuracao::setModoDepuracao(bool pLigado) {
    if (pLigado == modoDepuracao_) {
        return;
    }
    // The mode is set before the view's signal goes out, so a slot that asks modoDepuracao() there
    // sees the new value.
    modoDepuracao_ = pLigado;
    habilitaDepuracao(pLigado);
    emit modoDepuracaoAlterado(pLigado);
}

void TErrosDepuracao::limpaDepuracao() {
    linhasDepuracao_.clear();
    emit depuracaoLimpa();
}

void TErrosDepuracao::habilitaDepuracao(bool pHabilitada) {
    if (pHabilitada == depuracaoHabilitada_) {
        return;
    }
    depuracaoHabilitada_ = pHabilitada;
    emit depuracaoHabilitadaAlterada(pHabilitada);
}
