#pragma once

#include "exchange/AtendimentoPedido.h"
#include "exchange/EstadoTroca.h"
#include "exchange/PublicacaoResposta.h"
#include "exchange/RespostaPublicada.h"
#include "exchange/TriagemPedidos.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>

class IControlesTroca;
class IConexaoGestao;
class IConsultaCliente;
class IRetornoConsulta;
class ISenhaCliente;
class IRegistroConsulta;
class IMonitor;
class IFechamento;

// The exchange with the POS terminals: on every tick of tmStatusSaldoCli it takes each request
// file RETAG.* of the send folder, claims it as PDVTMP.*, answers its lines and publishes the
// reply RETAG.* in the receive folder. Everything runs on the thread of the event loop; the timer
// is stopped for the whole tick, so ticks never overlap.
//
// The folders are shared with every terminal: an entry under a request's or a reply's name that is
// not a regular file (a link, a pipe, a folder) is never read, written through or waited on. A
// request that its terminal is still writing is passed over, and the rest of the tick goes on: the
// tick that its writer's close starts takes it. TriagemPedidos tells the requests from the other
// entries and keeps their order, AtendimentoPedido answers a request's lines and
// PublicacaoResposta publishes its reply; this class claims each request and runs the tick.
class TrocaPDV : public QObject {
    Q_OBJECT
public:
    // The steps the tick relies on; they must outlive this object.
    struct Dependencias {
        IControlesTroca& controles;
        IConexaoGestao& conexao;
        IConsultaCliente& consulta;
        IRetornoConsulta& retorno;
        ISenhaCliente& senha;
        IRegistroConsulta& registro;
        IMonitor& monitor;
        IFechamento& fechamento;
    };

    explicit TrocaPDV(const Dependencias& dependencias, QObject* parent = nullptr);

    // 500 ms unless the installation file sets another interval; started and stopped by the
    // activation switch, stopped and restarted by each tick.
    QTimer tmStatusSaldoCli;

    // After a re-open of the back-office connection failed, the ticks of the next `intervalo` leave
    // the waiting requests alone without trying again (nor the closing check, as after the failed
    // attempt): during an outage each attempt may hold the event loop for up to the attach limit.
    // Zero, the default, tries on every tick.
    void setIntervaloReconexao(std::chrono::milliseconds intervalo) { intervaloReconexao_ = intervalo; }

    // A request found still open for writing for the first time is looked at again this soon, by a
    // tick of its own, before it counts as held: the kernel can tell that a file was closed after
    // writing a moment before its writer's write access is gone.
    static constexpr int IntervaloNovaTentativaMs = 50;

    // The working state of the current (or last) tick.
    const EstadoTroca& estado() const { return estado_; }

signals:
    // A reply was written into the receive folder (published, or waiting as RETTMP behind one the
    // terminal has not taken), after its request file was claimed and answered.
    void respostaPublicada(const RespostaPublicada& resposta);
    // A request was left for a later tick because its terminal was still writing it (once while
    // it stays so).
    void pedidoPassadoAdiante();
    // Answering a claimed request failed and ended the tick; `registro` is the record code of the
    // line being answered, empty when none was.
    void pedidoFalhou(const QString& registro);

public slots:
    // The tick. Never lets a failure out: what the tick does not handle goes to the monitor's
    // handler of unhandled failures.
    void tmStatusSaldoCliTimer();

private:
    bool processaPasta();
    // `desdeListagem` runs from the listing in which the tick found the request in place.
    void processaArquivo(const QString& nome, const QElapsedTimer& desdeListagem);
    void limpaTemporarios();
    void notificaFalha(const QString& mensagem) noexcept;

    Dependencias d_;
    TriagemPedidos triagem_;
    AtendimentoPedido atendimento_;
    PublicacaoResposta publicacao_;
    EstadoTroca estado_;
    bool emAndamento_ = false;
    QString registroEmCurso_; // record code of the line being answered
    std::chrono::milliseconds intervaloReconexao_{0};
    QElapsedTimer desdeFalhaConexao_; // valid while the last re-open failed
    // Looks again shortly at a request found still open for writing for the first time.
    QTimer novaTentativa_;
};
