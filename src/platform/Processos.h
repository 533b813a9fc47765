#pragma once

#include <QList>
#include <QString>
#include <sys/types.h>

// One running process as the snapshot lists it.
struct ProcessoSistema {
    pid_t pid = 0;
    // The target of /proc/<pid>/exe (without a " (deleted)" mark), or the command name when the
    // target cannot be read.
    QString executavel;
};

// The running processes, in ascending process id.
QList<ProcessoSistema> InstantaneoProcessos();

// Whether `aExecutavel` names the process `aProcessName`: its file name or the whole name equals it,
// letters A to Z compared without regard to case (other letters exactly).
bool NomeProcessoConfere(const QString& aExecutavel, const QString& aProcessName);

// The state folder of the process `pid` as that process sees it: QUELVANO_STATE_DIR of its
// environment, made absolute against its working folder, else its executable's folder; links
// resolved. Empty when its environment cannot be read (a process of another user).
QString PastaEstadoDoProcesso(pid_t pid);

// Terminates every process of the installation over the state folder `aPastaEstado` whose
// executable has the name `aProcessName`, walking the snapshot in ascending process id: the others
// get SIGKILL; the calling process, when the walk reaches it, ends at once with exit status 0, so
// matching processes after it stay up. A process of the same name over another state folder is
// another installation and is left alone. Returns whether the last termination attempted succeeded
// (false when nothing matched).
bool MataProcesso(const QString& aProcessName, const QString& aPastaEstado);
