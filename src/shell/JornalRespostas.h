#pragma once

#include "exchange/RespostaPublicada.h"

#include <QString>

// The journal line of a published reply: "Resposta publicada: RETAG.001, loja 1, PDV 12, registro 01,
// status 000, cliente 529******25, 14 ms". The journal is read by more people, and kept longer,
// than the register: of the customer it holds the shortened identifier alone.
QString LinhaJornalResposta(const RespostaPublicada& resposta);

// A customer identifier with most of it hidden: a tax number keeps its first three and last two
// characters, a shorter code its last two, a code of up to three characters nothing; the
// exchange's own marker "ABORTADO" stays as it is. Every hidden character is a "*", so the kind
// of number (CPF, CNPJ, code) still shows by its length.
QString IdentificadorEncurtado(const QString& identificador);
