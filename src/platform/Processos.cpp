/*
 * Finds the running processes through /proc and kills those that belong to one installation. The
 * snapshot pairs each process id with its executable; the killing then filters by name and by the
 * state folder worked out from the other process's environment and working folder. A process may
 * end or be unreadable at any step, so missing data comes out as empty text and not as an error.
 */
#include "platform/Processos.h"

#include "platform/PastaEstado.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// The result is a full path, a bare command name or empty text. PastaEstadoDoProcesso tells a path
// from a command name by whether it is absolute.
QString executavelDe(pid_t pid) {
    const QString base = QStringLiteral("/proc/") + QString::number(pid);
    QString alvo = QFile::symLinkTarget(base + QStringLiteral("/exe"));
    if (!alvo.isEmpty()) {
        // An executable replaced or removed while running keeps its old name with this mark.
        const QString apagado = QStringLiteral(" (deleted)");
        // For example "/opt/p/app (deleted)" becomes "/opt/p/app", so the name still matches after
        // an upgrade replaced the file.
        if (alvo.endsWith(apagado)) {
            alvo.chop(apagado.size());
        }
        return alvo;
    }
    QFile comm(base + QStringLiteral("/comm"));
    if (!comm.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

// Only A to Z fold; every other character compares as it is.
QString dobraAZ(const QString& s) {
    QString r = s;
    for (QChar& c : r) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) {
            c = QChar(c.unicode() + ('a' - 'A'));
        }
    }
    return r;
}

} // namespace

QList<ProcessoSistema> InstantaneoProcessos() {
    QList<pid_t> pids;
    const QStringList nomes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& nome : nomes) {
        // Entries such as "self" or "sys" are not whole numbers and drop out here.
        bool ok = false;
        const long pid = nome.toLong(&ok);
        if (ok && pid > 0) {
            pids.append(static_cast<pid_t>(pid));
        }
    }
    // The listing is ordered as text, where "10" comes before "9"; MataProcesso needs the numeric
    // order.
    std::sort(pids.begin(), pids.end());
    QList<ProcessoSistema> processos;
    processos.reserve(pids.size());
    for (pid_t pid : pids) {
        processos.append({pid, executavelDe(pid)});
    }
    return processos;
}

bool NomeProcessoConfere(const QString& aExecutavel, const QString& aProcessName) {
    const QString procurado = dobraAZ(aProcessName);
    return dobraAZ(QFileInfo(aExecutavel).fileName()) == procurado || dobraAZ(aExecutavel) == procurado;
}

QString PastaEstadoDoProcesso(pid_t pid) {
    const QString base = QStringLiteral("/proc/") + QString::number(pid);
    QFile ambiente(base + QStringLiteral("/environ"));
    if (!ambiente.open(QIODevice::ReadOnly)) {
        return QString();
    }
    // The equals sign belongs to the prefix, so a variable whose name merely starts the same way
    // does not match.
    const QByteArray prefixo = QByteArray(VariavelPastaEstado) + '=';
    QString escolhida;
    // Entries are separated by zero bytes. Should the variable appear twice, the last one wins.
    for (const QByteArray& variavel : ambiente.readAll().split('\0')) {
        if (variavel.startsWith(prefixo)) {
            escolhida = QFile::decodeName(variavel.mid(prefixo.size()));
        }
    }
    QString pasta;
    if (!escolhida.isEmpty()) {
        // A relative value counts from the other process's working folder, not from this one's:
        // "dados" under /srv/app gives /srv/app/dados. An absolute value passes unchanged.
        const QString trabalho = QFile::symLinkTarget(base + QStringLiteral("/cwd"));
        pasta = QDir(trabalho).absoluteFilePath(escolhida);
    } else {
        const QString executavel = executavelDe(pid);
        // A bare command name says nothing about a folder.
        if (!QFileInfo(executavel).isAbsolute()) {
            return QString();
        }
        pasta = QFileInfo(executavel).absolutePath();
    }
    pasta = QDir::cleanPath(pasta);
    // The canonical path is empty when the folder does not exist, and the cleaned path then takes
    // its place. MataProcesso treats its own folder the same way, so the two texts can be compared
    // directly.
    const QString canonica = QFileInfo(pasta).canonicalFilePath();
    return canonica.isEmpty() ? pasta : canonica;
}

bool MataProcesso(const QString& aProcessName, const QString& aPastaEstado) {
    const pid_t proprio = ::getpid();
    bool resultado = false;
    if (aProcessName.isEmpty()) {
        return resultado;
    }
    const QString limpa = QDir::cleanPath(QFileInfo(aPastaEstado).absoluteFilePath());
    const QString canonica = QFileInfo(limpa).canonicalFilePath();
    const QString instalacao = canonica.isEmpty() ? limpa : canonica;
    for (const ProcessoSistema& p : InstantaneoProcessos()) {
        if (p.executavel.isEmpty() || !NomeProcessoConfere(p.executavel, aProcessName)) {
            continue;
        }
        // Another installation of the same program, or a process this one cannot see into.
        if (p.pid != proprio && PastaEstadoDoProcesso(p.pid) != instalacao) {
            continue;
        }
        // The calling process gets here on its name alone, since the folder test exempts it. _exit
        // runs no destructors and no exit handlers, hence the explicit flush.
        if (p.pid == proprio) {
            // Ends as abruptly as the others, but with status 0; what was printed is kept.
            std::fflush(nullptr);
            ::_exit(0);
        }
        // A process that is gone or not ours is passed over.
        resultado = ::kill(p.pid, SIGKILL) == 0;
    }
    return resultado;
}
