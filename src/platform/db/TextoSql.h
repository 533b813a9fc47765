#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <variant>

namespace db {

// Scanning of statement texts for named parameters ":NAME" and raw-text macros "&NAME". Quoted
// literals ('...' and "...") and comments (-- to the end of the line, /* ... */) are copied
// unchanged and never scanned; ":=" and "::" are not parameters. A name is a letter or '_'
// followed by letters, digits, '_' and '$'. Names are compared without regard to case and are
// reported in upper case.
namespace textosql {

// Macro names in order of first appearance.
QStringList nomesMacros(const QString& texto);

// The text with each macro replaced by its value (upper-case name -> raw text); a macro without a
// value leaves nothing.
QString substituiMacros(const QString& texto, const QHash<QString, QString>& valores);

struct Parametros {
    QString textoPosicional; // every parameter replaced by '?'
    QStringList ocorrencias; // the name of each '?', in order (a name may repeat)
    QStringList nomes;       // distinct names in order of first appearance
};
Parametros analisaParametros(const QString& texto);

// The local filter "COLUMN = value": value is a whole number or a quoted text ('' inside quotes
// stands for one quote). Anything else raises EBancoDados.
struct Filtro {
    QString coluna; // upper case
    std::variant<std::int64_t, QString> valor;
};
Filtro analisaFiltro(const QString& expressao);

} // namespace textosql
} // namespace db
