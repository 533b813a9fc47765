#pragma once

#include "platform/db/firebird/Cliente.h"

namespace db::firebird {

// Disposes a parameter-block builder when it goes out of scope.
struct Descarta {
    explicit Descarta(fb::IXpbBuilder* builder) : b(builder) {}
    ~Descarta() { b->dispose(); }
    Descarta(const Descarta&) = delete;
    Descarta& operator=(const Descarta&) = delete;

    fb::IXpbBuilder* b;
};

} // namespace db::firebird
