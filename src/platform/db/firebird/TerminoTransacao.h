#pragma once

#include "platform/db/firebird/Cliente.h"
#include "platform/db/firebird/Ref.h"

namespace db::firebird {

// Ends a transaction: commits when asked, else rolls back; the object is freed on success. A failed
// commit or rollback raises with the transaction still in `tra`.
void terminaTransacao(Cliente& cliente, Ref<fb::ITransaction>& tra, bool confirma);

// Rolls back whatever the transaction did; when even that fails (a lost connection) the object is
// freed and the engine rolls the transaction back on its side.
void desfazSemFalhar(Cliente& cliente, Ref<fb::ITransaction>& tra);

} // namespace db::firebird
