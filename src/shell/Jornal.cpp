/*
 * Puts a priority prefix on lines for the service's journal and decides whether the debug trace
 * needs one. Every line ends in EscreveLinha, which adds the line break and flushes.
 */
#include "shell/Jornal.h"

#include "shell/LinhaComando.h"

#include <QByteArray>
#include <QList>
#include <sys/stat.h>

void EscreveJornal(PrioridadeJornal prioridade, const QString& texto) {
    EscreveJornal(stderr, prioridade, texto);
}

void EscreveJornal(std::FILE* destino, PrioridadeJornal prioridade, const QString& texto) {
    // The enum's number is the prefix: Erro turns "falha" into "<3>falha".
    EscreveLinha(destino, QStringLiteral("<%1>").arg(static_cast<int>(prioridade)) + texto);
}

bool VaiParaJornal(std::FILE* arquivo) {
    const QByteArray fluxo = qgetenv("JOURNAL_STREAM");
    const QList<QByteArray> partes = fluxo.split(':');
    // An unset variable gives a single empty part and so ends here.
    if (partes.size() != 2) {
        return false;
    }
    struct stat st {};
    if (::fstat(fileno(arquivo), &st) != 0) {
        return false;
    }
    bool okDispositivo = false;
    bool okInode = false;
    const qulonglong dispositivo = partes[0].toULongLong(&okDispositivo);
    const qulonglong inode = partes[1].toULongLong(&okInode);
    // The variable alone proves nothing, since a redirected child process inherits it; the open
    // file itself must have the same device and inode.
    return okDispositivo && okInode && dispositivo == static_cast<qulonglong>(st.st_dev) &&
           inode == static_cast<qulonglong>(st.st_ino);
}

void EscreveRastro(const QString& linha) {
    // Asked once: the stream does not change while the process runs.
    static const bool jornal = VaiParaJornal(stdout);
    if (jornal) {
        EscreveJornal(stdout, PrioridadeJornal::Depuracao, linha);
    } else {
        EscreveLinha(stdout, linha);
    }
}
