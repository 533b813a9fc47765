#pragma once

#include "platform/db/firebird/Cliente.h"

#include <QByteArray>
#include <QHash>

namespace db::firebird {

// Statements prepared on one attachment and not in use now, by text: the program runs the same
// few texts over and over, and a statement prepared once spares the engine's compiling and, on a
// server, one exchange per use. One in use is taken out, so a text in use twice at once gets a
// second statement of its own.
class ComandosGuardados {
public:
    // The statement kept for `texto`, taken out; nullptr when none is kept.
    fb::IStatement* toma(const QByteArray& texto);

    // Takes a statement back after a use that went well: kept for the next use of its text when
    // it reads or changes rows (not a definition, whose objects it would keep in use) and fewer
    // than MaxPreparados are kept; freed otherwise.
    void devolve(const Cliente& cliente, const QByteArray& texto, fb::IStatement* stmt);

    // Frees every kept statement.
    void liberaTodos(const Cliente& cliente);

    // Frees a statement; one whose connection is lost cannot be freed on the engine's side, and its
    // object is released all the same.
    static void libera(const Cliente& cliente, fb::IStatement* stmt);

private:
    static bool reutilizavel(const Cliente& cliente, fb::IStatement* stmt);

    QHash<QByteArray, fb::IStatement*> preparados_;
};

} // namespace db::firebird
