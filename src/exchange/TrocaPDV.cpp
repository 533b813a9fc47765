#include "exchange/TrocaPDV.h"

#include "exchange/IConexaoGestao.h"
#include "exchange/IControlesTroca.h"
#include "exchange/IFechamento.h"
#include "exchange/IMonitor.h"
#include "exchange/IRegistroConsulta.h"
#include "platform/Arquivos.h"
#include "util/Erro.h"
#include "util/Falha.h"
#include "util/FormatoBR.h"
#include "util/xProcs.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <exception>
#include <optional>

namespace {

const QString PrefixoPedido = QStringLiteral("RETAG.");
const QString PrefixoPedidoTomado = QStringLiteral("PDVTMP.");
// The message of a failure that carries no text of its own.
const QString FalhaDesconhecida = QStringLiteral("Falha desconhecida");

// Short date and long time, written together with the trace text that precedes them.
QString agora() {
    const QDateTime momento = QDateTime::currentDateTime();
    return dataCurtaBR(momento.date()) + u' ' + horaLongaBR(momento.time());
}

} // namespace

TrocaPDV::TrocaPDV(const Dependencias& dependencias, QObject* parent)
    : QObject(parent), d_(dependencias), triagem_(d_.controles, d_.monitor),
      atendimento_(d_.consulta, d_.retorno, d_.senha, d_.monitor), publicacao_(d_.controles, d_.monitor) {
    tmStatusSaldoCli.setInterval(500);
    connect(&tmStatusSaldoCli, &QTimer::timeout, this, &TrocaPDV::tmStatusSaldoCliTimer);
    novaTentativa_.setSingleShot(true);
    novaTentativa_.setInterval(IntervaloNovaTentativaMs);
    // Only while the exchange runs, as the timer's own ticks.
    connect(&novaTentativa_, &QTimer::timeout, this, [this] {
        if (d_.controles.tsPrincipalLigado()) {
            tmStatusSaldoCliTimer();
        }
    });
}

void TrocaPDV::tmStatusSaldoCliTimer() {
    // A step that runs a nested event loop (a message box, a wait for the database) must not
    // start a second tick over the same working state.
    if (emAndamento_) {
        return;
    }
    tmStatusSaldoCli.stop();
    emAndamento_ = true;

    bool verificaFechamento = false;
    const std::optional<Falha> falha = ExecutaProtegido([&] { verificaFechamento = processaPasta(); });

    tmStatusSaldoCli.start();
    emAndamento_ = false;

    // Nothing may reach Qt's event loop: what the tick did not handle goes to the application's
    // handler of unhandled failures, and the next tick starts afresh.
    if (falha) {
        notificaFalha(falha->textoOu(FalhaDesconhecida));
        return;
    }
    if (!verificaFechamento) {
        return;
    }
    // Last: the closing check may close the application.
    if (const auto falhaFechamento = ExecutaProtegido([&] { d_.fechamento.FechaAplicacao(); })) {
        notificaFalha(falhaFechamento->textoOu(FalhaDesconhecida));
    }
}

void TrocaPDV::notificaFalha(const QString& mensagem) noexcept {
    try {
        d_.monitor.appevPrincipalException(mensagem);
    } catch (...) {
        // The handler itself failed: there is nowhere left to report it.
    }
}

// One tick over the send folder. False when the back-office connection was not usable before a
// file (neither kept nor re-opened), which skips the closing check of this tick.
bool TrocaPDV::processaPasta() {
    estado_ = EstadoTroca();
    if (!d_.controles.tsPrincipalLigado()) {
        return true;
    }
    d_.monitor.PR_ModoDepuracao(QStringLiteral("Não Encontrou Arquivo") + agora());
    publicacao_.limpaProvisorios();

    // The listing is taken once: a request arriving during the tick is taken by the next one.
    QElapsedTimer desdeListagem;
    desdeListagem.start();
    const QList<EntradaPasta> entradas = ListaEntradas(d_.controles.PathManda(), PrefixoPedido);
    const QList<EntradaPasta> pedidos = triagem_.pedidosNaOrdem(entradas);
    if (entradas.isEmpty()) {
        return true;
    }

    if (!pedidos.isEmpty() && intervaloReconexao_.count() > 0 && desdeFalhaConexao_.isValid() &&
        !desdeFalhaConexao_.hasExpired(intervaloReconexao_.count())) {
        // Too soon after a failed re-open: the requests wait for a later tick, untouched.
        limpaTemporarios();
        return false;
    }

    bool conectado = true;
    std::exception_ptr falha;
    try {
        for (const EntradaPasta& pedido : pedidos) {
            d_.monitor.PR_ModoDepuracao(QStringLiteral("Encontrou Arquivo") + agora());
            if (!d_.conexao.Conectar(estado_.vErroConexBD, false)) {
                // This request and the ones after it stay untouched for a later tick.
                desdeFalhaConexao_.start();
                d_.monitor.GravaMTabErro(QStringLiteral("Erro ao tentar reconectar-se ao banco de dados ") +
                                         estado_.vErroConexBD);
                conectado = false;
                break;
            }
            desdeFalhaConexao_.invalidate();
            // One transaction per file: committed once the file is answered and registered, so a
            // failure while registering leaves the published reply and no row.
            try {
                processaArquivo(pedido.nome, desdeListagem);
                d_.conexao.ConfirmaArquivo();
            } catch (...) {
                d_.conexao.DesfazArquivo();
                emit pedidoFalhou(registroEmCurso_);
                throw;
            }
        }
    } catch (...) {
        falha = std::current_exception();
    }
    // However the loop ended; a failure of the clean-up takes the place of the loop's own.
    limpaTemporarios();
    if (falha) {
        std::rethrow_exception(falha);
    }
    return conectado;
}

