#pragma once

#include "platform/Arquivos.h"

#include <QHash>
#include <QString>

class IControlesTroca;
class IMonitor;

// Publishing of the replies in the receive folder, which is shared with every terminal: a reply is
// written under a temporary name and moved into place, so a terminal never reads a half-written
// reply, and the move never replaces a reply the terminal has not taken yet. An entry under a
// reply's name that is not a regular file is never written through nor waited on; the error list
// is told about it once while it stays.
class PublicacaoResposta {
public:
    // Both must outlive this object.
    PublicacaoResposta(const IControlesTroca& controles, IMonitor& monitor);

    // Writes `mensagem` as Windows-1252 text, without a line end, as RETTMP.<extensao> and moves
    // it to RETAG.<extensao>, whose name it returns. When the move is refused, RETTMP stays: the
    // next reply with the same extension replaces it and tries again. A failure to write raises
    // EArquivo.
    QString publica(const QString& extensao, const QString& mensagem);

    // Removes the provisional replies that a program killed while writing one left behind; the
    // first call that can read the receive folder does it, the later ones nothing.
    void limpaProvisorios();

private:
    const IControlesTroca& controles_;
    IMonitor& monitor_;
    bool provisoriosLimpos_ = false;
    // What the error list was told of entries standing under a reply's name, RETAG.* of the
    // receive folder; at most the entries present there.
    QHash<QString, TipoEntrada> respostasImpedidas_;
};
