#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// File services of the exchange: the shared folders are polled, requests are claimed by renaming
// and replies are published by renaming, so every rename here refuses to replace an existing file.
// The folders are shared with every terminal of the store: nothing here follows a link, opens
// anything but a regular file, or blocks on what it finds there.

#ifdef Q_OS_WIN
inline constexpr QChar SeparadorPasta = u'\\';
#else
inline constexpr QChar SeparadorPasta = u'/';
#endif

// Folder text + separator + file name, without any check of the folder text.
QString CaminhoArquivo(const QString& pasta, const QString& nome);

// What an entry of a folder is, seen without following a link.
enum class TipoEntrada { Ausente, Arquivo, Pasta, Link, Pipe, Socket, Dispositivo, Outro };

// The kind in words, for the error list: "arquivo comum", "pasta", "link simbólico", ...
QString DescreveTipoEntrada(TipoEntrada tipo);

// The kind of the entry at `caminho` (a link is a link, whatever it points to); Ausente when there
// is none or it cannot be looked at.
TipoEntrada TipoDaEntrada(const QString& caminho);

struct EntradaPasta {
    QString nome;
    TipoEntrada tipo = TipoEntrada::Arquivo;
};

// The entries of `pasta` (files, folders, links: any kind) whose names begin with `prefixo`,
// letters A-Z compared without regard to case ("RETAG." finds retag.001), each with its kind. The
// order is the platform's. A folder that is missing or cannot be read gives an empty list, as the
// listing of the original platform does. Names the platform cannot express as text are left out:
// they could never be renamed back and would block every later request.
QList<EntradaPasta> ListaEntradas(const QString& pasta, const QString& prefixo);

// The names of ListaEntradas.
QStringList ListaArquivos(const QString& pasta, const QString& prefixo);

// The outcome of claiming a request.
struct PedidoTomado {
    // Arquivo: the request was claimed and read. Anything else: the entry is no request (a link, a
    // pipe, a folder...) and was left as it is, unopened and unread.
    TipoEntrada tipo = TipoEntrada::Arquivo;
    // A regular file that another process of this machine still holds open for writing (a terminal
    // still writing it, or a file server that holds it for one): left as it is, unrenamed and
    // unread, for a later claim once its writer has closed it.
    bool emEscrita = false;
    QByteArray conteudo;
    // Not empty when the folder could not tell whether another process still had the file open for
    // writing, so the request was claimed by the rename alone: why (the same text for the same
    // cause, so the caller can tell the operator once).
    QString semVerificacao;
};

// Claims the request `nome` of `pasta` by renaming it `nomeTomado` (never replacing) and reads it
// whole. Only a regular file is claimed, and only once no process of this machine holds it open for
// writing: a terminal that is still writing it keeps it (`emEscrita`). The content is read from the
// file that was checked and renamed, never by its name again. Raises EArquivo when the claim is
// refused: the entry vanished, `nomeTomado` already exists, another file took the request's name
// during the claim, or the rename or the read fails; the request then stays under its name for a
// later claim. A file that the claim did not check is never left where the clean-up deletes it.
PedidoTomado TomaPedido(const QString& pasta, const QString& nome, const QString& nomeTomado);

// Renames `origem` to `destino` only when `destino` does not exist. Raises EArquivo with the
// platform's error text (and the path) when the rename is refused.
void RenomeiaSemSubstituir(const QString& origem, const QString& destino);

// Deletes an entry that is not a folder: a link goes as a link, never what it points to. False
// when the platform refuses (missing, a folder, still in use).
bool ApagaArquivo(const QString& caminho);

// The whole content of a file. Raises EArquivo when it cannot be opened or read.
QByteArray LeArquivo(const QString& caminho);

// Writes `conteudo` into a fresh file of this program's own, created under a unique hidden name in
// `pasta`, then renames it `nome`, which replaces whatever entry other than a folder was there: a
// regular file, or a link, pipe, socket or device as an entry, never written through. Returns the kind of
// the entry it replaced (Ausente when there was none). Raises EArquivo, leaving nothing behind, when
// the file cannot be created or written, or when `nome` is a folder.
TipoEntrada GravaArquivoNovo(const QString& pasta, const QString& nome, const QByteArray& conteudo);

namespace arquivos_detalhe {
// The rename without replacing for file systems that refuse the atomic form: a hard link under
// the new name, then the old name is taken away by an atomic rename to a hidden name of this
// program's own and deleted there only when it is still the file that was linked. A file that took
// the old name in between is put back under it (never replacing); when that name is taken once
// more, it stays under the hidden name (".<old name>.<random tail>"). `entreVinculoERemocao` runs
// between the link and the removal (for the tests).
void RenomeiaPorVinculo(const QString& origem, const QString& destino,
                        const std::function<void()>& entreVinculoERemocao = {});

// Moments of a claim where the tests step in, while the claim holds the file.
struct GanchosTomada {
    std::function<void()> antesDeRenomear; // checked, not yet renamed
    std::function<void()> aposRenomear;    // renamed, not yet checked again nor read
};

// TomaPedido with the hooks. Exposed for its tests.
PedidoTomado TomaPedido(const QString& pasta, const QString& nome, const QString& nomeTomado,
                        const GanchosTomada& ganchos);
} // namespace arquivos_detalhe
