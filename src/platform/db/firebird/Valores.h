#pragma once

#include "util/DateTime.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstring>
#include <firebird/Interface.h>

namespace db::firebird {

constexpr unsigned CharsetOctets = 1;
constexpr unsigned CharsetUtf8 = 4;
// Days between 17 November 1858 (day 0 of the server's dates) and 30 December 1899.
constexpr int DiasAte1899 = 15018;
// Units of the server's time of day (1/10000 s) in a day.
constexpr std::int64_t FracoesPorDia = 864000000;

// The text of a parameter as UTF-8, refused past what a VARCHAR parameter holds.
QByteArray utf8Limitado(const QString& texto);

// A date-time as the server's timestamp, and back.
void paraTimestamp(const DateTime& valor, ISC_TIMESTAMP& ts);
DateTime deTimestamp(ISC_DATE data, ISC_TIME hora);

// The text of a column: octets as Latin-1, any other character set as UTF-8.
QString textoColuna(const char* dados, unsigned tamanho, unsigned charset);
QString semBrancosFinais(QString texto);

// A value of a message buffer, read or written whatever its alignment.
template <typename T>
T le(const unsigned char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
void escreve(unsigned char* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

} // namespace db::firebird
