#pragma once

#include "platform/Arquivos.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

class IControlesTroca;
class IMonitor;

// What the exchange keeps from tick to tick about the entries of the send folder: the order in
// which the requests are taken, and what the error list was already told. The folder is shared
// with every terminal: an entry under a request's name that is not a regular file (a link, a pipe,
// a folder) is never read, and the error list is told about it once while it stays, and again only
// after it has gone and come back. So are a request its terminal keeps writing and a folder where
// claims go unchecked. Each memory holds at most the entries present in the folder.
class TriagemPedidos {
public:
    // Both must outlive this object.
    TriagemPedidos(const IControlesTroca& controles, IMonitor& monitor);

    // The regular files of the listing in the order they are taken: those refused on an earlier
    // tick last. The other entries are no requests: each is reported once, and none costs a
    // connection. What the memories hold of entries no longer listed is forgotten.
    QList<EntradaPasta> pedidosNaOrdem(const QList<EntradaPasta>& entradas);
    // `nome` is no request, being a `tipo`: the error list hears of it unless it was told already.
    void informaNaoPedido(const QString& nome, TipoEntrada tipo);
    // The claim of `nome` was refused: on the next ticks it is tried after the others.
    void recusa(const QString& nome);
    // `nome` is still open for writing: it is tried after the others. True the first time it is
    // found so, when it is to be looked at again shortly before it counts as held; from the second
    // time on the error list hears of it, once.
    bool passaPorEmEscrita(const QString& nome);
    // `nome` was taken: what was known of its writing is forgotten.
    void tomado(const QString& nome);
    // A claim in `pasta` could not check whether the request was still being written, for
    // `motivo`: the error list hears of it once per folder and reason.
    void informaSemVerificacao(const QString& pasta, const QString& motivo);

private:
    const IControlesTroca& controles_;
    IMonitor& monitor_;

    QHash<QString, TipoEntrada> naoPedidosInformados_; // RETAG.* of the send folder
    QSet<QString> semVerificacaoInformada_;            // folder and why claims go unchecked there
    // Requests whose claim was refused, or that were still being written, on an earlier tick: they
    // are tried after the others, so one of them cannot hold the rest back.
    QSet<QString> recusados_;
    // Requests found still open for writing: once (looked at again shortly), and those the error
    // list was told about (held beyond that). Forgotten once taken or gone.
    QSet<QString> emEscritaVistos_;
    QSet<QString> emEscritaInformados_;
};
