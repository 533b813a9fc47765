#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

// SIGTERM and SIGINT delivered to the event loop as `recebido`: the handler only writes a byte to a
// pipe the event loop reads, so the closing runs between two events, never in the middle of a
// request file. The database client installs handlers of its own for these signals (and does not
// end the program); the last handler installed is the one that runs, so this is installed once the
// back-office connection has been opened. One per process.
class TSinaisTermino : public QObject {
    Q_OBJECT
public:
    explicit TSinaisTermino(QObject* parent = nullptr);
    ~TSinaisTermino() override;

    // False, with the system's message in `erro`, when the pipe or the handlers cannot be set up.
    bool instala(QString& erro);

signals:
    void recebido();

private:
    QSocketNotifier* notificador_ = nullptr;
};
