#include "exchange/TrocaPDV.h"

#include "exchange/IConexaoGestao.h"
#include "exchange/IConsultaCliente.h"
#include "exchange/IControlesTroca.h"
#include "exchange/IFechamento.h"
#include "exchange/IMonitor.h"
#include "exchange/IRegistroConsulta.h"
#include "exchange/IRetornoConsulta.h"
#include "exchange/ISenhaCliente.h"
#include "exchange/LeituraPedido.h"
#include "platform/Arquivos.h"
#include "util/Cp1252.h"
#include "util/Erro.h"
#include "util/Falha.h"
#include "util/FormatoBR.h"
#include "util/xProcs.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <exception>
#include <optional>

namespace {

const QString PrefixoPedido = QStringLiteral("RETAG.");
const QString PrefixoPedidoTomado = QStringLiteral("PDVTMP.");
const QString PrefixoRespostaTemporaria = QStringLiteral("RETTMP.");
const QString PrefixoResposta = QStringLiteral("RETAG.");
// The message of a failure that carries no text of its own.
const QString FalhaDesconhecida = QStringLiteral("Falha desconhecida");

// Short date and long time, written together with the trace text that precedes them.
QString agora() {
    const QDateTime momento = QDateTime::currentDateTime();
    return dataCurtaBR(momento.date()) + u' ' + horaLongaBR(momento.time());
}

} // namespace

