#pragma once

#include <QString>

// Check digits of a CPF (11 digits): never fails; any problem gives false. Separators are not
// skipped, characters after the 11th are ignored.
bool ValidaCPF(const QString& num);

// Check digits of a CNPJ: "/-." are skipped; any other non-digit before the last two characters
// raises EConversao.
bool ValidaCGC(const QString& xCNPJ);
