#pragma once

#include <QString>
#include <functional>

// Where the installation file is looked for: the running executable's folder and the process
// environment. The program uses the process's own; tests hand in a folder and a lookup of their
// own, so that nothing is written beside the test executable and the real environment stays
// untouched.
struct AmbienteSistema {
    QString pastaExecutavel;
    std::function<QString(const QString&)> variavel; // value of an environment variable, or empty

    static AmbienteSistema doProcesso();
};

// Value of an environment variable; empty text when it is not set or is empty.
QString ObterVariavelDeSistema(const QString& Nome);
QString ObterVariavelDeSistema(const QString& Nome, const AmbienteSistema& ambiente);

// Folder of the back-office suite, taken from the first PATH entry that names it. Raises EArquivo
// with "Não foi encontrado o caminho do Marvion no PATH do sistema." when no entry does.
QString GetMarvionPath();
QString GetMarvionPath(const AmbienteSistema& ambiente);

// Full name of the installation file: sconf.xml beside the executable when it exists there,
// otherwise sconf.xml in the suite's folder (which may raise as GetMarvionPath does).
QString GetSCONFFileName();
QString GetSCONFFileName(const AmbienteSistema& ambiente);
