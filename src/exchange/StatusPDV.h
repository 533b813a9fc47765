#pragma once

#include <QString>
#include <cstdint>

namespace db {
class Consulta;
}

// The status lookup: turns a customer's status code into the description, the status text sent to
// the terminal and the condition type, from the status table (QryConsStatus, parameter CODST).
// First empties DesStatusPDV and StatusPDV and sets TipoStatus to 0; an empty code, or the
// one-character text of code 0 that an unset code reads as, stops there. Otherwise the code goes
// to CODST as text and the first row, if any, fills the three. The statement is closed on every
// exit; a database failure passes to the caller.
void AtribuiValorStatusPDV(db::Consulta& QryConsStatus, const QString& CodStatusPDV, QString& DesStatusPDV,
                           QString& StatusPDV, std::int16_t& TipoStatus);
