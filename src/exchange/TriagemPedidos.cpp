/*
 * Sorts a listing of the send folder into requests to take and entries to report, and remembers by
 * name what earlier ticks found. pedidosNaOrdem works from a fresh listing and also trims the
 * memories to it. The other methods record how claims turned out, which shapes the next order and
 * keeps the error list from hearing the same thing twice.
 */
#include "exchange/TriagemPedidos.h"

#include "exchange/IControlesTroca.h"
#include "exchange/IMonitor.h"

#include <iterator>

TriagemPedidos::TriagemPedidos(const IControlesTroca& controles, IMonitor& monitor)
    : controles_(controles), monitor_(monitor) {}

QList<EntradaPasta> TriagemPedidos::pedidosNaOrdem(const QList<EntradaPasta>& entradas) {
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
    // presentes holds regular files only, so a name that has gone or turned into something else is
    // forgotten. recusados_ shrinks nowhere else; tomado leaves it alone.
    recusados_.intersect(presentes);
    emEscritaVistos_.intersect(presentes);
    emEscritaInformados_.intersect(presentes);
    for (auto it = naoPedidosInformados_.begin(); it != naoPedidosInformados_.end();) {
        // A name no longer listed reads as Ausente, and a changed type no longer matches. Both are
        // erased, so the loop below reports the changed one anew.
        it = naoPedidos.value(it.key(), TipoEntrada::Ausente) == it.value() ? std::next(it)
                                                                            : naoPedidosInformados_.erase(it);
    }
    for (auto it = naoPedidos.cbegin(); it != naoPedidos.cend(); ++it) {
        informaNaoPedido(it.key(), it.value());
    }
    return pedidos + recusadosAntes;
}

void TriagemPedidos::informaNaoPedido(const QString& nome, TipoEntrada tipo) {
    if (naoPedidosInformados_.value(nome, TipoEntrada::Ausente) == tipo) {
        return;
    }
    naoPedidosInformados_.insert(nome, tipo);
    monitor_.GravaMTabErro(QStringLiteral("Entrada ignorada, não é um arquivo de pedido: %1 (%2) em %3")
                               .arg(nome, DescreveTipoEntrada(tipo), controles_.PathManda()));
}

void TriagemPedidos::recusa(const QString& nome) {
    recusados_.insert(nome);
}

bool TriagemPedidos::passaPorEmEscrita(const QString& nome) {
    recusados_.insert(nome);
    // For one name the first call returns true, the second reports it and returns false, and later
    // ones return false in silence until the name is taken or gone.
    if (emEscritaInformados_.contains(nome)) {
        return false;
    }
    if (!emEscritaVistos_.contains(nome)) {
        emEscritaVistos_.insert(nome);
        return true;
    }
    emEscritaInformados_.insert(nome);
    monitor_.GravaMTabErro(
        QStringLiteral("Arquivo ainda aberto para escrita por outro processo, tomado quando for fechado (") +
        CaminhoArquivo(controles_.PathManda(), nome) + u')');
    return false;
}

void TriagemPedidos::tomado(const QString& nome) {
    emEscritaVistos_.remove(nome);
    emEscritaInformados_.remove(nome);
}

void TriagemPedidos::informaSemVerificacao(const QString& pasta, const QString& motivo) {
    // Nothing removes a key, so each pair is reported once in the life of this object.
    const QString chave = pasta + u'\n' + motivo;
    if (semVerificacaoInformada_.contains(chave)) {
        return;
    }
    semVerificacaoInformada_.insert(chave);
    monitor_.GravaMTabErro(QStringLiteral("Pedido tomado sem verificar se ainda está sendo gravado (%1): %2")
                               .arg(motivo, pasta));
}