TrocaPDV::TrocaPDV(const Dependencias& dependencias, QObject* parent) : QObject(parent), d_(dependencias) {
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
    if (!provisoriosLimpos_) {
        limpaProvisorios();
    }

    // The listing is taken once: a request arriving during the tick is taken by the next one.
    QElapsedTimer desdeListagem;
    desdeListagem.start();
    const QList<EntradaPasta> entradas = ListaEntradas(d_.controles.PathManda(), PrefixoPedido);
    const QList<EntradaPasta> pedidos = pedidosNaOrdem(entradas);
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

// The regular files of the listing in the order they are taken: those refused on an earlier tick
// last. The other entries are no requests: each is reported once, and none costs a connection.
// What the memories hold of entries no longer listed is forgotten.
QList<EntradaPasta> TrocaPDV::pedidosNaOrdem(const QList<EntradaPasta>& entradas) {
    QList<EntradaPasta> pedidos;
    QList<EntradaPasta> recusadosAntes;
    QHash<QString, TipoEntrada> naoPedidos;
    QSet<QString> presentes;
    for (const EntradaPasta& e : entradas) {
        if (e.tipo != TipoEntrada::Arquivo) {
            naoPedidos.insert(e.nome, e.tipo);
            continue;
        }
        presentes.insert(e.nome);
        (recusados_.contains(e.nome) ? recusadosAntes : pedidos).append(e);
    }
    recusados_.intersect(presentes);
    emEscritaVistos_.intersect(presentes);
    emEscritaInformados_.intersect(presentes);
    for (auto it = naoPedidosInformados_.begin(); it != naoPedidosInformados_.end();) {
        it = naoPedidos.value(it.key(), TipoEntrada::Ausente) == it.value() ? std::next(it)
                                                                            : naoPedidosInformados_.erase(it);
    }
    for (auto it = naoPedidos.cbegin(); it != naoPedidos.cend(); ++it) {
        informaNaoPedido(it.key(), it.value());
    }
    return pedidos + recusadosAntes;
}

void TrocaPDV::informaNaoPedido(const QString& nome, TipoEntrada tipo) {
    if (naoPedidosInformados_.value(nome, TipoEntrada::Ausente) == tipo) {
        return;
    }
    naoPedidosInformados_.insert(nome, tipo);
    d_.monitor.GravaMTabErro(QStringLiteral("Entrada ignorada, não é um arquivo de pedido: %1 (%2) em %3")
                                 .arg(nome, DescreveTipoEntrada(tipo), d_.controles.PathManda()));
}

// A request its terminal is still writing holds nobody back: it is left as it is, and its
// writer's close starts the tick that takes it (the timer, where the folder tells nothing). The
// error list hears of it once, when it is held beyond a second look.
void TrocaPDV::passaPorEmEscrita(const QString& nome) {
    recusados_.insert(nome);
    if (emEscritaInformados_.contains(nome)) {
        return;
    }
    if (!emEscritaVistos_.contains(nome)) {
        emEscritaVistos_.insert(nome);
        novaTentativa_.start();
        emit pedidoPassadoAdiante();
        return;
    }
    emEscritaInformados_.insert(nome);
    d_.monitor.GravaMTabErro(
        QStringLiteral("Arquivo ainda aberto para escrita por outro processo, tomado quando for fechado (") +
        CaminhoArquivo(d_.controles.PathManda(), nome) + u')');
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
        recusados_.insert(nome);
        throw;
    }
    if (tomado.tipo != TipoEntrada::Arquivo) {
        // Became something else since the listing.
        informaNaoPedido(nome, tomado.tipo);
        return;
    }
    if (tomado.emEscrita) {
        passaPorEmEscrita(nome);
        return;
    }
    emEscritaVistos_.remove(nome);
    emEscritaInformados_.remove(nome);
    if (!tomado.semVerificacao.isEmpty()) {
        const QString chave = pasta + u'\n' + tomado.semVerificacao;
        if (!semVerificacaoInformada_.contains(chave)) {
            semVerificacaoInformada_.insert(chave);
            d_.monitor.GravaMTabErro(
                QStringLiteral("Pedido tomado sem verificar se ainda está sendo gravado (%1): %2")
                    .arg(tomado.semVerificacao, pasta));
        }
    }
    e.LimpaVariaveis();

    const QString registro = processaLinhas(tomado.conteudo);

    // The claimed file was closed once read. When the clean-up cannot delete it now it tries
    // again at the end of the tick.
    try {
        if (e.dados.FlgConfirmStatus) {
            ApagaArquivo(CaminhoArquivo(d_.controles.PathManda(), e.narq));
        }
    } catch (...) {
    }

    d_.monitor.PR_ModoDepuracao(QStringLiteral("Saida - ") + e.dados.Mensagem);
    publicaResposta();

    const DadosConsultaCliente& r = e.dados;
    // The status sits where each kind of reply puts it.
    const QString status = registro.isEmpty()                ? QString()
                           : registro == QLatin1String("05") ? strCopy(r.Mensagem, 10, 4)
                                                             : strCopy(r.Mensagem, 37, 3);
    emit respostaPublicada({PrefixoResposta + strCopy(e.narq, 8, 3), r.CLoja, r.NumPDV, registro, status,
                            r.CNPJCPFCli, desdeListagem.elapsed()});
    if (r.CodRetorno == 0) {
        d_.registro.RegistraDadosProcessados(r.CNPJCPFCli, r.MensagStatus, r.MensagAniv, r.NomeCli,
                                             r.StatusPDV, r.StatusPDVChSat, r.Finalizadora, r.OpCx, r.FiscCx,
                                             r.CLoja, r.NumPDV, r.venda, r.limite, r.saldodisp);
    }
}

