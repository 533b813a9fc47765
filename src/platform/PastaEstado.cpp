/*
 * Decides which folder holds the program's own state and tests a chosen one for writing without
 * creating anything. The environment variable is read anew on each call, and every function here
 * starts from that same reading.
 */
#include "platform/PastaEstado.h"

#include "platform/ExePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

QString PastaEstadoEscolhida() {
    const QString valor = qEnvironmentVariable(VariavelPastaEstado);
    if (valor.isEmpty()) {
        return QString();
    }
    // Works on the text alone: /srv/a/../b/ becomes /srv/b, with no link resolved and no test that
    // it exists.
    return QDir::cleanPath(QFileInfo(valor).absoluteFilePath());
}

QString PastaEstado() {
    const QString escolhida = PastaEstadoEscolhida();
    return escolhida.isEmpty() ? PastaExecutavel() : escolhida;
}

bool VerificaPastaEstado(QString& erro) {
    const QString pasta = PastaEstadoEscolhida();
    if (pasta.isEmpty()) {
        return true;
    }
    if (!QFileInfo(pasta).isDir()) {
        erro = QStringLiteral("A pasta de estado %1 (%2) não é uma pasta existente.")
                   .arg(pasta, QString::fromLatin1(VariavelPastaEstado));
        return false;
    }
    // access() asks the kernel, so a read-only mount or an ACL is judged as the writes will be.
    if (::access(QFile::encodeName(pasta).constData(), W_OK | X_OK) != 0) {
        // Creating an entry takes both write and search permission on the folder, so lacking
        // either gives this refusal.
        erro = QStringLiteral("A pasta de estado %1 (%2) não permite gravação.")
                   .arg(pasta, QString::fromLatin1(VariavelPastaEstado));
        return false;
    }
    return true;
}
