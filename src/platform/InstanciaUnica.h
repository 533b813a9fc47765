#pragma once

#include <QString>

// The single-instance mark: an flock'ed file whose lock the system releases when the process
// ends, however it ends. flock belongs to the open file description, so a second mark of the same
// name fails to lock even inside the same process, as it would in another one.
class TInstanciaUnica {
public:
    // The file is `<pasta>/<aNome>.lock`; an empty `aPasta` takes PastaInstanciaUnica().
    explicit TInstanciaUnica(const QString& aNome, const QString& aPasta = QString());
    ~TInstanciaUnica();
    TInstanciaUnica(const TInstanciaUnica&) = delete;
    TInstanciaUnica& operator=(const TInstanciaUnica&) = delete;

    // Another holder had the mark: this object holds nothing.
    bool ocupada() const { return ocupada_; }
    // This object holds the mark (false as well when the file could not be opened).
    bool adquirida() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    bool ocupada_ = false;
};

// Folder of the marks: the state folder when one is chosen (QUELVANO_STATE_DIR), else
// $XDG_RUNTIME_DIR (per user) when set, else /tmp.
QString PastaInstanciaUnica();

// True when another process already holds the mark `aNomeMarca`. The process takes one mark, on
// the first call, and holds it until it ends; later calls report what the first one found.
bool MarcaInstanciaOcupada(const QString& aNomeMarca);

// MarcaInstanciaOcupada with the mark named after the executable's file name. `Prog` is not used.
bool ProgramaEstaRodando(const QString& Prog);
