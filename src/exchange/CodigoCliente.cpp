/*
 * Bounds-checks an identifier for use as a customer code: 2147483647 passes, 2147483648 gives
 * NULL.
 */
#include "exchange/CodigoCliente.h"

#include <limits>

db::Valor CodigoClienteDoIdentificador(std::int64_t idnum) {
    if (idnum < std::numeric_limits<std::int32_t>::min() ||
        idnum > std::numeric_limits<std::int32_t>::max()) {
        return std::monostate();
    }
    return idnum;
}
