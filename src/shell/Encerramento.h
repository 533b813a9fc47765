#pragma once

#include <QString>
#include <functional>

class IRegistroLog;
class TServicoQuelvano;

// The closing sequence of the main window: log "Fechamento", save the behaviour settings, then end
// every process of the executable's file name over this installation's state folder, this one
// included. There is no protected block: a
// failure of the log or of the saving goes to the error list, the later steps are skipped and the
// program stays up.
class TEncerramento {
public:
    // The process control, MataProcesso unless a test puts something else in its place.
    using ControleProcessos = std::function<bool(const QString& aProcessName)>;

    TEncerramento(TServicoQuelvano& aServico, IRegistroLog& aLog);
    TEncerramento(TServicoQuelvano& aServico, IRegistroLog& aLog, ControleProcessos aMataProcesso,
                  const QString& aNomeExecutavel);

    // FormClose. Returns false when a step failed (an error-list entry was written); true once the
    // process control has run, which normally does not return.
    bool FormClose();

private:
    TServicoQuelvano& servico_;
    IRegistroLog& log_;
    ControleProcessos mataProcesso_;
    QString nomeExecutavel_;
};
