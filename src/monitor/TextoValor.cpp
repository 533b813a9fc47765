/*
 * Turns a database value into grid text by testing the types it may hold one after another; a
 * value that matches none gives empty text.
 */
#include "monitor/TextoValor.h"

#include "util/FormatoBR.h"

#include <cmath>

QString TextoDoValor(const db::Valor& valor) {
    if (const auto* t = std::get_if<QString>(&valor)) {
        return *t;
    }
    if (const auto* n = std::get_if<std::int64_t>(&valor)) {
        return QString::number(*n);
    }
    if (const auto* m = std::get_if<Currency>(&valor)) {
        return formatoGeral(*m);
    }
    if (const auto* r = std::get_if<double>(&valor)) {
        return formatoGeral(*r);
    }
    if (const auto* dh = std::get_if<DateTime>(&valor)) {
        const double dias = dh->days();
        if (dias == 0.0) {
            return QString();
        }
        // Whole days mean midnight: 45000.0 shows the date alone, 45000.5 the date and time.
        return dias == std::trunc(dias) ? dataCurtaBR(dh->date()) : dataHoraBR(dh->toQDateTime());
    }
    return QString();
}
