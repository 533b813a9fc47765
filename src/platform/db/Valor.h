#pragma once

#include "util/Currency.h"
#include "util/DateTime.h"

#include <QString>
#include <cstdint>
#include <variant>

namespace db {

// A parameter or field value as the system hands it to the database layer. The driver converts
// it to the type the server describes for that parameter or column.
using Valor = std::variant<std::monostate, std::int64_t, QString, Currency, double, DateTime>;

} // namespace db
