#pragma once

#include "data/DM.h"
#include "data/ParametrosComportamento.h"
#include "data/RegistroCheques.h"
#include "exchange/AvaliacaoCliente.h"
#include "exchange/ChegadaPedidos.h"
#include "exchange/IConexaoGestao.h"
#include "exchange/IControlesTroca.h"
#include "exchange/IMonitor.h"
#include "exchange/RegistroConsulta.h"
#include "exchange/RetornoConsulta.h"
#include "exchange/SenhaCliente.h"
#include "exchange/TrocaPDV.h"
#include "monitor/ErrosDepuracao.h"
#include "monitor/HistoricoConsultas.h"
#include "shell/ChequeSat.h"
#include "shell/FechamentoAutomatico.h"
#include "shell/ValoresServico.h"
#include "util/DateTime.h"

#include <QObject>
#include <QTimer>

class TMensagemSistema;

// The engine of one running Quelvano: the data module, the settings, the error list and trace,
// the history, the cheque registry link, every step of the exchange and the exchange itself,
// wired together. The window and the headless front end both drive this object; neither adds
// behaviour of its own.
class TServicoQuelvano : public QObject, private IConexaoGestao, private IMonitor, private IControlesTroca {
    Q_OBJECT
public:
    explicit TServicoQuelvano(TMensagemSistema& mensagens,
                              AmbienteSistema ambiente = AmbienteSistema::doProcesso(),
                              QObject* parent = nullptr);
    ~TServicoQuelvano() override;

    // The activation switch tsPrincipal: the exchange timer runs, and the send folder is watched,
    // exactly while it is on; switching it on reloads the consultations of today for all stores.
    bool tsPrincipal() const { return tsPrincipal_; }
    void setTsPrincipal(bool ligado);

    // The stores of the register loaded by the start-up, in its order; none while it is not open.
    QList<LojaCadastrada> lojas();
    // The exchange folders and the database in use.
    CaminhosDados caminhos() const;
    // Loads the log of the day `dia` for the exchange folders `manda` and `recebe` into the log's
    // row set.
    void buscaLog(const DateTime& dia, const QString& manda, const QString& recebe);

    // Why the exchange's last attempt to re-open the back-office session failed; empty once an
    // attempt succeeds.
    const QString& ultimoErroConexao() const { return ultimoErroConexao_; }

    TDM dm;
    ParametrosComportamento parametros;
    TErrosDepuracao errosDepuracao;
    THistoricoConsultas historico;
    TRegistroCheques registroCheques;
    TAvaliacaoCliente avaliacao;
    TChequeSat chequeSat; // handed to the assessment while the registry is connected
    TRetornoConsulta retorno;
    TSenhaCliente senha;
    TRegistroConsulta registro;
    TFechamentoAutomatico fechamento;
    TrocaPDV troca;
    TChegadaPedidos chegada; // a request in place starts the tick at once while the switch is on

signals:
    void tsPrincipalAlterado(bool ligado);
    // The exchange re-opened the back-office connection before a request file (or tried to),
    // because the session it kept no longer served: either way every statement on it is closed
    // now, the views' row sets among them. Not emitted while the session is kept.
    void conexaoReaberta();
    // The automatic closing asks for the closing sequence (the window closes, headless ends).
    void fechamentoSolicitado();

private:
    bool Conectar(QString& erro, bool pAlimentaParametros) override;
    void ConfirmaArquivo() override { dm.ConfirmaArquivo(); }
    void DesfazArquivo() noexcept override { dm.DesfazArquivo(); }
    void GravaMTabErro(const QString& DesErro) override;
    void PR_ModoDepuracao(const QString& pValor) override;
    void appevPrincipalException(const QString& pMensagem) override;
    bool tsPrincipalLigado() const override { return tsPrincipal_; }
    QString PathManda() const override { return dm.Parametros.PathManda; }
    QString PathRecebe() const override { return dm.Parametros.PathRecebe; }

    bool tsPrincipal_ = false;
    QString ultimoErroConexao_;
    QTimer folgaPreparados_; // frees the kept statements after a quiet spell
};
