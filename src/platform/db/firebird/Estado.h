#pragma once

#include "platform/db/firebird/Cliente.h"

namespace db::firebird {

// A status object for one call sequence, disposed on every path.
class Estado {
public:
    explicit Estado(const Cliente& cliente) : bruto_(cliente.master->getStatus()), wrapper_(bruto_) {}
    ~Estado() { bruto_->dispose(); }
    Estado(const Estado&) = delete;
    Estado& operator=(const Estado&) = delete;
    fb::ThrowStatusWrapper* ptr() { return &wrapper_; }

private:
    fb::IStatus* bruto_;
    fb::ThrowStatusWrapper wrapper_;
};

} // namespace db::firebird
