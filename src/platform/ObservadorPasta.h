#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

// Tells, through the event loop, that an entry whose name begins with a prefix (letters A-Z
// compared without regard to case) is now in place in a folder: a file closed after writing, or
// anything moved or renamed into the folder. A file still being written, or merely created, says
// nothing until it is closed. Several arrivals read at once give one signal.
//
// Only a local file system on Linux tells (inotify); folders that a network file system serves
// tell nothing of what other machines write, and on other platforms nothing is watched: whoever
// uses this keeps polling as well.
class TObservadorPasta : public QObject {
    Q_OBJECT
public:
    explicit TObservadorPasta(QObject* parent = nullptr);
    ~TObservadorPasta() override;
    TObservadorPasta(const TObservadorPasta&) = delete;
    TObservadorPasta& operator=(const TObservadorPasta&) = delete;

    // Starts watching `pasta` (after stopping any earlier watch). False, with the system's message
    // in `erro`, when it cannot be watched: missing, not a folder, the system's limit of watches
    // reached, or a platform without the service.
    bool observa(const QString& pasta, const QString& prefixo, QString& erro);
    void para();
    // False once the folder went away (deleted, moved, its file system unmounted): a folder made
    // again under the same path is watched only after a new observa().
    bool observando() const;

signals:
    // One or more entries arrived since the last signal (also when the system lost count of them).
    void chegou();

private:
    void leEventos();

    int fd_ = -1;
    QSocketNotifier* notificador_ = nullptr;
    QByteArray prefixo_;
};
