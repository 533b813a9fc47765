/*
 * Tries whether this process can write in a folder or to a file and returns the reason when it
 * cannot. The folder test runs a throwaway file through creation, rename and deletion, and the
 * first step that fails decides the result.
 */
#include "platform/ProvaEscrita.h"

#include "platform/Arquivos.h"
#include "util/Erro.h"

#include <QFile>
#include <QRandomGenerator>

#ifdef Q_OS_WIN
#include <QFileInfo>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// Sixteen hexadecimal digits padded with zeros, so 255 would end in 00ff. The random part keeps
// simultaneous tests of one folder apart.
QString nomeProva() {
    return QStringLiteral(".quelvano-prova.%1")
        .arg(static_cast<qulonglong>(QRandomGenerator::global()->generate64()), 16, 16, QChar(u'0'));
}

#ifndef Q_OS_WIN
// Only EROFS sets the read-only flag; a lack of permission leaves it false.
ProvaEscrita recusa(int codigo) {
    return {false, codigo == EROFS, QString::fromLocal8Bit(std::strerror(codigo))};
}
#endif

} // namespace

ProvaEscrita ProvaEscritaPasta(const QString& pasta) {
    const QString criado = CaminhoArquivo(pasta, nomeProva());
    const QString renomeado = criado + QStringLiteral(".r");
#ifdef Q_OS_WIN
    QFile arquivo(criado);
    if (!arquivo.open(QIODevice::NewOnly | QIODevice::WriteOnly)) {
        return {false, false, arquivo.errorString()};
    }
    arquivo.close();
#else
    // O_EXCL refuses a name that already exists, so the steps below act on a file created here.
    const int fd = ::open(QFile::encodeName(criado).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return recusa(errno);
    }
    ::close(fd);
#endif
    // If the rename fails, the file still has its first name and is removed under that one.
    try {
        RenomeiaSemSubstituir(criado, renomeado);
    } catch (const EArquivo& e) {
        ApagaArquivo(criado);
        return {false, false, e.mensagem()};
    }
    if (!ApagaArquivo(renomeado)) {
        return {false, false, QStringLiteral("O arquivo %1 não pôde ser apagado").arg(renomeado)};
    }
    // Empty braces take the defaults of the struct: writable, with no reason.
    return {};
}

ProvaEscrita ProvaEscritaArquivo(const QString& arquivo) {
#ifdef Q_OS_WIN
    if (!QFileInfo(arquivo).isWritable()) {
        return {false, false, QStringLiteral("Acesso negado")};
    }
#else
    // The effective ids, those the open would be judged by; a read-only mount gives EROFS.
    if (::faccessat(AT_FDCWD, QFile::encodeName(arquivo).constData(), W_OK, AT_EACCESS) != 0) {
        return recusa(errno);
    }
#endif
    return {};
}
