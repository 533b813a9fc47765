#pragma once

#include <QString>
#include <functional>

class IRegistroLog;
class TServicoQuelvano;

// The closing sequence of the main window: log "Fechamento", save the behaviour settings, then end
// every process of the executable's file name over this installation's state folder, this one
// included. A failure of the log (the database out of reach) goes to the error list and the closing
// goes on; a failure of the saving goes to the error list, the process control is skipped and the
// program stays up.
class TEncerramento {
public:
    // The process control, MataProcesso unless a test puts something else in its place.
    using ControleProcessos = std::function<bool(const QString& aProcessName)>;

    TEncerramento(TServicoQuelvano& aServico, IRegistroLog& aLog);
    TEncerramento(TServicoQuelvano& aServico, IRegistroLog& aLog, ControleProcessos aMataProcesso,
                  const QString& aNomeExecutavel);

    // FormClose. Returns false when the settings could not be saved (an error-list entry was
    // written); true once the process control has run, which normally does not return.
    bool FormClose();

private:
    TServicoQuelvano& servico_;
    IRegistroLog& log_;
    ControleProcessos mataProcesso_;
    QString nomeExecutavel_;
};
