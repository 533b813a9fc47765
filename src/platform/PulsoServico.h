#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

// The service manager's watchdog (WatchdogSec of the unit): WATCHDOG=1 sent from the event loop
// every half of the interval the manager asks for (WATCHDOG_USEC), so that a loop held by anything
// stops the pings and the manager restarts the service. Outside a manager that asks for it,
// nothing is sent.
class TPulsoServico : public QObject {
    Q_OBJECT
public:
    explicit TPulsoServico(QObject* parent = nullptr);

    // Starts the pings when the manager asks for them; the interval between two, 0 when it does
    // not. The first ping that cannot be sent is reported through `falhou`; later ones are not.
    int inicia();

signals:
    void falhou(const QString& erro);

private:
    void pulsa();

    QTimer timer_;
    bool falhaInformada_ = false;
};
