#pragma once

#include <QString>

// The single-instance mark: an flock'ed file whose lock the system releases when the process
// ends, however it ends. flock belongs to the open file description, so a second mark of the same
// name fails to lock even inside the same process, as it would in another one.
//
// The mark lives in a folder that no other user may write in, and the file must be this user's
// own: otherwise another local user could plant it, to be shared (two copies over the same
// folders) or held (every start refused).
class TInstanciaUnica {
public:
    // The file is `<pasta>/<aNome>.lock`; an empty `aPasta` takes PastaInstanciaUnica().
    explicit TInstanciaUnica(const QString& aNome, const QString& aPasta = QString());
    ~TInstanciaUnica();
    TInstanciaUnica(const TInstanciaUnica&) = delete;
    TInstanciaUnica& operator=(const TInstanciaUnica&) = delete;

    // Another holder had the mark: this object holds nothing.
    bool ocupada() const { return ocupada_; }
    // This object holds the mark.
    bool adquirida() const { return fd_ >= 0; }
    // Why the mark could not be taken (neither held nor refused by another holder): its folder or
    // file is not safe, or cannot be opened. Empty otherwise.
    const QString& erro() const { return erro_; }

private:
    int fd_ = -1;
    bool ocupada_ = false;
    QString erro_;
};

// Folder of the marks: the state folder when one is chosen (QUELVANO_STATE_DIR), else
// $XDG_RUNTIME_DIR (the user's own folder) when set and private to this user, else the state
// folder of the installation (the executable's folder, where QUELVANO.ini lies). Never a folder
// shared by every user such as /tmp.
QString PastaInstanciaUnica();

// True when another process already holds the mark `aNomeMarca`. The process takes one mark, on
// the first call, and holds it until it ends; later calls report what the first one found. False
// with the reason in `erro` when the mark can be neither taken nor found held: a start-up error.
bool MarcaInstanciaOcupada(const QString& aNomeMarca, QString& erro);

// MarcaInstanciaOcupada with the mark named after the executable's file name. `Prog` is not used.
bool ProgramaEstaRodando(const QString& Prog, QString& erro);
