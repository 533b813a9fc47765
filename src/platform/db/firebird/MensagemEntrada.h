#pragma once

#include "platform/db/Valor.h"
#include "platform/db/firebird/Cliente.h"
#include "platform/db/firebird/Ref.h"

#include <vector>

namespace db::firebird {

// The input message: the parameters in the types the values have (text as UTF-8 VARCHAR, whole
// numbers as BIGINT, money as NUMERIC(18,4), real numbers as DOUBLE, date-times as TIMESTAMP). The
// server converts them to the types it described, with its own rules and messages, so a value
// that does not fit fails as the server reports it.
struct MensagemEntrada {
    Ref<fb::IMessageMetadata> meta;
    std::vector<unsigned char> dados;
};

MensagemEntrada montaEntrada(Cliente& cliente, fb::IStatement* stmt, const std::vector<Valor>& parametros);

} // namespace db::firebird
