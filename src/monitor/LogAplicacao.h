#pragma once

#include "util/DateTime.h"

#include <QString>

class TDM;

// The application log (TAB_LOG_ONLINE_QUELVANO) as the start-up and closing sequence write it.
class IRegistroLog {
public:
    virtual ~IRegistroLog() = default;
    // Writes one event row. Handles no failure: it reaches the caller.
    virtual void InsereLog(int pCOD_LOJA, const QString& pDES_LOG, const QString& pMANDA,
                           const QString& pRECEBE) = 0;
};

// The log written through the data module's QryInsereLog, committed by the connection's
// automatic commit.
class TLogAplicacao : public IRegistroLog {
public:
    explicit TLogAplicacao(TDM& aDM) : dm_(aDM) {}
    void InsereLog(int pCOD_LOJA, const QString& pDES_LOG, const QString& pMANDA,
                   const QString& pRECEBE) override;

private:
    TDM& dm_;
};

// Loads the log view: QryLogAplicacao reopened with the rows of the day of pDTA (time of day
// dropped) that carry this installation's two folders, newest first. Handles no failure.
void BuscarLog(TDM& aDM, DateTime pDTA, const QString& pMANDA, const QString& pRECEBE);
