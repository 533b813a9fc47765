#include "shell/ServicoQuelvano.h"

#include "data/DescricaoLoja.h"
#include "monitor/LogAplicacao.h"
#include "platform/db/LimitesBanco.h"
#include "shell/MensagemSistema.h"
#include "util/DateTime.h"
#include "util/MetricasServico.h"

#include <QDateTime>
#include <algorithm>

namespace {

// Time left after a failed re-open of the back-office connection before the exchange tries again.
constexpr std::chrono::seconds IntervaloReconexao{2};

} // namespace

TServicoQuelvano::TServicoQuelvano(TMensagemSistema& mensagens, AmbienteSistema ambiente, QObject* parent)
    : QObject(parent), dm(ambiente), errosDepuracao(dm.MTabErro), historico(dm.QryQuelvanoGST),
      registroCheques(parametros, dm.Parametros, ambiente.variavel), avaliacao(dm, parametros, *this),
      chequeSat(registroCheques, [this](IRegistroCheques* r) { avaliacao.setRegistroCheques(r); }),
      retorno(dm, parametros, *this), senha(dm.QryVerificaSenha), registro(historico, parametros),
      fechamento(parametros, mensagens,
                 {[this] { setTsPrincipal(false); }, [this] { emit fechamentoSolicitado(); }}),
      troca({*this, *this, avaliacao, retorno, senha, registro, *this, fechamento}), chegada(troca, *this) {
    // During an outage each re-open may wait for the whole attach limit: at most one every
    // IntervaloReconexao, so that the window (or the signals) get their turn in between.
    troca.setIntervaloReconexao(IntervaloReconexao);
    // After a quiet spell the session's prepared statements are freed: while kept, they hold their
    // tables in use, and the engine refuses another program's change of those tables. Looked at
    // four times per spell, so they go between one and one and a quarter spells after the last use.
    const std::chrono::milliseconds folga = db::LimitesBanco::doAmbiente().ociosidade;
    folgaPreparados_.setInterval(
        std::max<std::chrono::milliseconds>(folga / 4, std::chrono::milliseconds(250)));
    folgaPreparados_.callOnTimeout(this, [this, folga] { dm.FCnxGestao.liberaPreparadosSeOciosa(folga); });
    folgaPreparados_.start();
    // The registry out for now, back, or switched off: the error list and the journal say so.
    connect(&registroCheques, &TRegistroCheques::situacaoAlterada, this,
            [this](const QString& mensagem) { errosDepuracao.GravaMTabErro(mensagem); });
    // Direct: the box is shown inside the reaction, before it goes on, as the registry reports it.
    connect(
        &registroCheques, &TRegistroCheques::aviso, this,
        [&mensagens](const QString& aviso) { mensagens.MensagemAtencao(aviso); }, Qt::DirectConnection);

    // The figures of the service, which either front end may write out.
    MetricasServico& metricas = MetricasServico::doProcesso();
    connect(&troca, &TrocaPDV::respostaPublicada, this, [&metricas](const RespostaPublicada& r) {
        metricas.contaPedido(r.registro, MetricasServico::Resultado::Respondido);
        metricas.contaResposta(std::chrono::milliseconds(r.duracaoMs), QDateTime::currentMSecsSinceEpoch());
    });
    connect(&troca, &TrocaPDV::pedidoPassadoAdiante, this,
            [&metricas] { metricas.contaPedido(QString(), MetricasServico::Resultado::PassadoAdiante); });
    connect(&troca, &TrocaPDV::pedidoFalhou, this, [&metricas](const QString& codigoRegistro) {
        metricas.contaPedido(codigoRegistro, MetricasServico::Resultado::Falhou);
    });
    connect(this, &TServicoQuelvano::tsPrincipalAlterado, this,
            [&metricas](bool ligado) { metricas.defineTrocaAtiva(ligado); });
}

TServicoQuelvano::~TServicoQuelvano() = default;

void TServicoQuelvano::setTsPrincipal(bool ligado) {
    if (ligado == tsPrincipal_) {
        return;
    }
    tsPrincipal_ = ligado;
    if (ligado) {
        troca.tmStatusSaldoCli.setInterval(dm.Parametros.IntervaloTimer);
        troca.tmStatusSaldoCli.start();
    } else {
        troca.tmStatusSaldoCli.stop();
    }
    chegada.ativa(ligado);
    emit tsPrincipalAlterado(ligado);
    if (ligado) {
        const DateTime hoje = DateTime::today();
        historico.ConsultaQuelvano(0, hoje, hoje.addDays(1));
    }
}

QList<LojaCadastrada> TServicoQuelvano::lojas() {
    QList<LojaCadastrada> lista;
    db::Consulta& qry = dm.QryLoja;
    if (!qry.aberta()) {
        return lista;
    }
    for (qry.primeiro(); !qry.eof(); qry.proximo()) {
        const int codigo = static_cast<int>(qry.campoInteiro(QStringLiteral("COD_LOJA")));
        lista.append({codigo, DescricaoLoja(codigo, qry.campoTexto(QStringLiteral("DES_LOJA")))});
    }
    return lista;
}

CaminhosDados TServicoQuelvano::caminhos() const {
    return {dm.Parametros.PathManda, dm.Parametros.PathRecebe, dm.PathBdGestao};
}

void TServicoQuelvano::buscaLog(const DateTime& dia, const QString& manda, const QString& recebe) {
    BuscarLog(dm, dia, manda, recebe);
}

bool TServicoQuelvano::Conectar(QString& erro, bool pAlimentaParametros) {
    bool sessaoMantida = false;
    // Before a request file the session check is the begin of the file's transaction.
    const bool conectado = pAlimentaParametros ? dm.Conectar(erro, true, &sessaoMantida)
                                               : dm.IniciaArquivo(erro, &sessaoMantida);
    if (!pAlimentaParametros && !(conectado && sessaoMantida)) {
        MetricasServico::doProcesso().contaReabertura(conectado, QDateTime::currentMSecsSinceEpoch());
        ultimoErroConexao_ = conectado ? QString() : erro;
    }
    // The views' row sets closed only when the session went.
    if (!sessaoMantida) {
        emit conexaoReaberta();
    }
    return conectado;
}

void TServicoQuelvano::GravaMTabErro(const QString& DesErro) {
    errosDepuracao.GravaMTabErro(DesErro);
}

void TServicoQuelvano::PR_ModoDepuracao(const QString& pValor) {
    errosDepuracao.PR_ModoDepuracao(pValor);
}

void TServicoQuelvano::appevPrincipalException(const QString& pMensagem) {
    errosDepuracao.appevPrincipalException(pMensagem);
}
