#pragma once

#include "platform/db/Valor.h"

#include <QString>

// Display text of a value read for the history and log grids, as the locale writes it: texts as
// they are, numbers in the general format, a date-time as its date and time (its date alone at
// midnight, nothing for the zero moment, which means no date), nothing for a null.
QString TextoDoValor(const db::Valor& valor);