void TrocaPDV::processaArquivo(const QString& nome, const QElapsedTimer& desdeListagem) {
    registroEmCurso_.clear();
    EstadoTroca& e = estado_;
    // At most three characters after "RETAG." tie the request to its temporary files and reply.
    e.narq = PrefixoPedidoTomado + strCopy(nome, 7, 3);
    // A refused claim (the file gone or replaced meanwhile, a claimed file left over) ends the
    // tick; the request stays for a later one.
    const QString pasta = d_.controles.PathManda();
    PedidoTomado tomado;
    try {
        tomado = TomaPedido(pasta, nome, e.narq);
    } catch (const EArquivo&) {
        triagem_.recusa(nome);
        throw;
    }
    if (tomado.tipo != TipoEntrada::Arquivo) {
        // Became something else since the listing.
        triagem_.informaNaoPedido(nome, tomado.tipo);
        return;
    }
    if (tomado.emEscrita) {
        // It holds nobody back: it is left as it is, and its writer's close starts the tick that
        // takes it (the timer, where the folder tells nothing).
        if (triagem_.passaPorEmEscrita(nome)) {
            novaTentativa_.start();
            emit pedidoPassadoAdiante();
        }
        return;
    }
    triagem_.tomado(nome);
    if (!tomado.semVerificacao.isEmpty()) {
        triagem_.informaSemVerificacao(pasta, tomado.semVerificacao);
    }
    e.LimpaVariaveis();

    const QString registro = atendimento_.atende(tomado.conteudo, e, registroEmCurso_);

    // The claimed file was closed once read. When the clean-up cannot delete it now it tries
    // again at the end of the tick.
    try {
        if (e.dados.FlgConfirmStatus) {
            ApagaArquivo(CaminhoArquivo(d_.controles.PathManda(), e.narq));
        }
    } catch (...) {
    }

    d_.monitor.PR_ModoDepuracao(QStringLiteral("Saida - ") + e.dados.Mensagem);
    const QString nomeResposta = publicacao_.publica(strCopy(e.narq, 8, 3), e.dados.Mensagem);

    const DadosConsultaCliente& r = e.dados;
    // The status sits where each kind of reply puts it.
    const QString status = registro.isEmpty()                ? QString()
                           : registro == QLatin1String("05") ? strCopy(r.Mensagem, 10, 4)
                                                             : strCopy(r.Mensagem, 37, 3);
    emit respostaPublicada(
        {nomeResposta, r.CLoja, r.NumPDV, registro, status, r.CNPJCPFCli, desdeListagem.elapsed()});
    if (r.CodRetorno == 0) {
        d_.registro.RegistraDadosProcessados(r.CNPJCPFCli, r.MensagStatus, r.MensagAniv, r.NomeCli,
                                             r.StatusPDV, r.StatusPDVChSat, r.Finalizadora, r.OpCx, r.FiscCx,
                                             r.CLoja, r.NumPDV, r.venda, r.limite, r.saldodisp);
    }
}

// Removes every claimed request left in the send folder. Only one instance runs at a time, so
// every PDVTMP file there is this program's own. A link goes as a link; a file that cannot be
// deleted now (a folder) stays.
void TrocaPDV::limpaTemporarios() {
    try {
        const QString pasta = d_.controles.PathManda();
        for (const QString& nome : ListaArquivos(pasta, PrefixoPedidoTomado)) {
            ApagaArquivo(CaminhoArquivo(pasta, nome));
        }
    } catch (...) {
        d_.monitor.GravaMTabErro(
            QStringLiteral("Existe arquivos temporários PDVTMP já processados, mas perdidos na pasta ") +
            d_.controles.PathManda());
        throw;
    }
}
