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

// Terminates every process whose executable has the name `aProcessName`, walking the snapshot in
// ascending process id: the others get SIGKILL; the calling process, when the walk reaches it,
// ends at once with exit status 0, so matching processes after it stay up. Returns whether the last
// termination attempted succeeded (false when nothing matched).
bool MataProcesso(const QString& aProcessName);