// Every answered line replaces Mensagem: the reply file carries the answer to the last one.
QString TrocaPDV::processaLinhas(const QByteArray& conteudo) {
    QString registro;
    EstadoTroca& e = estado_;
    DadosConsultaCliente& r = e.dados;
    for (const QString& linha : LinhasDoPedido(conteudo)) {
        r.linha = linha;
        const TipoLinhaPedido tipo = classificaLinha(r.linha);
        if (tipo != TipoLinhaPedido::Ignorada) {
            registroEmCurso_ = strCopy(r.linha, 10, 2);
        }
        switch (tipo) {
        case TipoLinhaPedido::Consulta:
            d_.monitor.PR_ModoDepuracao(QStringLiteral("Entrada - ") + r.linha);
            d_.consulta.ProcessaConsultaClienteRecebidaPDV(r);
            if (!d_.retorno.PodeRetornarMensagem(r.CLoja, r.MensagStatus)) {
                r.NomeCli = r.MensagStatus;
                r.CNPJCPFCli = QStringLiteral("ABORTADO");
                r.CNPJCPFCliCheq.clear();
                r.limite = Currency();
                r.venda = Currency();
                r.saldodisp = Currency();
            }
            d_.retorno.ProcessaConsultaClienteRetornoPDV(r);
            registro = strCopy(r.linha, 10, 2);
            break;
        case TipoLinhaPedido::Senha:
            d_.senha.ProcessaSenhaClienteRecebidaPDV(r.linha, r.seq, r.CNPJCPFCli, e.Senha, r.CLoja,
                                                     e.FlgConfirmSenha, r.CodRetorno);
            d_.senha.ProcessaSenhaClienteRetornoPDV(r.linha, r.seq, r.CNPJCPFCli, e.Senha, r.Mensagem,
                                                    r.MensagStatus, r.NomeCli, r.StatusPDV, r.CLoja,
                                                    e.FlgConfirmSenha, r.CodRetorno);
            registro = strCopy(r.linha, 10, 2);
            break;
        case TipoLinhaPedido::Ignorada:
            break;
        }
    }
    return registro;
}

// The reply is written under a temporary name and moved into place, so a terminal never reads a
// half-written reply; the move never replaces a reply the terminal has not taken yet. The
// temporary file is always a fresh one of this program's own: whatever stood under its name (an
// earlier reply that could not be moved, a link, a pipe) is replaced as an entry, never written
// through.
void TrocaPDV::publicaResposta() {
    const QString pasta = d_.controles.PathRecebe();
    const QString extensao = strCopy(estado_.narq, 8, 3);
    const QString nomeTemporario = PrefixoRespostaTemporaria + extensao;
    const TipoEntrada substituida =
        GravaArquivoNovo(pasta, nomeTemporario, paraCp1252(estado_.dados.Mensagem));
    if (substituida != TipoEntrada::Ausente && substituida != TipoEntrada::Arquivo) {
        d_.monitor.GravaMTabErro(
            QStringLiteral("Entrada substituída pela resposta, não era um arquivo: %1 (%2) em %3")
                .arg(nomeTemporario, DescreveTipoEntrada(substituida), pasta));
    }
    const QString nomeResposta = PrefixoResposta + extensao;
    try {
        RenomeiaSemSubstituir(CaminhoArquivo(pasta, nomeTemporario), CaminhoArquivo(pasta, nomeResposta));
        respostasImpedidas_.remove(nomeResposta);
    } catch (const EArquivo&) {
        // RETTMP stays; the next reply with the same extension replaces it and tries again. An
        // earlier reply still there is the terminal's to take; anything else there is told once.
        const TipoEntrada ocupante = TipoDaEntrada(CaminhoArquivo(pasta, nomeResposta));
        if (ocupante == TipoEntrada::Ausente || ocupante == TipoEntrada::Arquivo) {
            respostasImpedidas_.remove(nomeResposta);
        } else if (respostasImpedidas_.value(nomeResposta, TipoEntrada::Ausente) != ocupante) {
            respostasImpedidas_.insert(nomeResposta, ocupante);
            d_.monitor.GravaMTabErro(
                QStringLiteral("Resposta retida em %1: %2 (%3) não é um arquivo, em %4")
                    .arg(nomeTemporario, nomeResposta, DescreveTipoEntrada(ocupante), pasta));
        }
    }
}

// A reply is written under a hidden provisional name (".RETTMP." + extension and a random tail)
// before it becomes RETTMP: a program killed while writing one leaves it behind, never to be
// published or replaced. Only one instance runs, so the first active tick of this one removes
// them; a receive folder that cannot be read now is tried again on the next tick.
void TrocaPDV::limpaProvisorios() {
    try {
        const QString pasta = d_.controles.PathRecebe();
        for (const QString& nome : ListaArquivos(pasta, u'.' + PrefixoRespostaTemporaria)) {
            ApagaArquivo(CaminhoArquivo(pasta, nome));
        }
        provisoriosLimpos_ = true;
    } catch (...) {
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
