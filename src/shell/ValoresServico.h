#pragma once

#include <QList>
#include <QString>

// Values the engine hands its front ends: each front end shows them as it likes, without knowing
// the statements or the row sets they came from.

// A store of the back-office register, as the store picker lists it.
struct LojaCadastrada {
    int codigo = 0;
    QString descricao; // the code and the name, as the register shows them together

    bool operator==(const LojaCadastrada&) const = default;
};

// Where the exchange and the database are, as the start-up read them.
struct CaminhosDados {
    QString manda;    // the send folder, "PDV Manda"
    QString recebe;   // the receive folder, "PDV Recebe"
    QString bdGestao; // the database of the open connection

    bool operator==(const CaminhosDados&) const = default;
};
