#pragma once

#include "platform/db/Consulta.h"

#include <initializer_list>
#include <vector>

namespace db {

// Closes statements when the scope that used them ends, a failure included, so that no cursor of
// a half-done step stays open.
class FechaAoSair {
public:
    FechaAoSair(std::initializer_list<Consulta*> consultas) : consultas_(consultas) {}
    explicit FechaAoSair(Consulta& consulta) : consultas_{&consulta} {}
    ~FechaAoSair() {
        for (Consulta* c : consultas_) {
            c->fecha();
        }
    }
    FechaAoSair(const FechaAoSair&) = delete;
    FechaAoSair& operator=(const FechaAoSair&) = delete;

private:
    std::vector<Consulta*> consultas_;
};

} // namespace db
