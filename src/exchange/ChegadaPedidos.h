#pragma once

#include "platform/ObservadorPasta.h"

#include <QObject>

class IControlesTroca;
class TrocaPDV;

// Runs the exchange tick as soon as a request file is in place in the send folder (closed by its
// terminal, or renamed into place), instead of at the timer's next tick, so that a cashier does not
// wait for the timer. The timer stays as it is: it takes what the folder does not tell (a network
// share tells nothing of what other machines write) and whatever arrives while a tick is running
// a nested event loop. The tick is the timer's own: one at a time, the timer stopped during it;
// arrivals during a tick are taken together by the next one.
class TChegadaPedidos : public QObject {
    Q_OBJECT
public:
    TChegadaPedidos(TrocaPDV& troca, const IControlesTroca& controles, QObject* parent = nullptr);

    // Follows the activation switch: on watches the send folder, off stops watching. The folder is
    // not watched when it is also the receive folder: each published reply would start a tick.
    void ativa(bool ligado);
    bool observando() const { return observador_.observando(); }

private:
    void aoChegar();
    void rearma();

    TrocaPDV& troca_;
    const IControlesTroca& controles_;
    TObservadorPasta observador_;
    bool ligado_ = false;
};
