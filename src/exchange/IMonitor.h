#pragma once

#include <QString>

// The error list, the developer trace and the application-wide handler of failures that no
// other code handled. None of them may raise.
class IMonitor {
public:
    virtual ~IMonitor() = default;
    // Appends the message, with the time, to the error list.
    virtual void GravaMTabErro(const QString& DesErro) = 0;
    // Adds the text, with the time, to the developer trace when debug mode is on.
    virtual void PR_ModoDepuracao(const QString& pValor) = 0;
    // A failure left an event handler or timer tick unhandled; `pMensagem` is its message. The
    // error list receives "Exceção não tratada em bloco protegido: " + pMensagem.
    virtual void appevPrincipalException(const QString& pMensagem) = 0;
};
