#pragma once

#include "util/Currency.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <cstdint>

// Numbers and dates are written the Brazilian way whatever the machine's locale: decimal comma,
// day/month/four-digit year, 24-hour HH:MM:SS.

QString dataHoraBR(const QDateTime& momento); // "14/12/2026 06:30:27"
QString dataCurtaBR(const QDate& data);       // "14/12/2026"
QString horaLongaBR(const QTime& hora);       // "06:30:27"

// General number format: the shortest decimal form with at most 15 significant digits, no
// thousands separator, a leading minus, and a decimal comma only when there is a fraction.
QString formatoGeral(Currency valor);
QString formatoGeral(double valor);
// The same format of contagem / 10^casas (casas 0 to 18), exactly: for scaled amounts a currency
// value cannot hold, such as a balance in cents (the balance's count of ten-thousandths with two
// decimal places).
QString formatoGeral(std::int64_t contagem, int casas);

// The money format "#,##0.00": 1.234,50 and -1.234,50.
QString formatoMoedaBR(double valor);
