/*
 * Counts the day's answers from the exchange's signal, builds the status line from that count and
 * the service's current state, and sends it to the service manager. avisaPronto makes the first
 * send and starts the timer; from then on each timeout runs atualiza, which starts it again. The
 * last line accepted by the manager is kept in enviada_ and decides whether a new one has to go
 * out.
 */
#include "shell/StatusServico.h"

#include "platform/AvisoServico.h"
#include "shell/ServicoQuelvano.h"
#include "util/MetricasServico.h"

TStatusServico::TStatusServico(TServicoQuelvano& servico, QObject* parent)
    : QObject(parent), servico_(servico) {
    // Started again after each look: the next one is never sooner than a second after it, however
    // late a busy loop runs this one.
    timer_.setSingleShot(true);
    timer_.setInterval(IntervaloMs);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &TStatusServico::atualiza);
    connect(&servico_.troca, &TrocaPDV::respostaPublicada, this, [this] {
        const QDateTime agora = QDateTime::currentDateTime();
        // The count restarts with the first answer of a new day, not at midnight. diaRespostas_
        // begins invalid, so the very first answer passes here too.
        if (agora.date() != diaRespostas_) {
            diaRespostas_ = agora.date();
            respostasHoje_ = 0;
        }
        ++respostasHoje_;
        ultimaResposta_ = agora;
    });
}

QString TStatusServico::avisaPronto() {
    const QString atual = linha();
    const QString erro = AvisaServicoPronto(atual);
    // After a failure enviada_ stays as it was, so the next tick can still send this line as an
    // ordinary status.
    if (erro.isEmpty()) {
        enviada_ = atual;
    }
    timer_.start();
    return erro;
}

QString TStatusServico::linha() const {
    const QDate hoje = QDate::currentDate();
    FatosStatus f;
    f.trocaAtiva = servico_.tsPrincipal();
    // Just after midnight the counter still holds yesterday's total: 12 answers yesterday read as
    // 0 today until the next one arrives.
    f.respostasHoje = diaRespostas_ == hoje ? respostasHoje_ : 0;
    f.ultimaResposta = ultimaResposta_;
    if (const std::int64_t desde = MetricasServico::doProcesso().reconectandoDesdeMs(); desde != 0) {
        f.reconectandoDesde = QDateTime::fromMSecsSinceEpoch(desde);
        f.ultimoErroConexao = servico_.ultimoErroConexao();
    }
    const TRegistroCheques& cheques = servico_.registroCheques;
    // The order matters: the setting overrides the link's state, and an outage is reported even if
    // the registry also counts as connected.
    f.cheques = servico_.parametros.integracaoCheques() != TRegistroCheques::ItemCheqSAT
                    ? FatosStatus::Cheques::Desligado
                : cheques.foraDoAr()  ? FatosStatus::Cheques::ForaDoAr
                : cheques.conectado() ? FatosStatus::Cheques::Conectado
                                      : FatosStatus::Cheques::SemConexao;
    return LinhaStatus(f, hoje);
}

void TStatusServico::atualiza() {
    timer_.start();
    const QString atual = linha();
    if (atual == enviada_) {
        return;
    }
    if (const QString erro = AvisaStatusServico(atual); !erro.isEmpty()) {
        if (!falhaInformada_) {
            falhaInformada_ = true;
            emit falhou(erro);
        }
        // enviada_ is left unchanged, so the next tick tries again even with the same line.
        return;
    }
    enviada_ = atual;
}
