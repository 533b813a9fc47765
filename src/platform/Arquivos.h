#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// File services of the exchange: the shared folders are polled, requests are claimed by renaming
// and replies are published by renaming, so every rename here refuses to replace an existing file.

#ifdef Q_OS_WIN
inline constexpr QChar SeparadorPasta = u'\\';
#else
inline constexpr QChar SeparadorPasta = u'/';
#endif

// Folder text + separator + file name, without any check of the folder text.
QString CaminhoArquivo(const QString& pasta, const QString& nome);

// Names of the entries of `pasta` (files, folders, links: any kind) that begin with `prefixo`,
// letters A-Z compared without regard to case ("RETAG." finds retag.001). The order is the
// platform's. A folder that is missing or cannot be read gives an empty list, as the listing of
// the original platform does. Names the platform cannot express as text are left out: they could
// never be renamed back and would block every later request.
QStringList ListaArquivos(const QString& pasta, const QString& prefixo);

// Renames `origem` to `destino` only when `destino` does not exist. Raises EArquivo with the
// platform's error text (and the path) when the rename is refused.
void RenomeiaSemSubstituir(const QString& origem, const QString& destino);

// Deletes a file; false when the platform refuses (missing, a folder, still in use).
bool ApagaArquivo(const QString& caminho);

// The whole content of a file. Raises EArquivo when it cannot be opened or read.
QByteArray LeArquivo(const QString& caminho);

// Creates or truncates the file and writes `conteudo`; the file is closed on every exit. Raises
// EArquivo when it cannot be created, written or closed.
void GravaArquivo(const QString& caminho, const QByteArray& conteudo);

namespace arquivos_detalhe {
// The rename without replacing for file systems that refuse the atomic form: a hard link under
// the new name, then removal of the old name. Exposed for its tests.
void RenomeiaPorVinculo(const QString& origem, const QString& destino);
} // namespace arquivos_detalhe
