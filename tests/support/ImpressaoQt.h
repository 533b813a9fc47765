/*
 * The PrintTo overloads sit in the global namespace, like the Qt types, because GoogleTest finds
 * them by argument-dependent lookup; the quotes make empty or blank-ended texts visible.
 */
#pragma once

#include "util/Currency.h"
#include "util/FormatoBR.h"

#include <QByteArray>
#include <QString>
#include <ostream>

// Lets GoogleTest print Qt texts readably in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QByteArray& b, std::ostream* os) {
    *os << '"' << b.toStdString() << '"';
}

inline void PrintTo(const Currency& valor, std::ostream* os) {
    *os << formatoGeral(valor).toStdString();
}
