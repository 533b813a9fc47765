#pragma once

#include "exchange/EstadoTroca.h"

#include <QObject>
#include <QTimer>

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

    // The working state of the current (or last) tick.
    const EstadoTroca& estado() const { return estado_; }

public slots:
    // The tick. Never lets a failure out: what the tick does not handle goes to the monitor's
    // handler of unhandled failures.
    void tmStatusSaldoCliTimer();

private:
    bool processaPasta();
    void processaArquivo(const QString& nome);
    void processaLinhas(const QByteArray& conteudo);
    void publicaResposta();
    void limpaTemporarios();
    void notificaFalha(const QString& mensagem) noexcept;

    Dependencias d_;
    EstadoTroca estado_;
    bool emAndamento_ = false;
};
