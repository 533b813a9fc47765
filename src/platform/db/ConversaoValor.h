#pragma once

#include "platform/db/CampoDeclarado.h"
#include "platform/db/Driver.h"
#include "platform/db/Valor.h"

#include <QString>
#include <cstdint>
#include <variant>

namespace db {

// Conversion of the values that statements deliver and take: a column read as the type the reader
// asks for, a value as its declared field delivers it, and the system's values to and from the
// driver's. Nothing here touches a database. A value that does not convert raises EBancoDados of
// kind Conversao naming the column.
namespace conversao {

// Brazilian forms: a decimal comma only when there is a fraction and no thousands separator; a
// date alone at midnight, else date and time; real numbers in the general number format.
QString textoDe(const ValorLido& v);

// Null gives 0. An exact decimal or a real number is rounded half away from zero; a text must be
// a whole number; a date-time gives its day count.
std::int64_t comoInteiro(const ValorLido& v, const QString& coluna);
double comoReal(const ValorLido& v, const QString& coluna);
// Exact for whole numbers and decimals of up to four places, wider decimals rounded half away from
// zero to four; beyond money's range it fails.
Currency comoMoeda(const ValorLido& v, const QString& coluna);
// Null gives the zero date; a text in the Brazilian or ISO form; a number is a day count.
DateTime comoDataHora(const ValorLido& v, const QString& coluna);

// A value delivered as the declared field's type. Numbers keep their exactness unless the field is
// a whole number; texts are cut to the field's width.
ValorLido comoDeclarado(const ValorLido& v, const CampoDeclarado& campo);

// The system's value as a driver would deliver it (money as a decimal of four places), and back
// (a decimal of up to four places as money, a wider one as a real number).
ValorLido deValor(const Valor& valor);
Valor paraValor(const ValorLido& v);

// Whether a stored value equals a searched one: numbers by value (exactly for whole numbers and
// decimals), texts exactly, dates by instant; across kinds, by the value's text.
bool iguais(const ValorLido& linha, const ValorLido& procurado);

// Whether a value passes the local filter's "COLUMN = value": a whole number compares by value,
// a quoted text with the value's text. Null never passes.
bool igualAoFiltro(const ValorLido& v, const std::variant<std::int64_t, QString>& valor);

} // namespace conversao
} // namespace db
