#pragma once

#include "platform/db/Valor.h"

#include <cstdint>

// The customer code compared with COD_CLIENTE (parameter INT_CGC_CPF_COD) for an identifier read
// as a number. An identifier beyond the 32-bit range is a CPF or CNPJ, never a code: cut to its low
// 32 bits it would name an unrelated customer, so it gives NULL, which matches no code.
db::Valor CodigoClienteDoIdentificador(std::int64_t idnum);
