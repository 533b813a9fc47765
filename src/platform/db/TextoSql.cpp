/*
 * Scans SQL text for &macros and :parameters, and parses a simple filter expression. One scanner,
 * percorre, splits the text into plain stretches and marks, and the three functions built on it
 * differ only in what they do with each. Names are compared in upper case throughout.
 * substituiMacros leaves parameters as written, so its result can go on to analisaParametros; in
 * the other order the macros would still be in the positional text.
 */
#include "platform/db/TextoSql.h"

#include "util/Erro.h"

#include <functional>

namespace db::textosql {

namespace {

// Only ASCII letters count, so an accented letter ends a name.
bool inicioNome(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

bool parteNome(QChar c) {
    return inicioNome(c) || (c >= u'0' && c <= u'9') || c == u'$';
}

// Walks the text and calls `marca` for every ':' or '&' that stands outside literals and comments
// and is followed by a name. `copia` receives the text between marks (literals and comments
// included); `marca` receives the mark character and the name as written.
void percorre(const QString& texto, const std::function<void(QStringView)>& copia,
              const std::function<void(QChar, const QString&)>& marca) {
    const qsizetype n = texto.size();
    qsizetype inicioTrecho = 0;
    qsizetype i = 0;
    // Hands over the text from the end of the last mark up to fim; the check avoids empty
    // stretches, for example between two adjacent marks.
    auto fechaTrecho = [&](qsizetype fim) {
        if (fim > inicioTrecho) {
            copia(QStringView(texto).mid(inicioTrecho, fim - inicioTrecho));
        }
    };
    while (i < n) {
        const QChar c = texto.at(i);
        if (c == u'\'' || c == u'"') {
            // A quote inside is written twice, which this loop reads as closing and reopening.
            qsizetype j = i + 1;
            while (j < n && texto.at(j) != c) {
                ++j;
            }
            // An unclosed literal runs to the end of the text, so nothing after its quote is taken
            // for a mark.
            i = j < n ? j + 1 : n;
        } else if (c == u'-' && i + 1 < n && texto.at(i + 1) == u'-') {
            qsizetype j = i + 2;
            while (j < n && texto.at(j) != u'\n') {
                ++j;
            }
            i = j;
        } else if (c == u'/' && i + 1 < n && texto.at(i + 1) == u'*') {
            const qsizetype fim = texto.indexOf(QStringLiteral("*/"), i + 2);
            i = fim < 0 ? n : fim + 2;
        } else if ((c == u':' || c == u'&') && i + 1 < n && inicioNome(texto.at(i + 1)) &&
                   !(i > 0 && texto.at(i - 1) == u':')) {
            qsizetype j = i + 1;
            // A dot is not part of a name, so &ESQ.TAB is the macro ESQ followed by the plain text
            // .TAB.
            while (j < n && parteNome(texto.at(j))) {
                ++j;
            }
            fechaTrecho(i);
            marca(c, texto.mid(i + 1, j - i - 1));
            i = j;
            inicioTrecho = j;
        } else {
            ++i;
        }
    }
    fechaTrecho(n);
}

} // namespace

QStringList nomesMacros(const QString& texto) {
    QStringList nomes;
    percorre(
        texto, [](QStringView) {},
        [&](QChar tipo, const QString& nome) {
            const QString chave = nome.toUpper();
            // A macro used twice is listed once, in the order of first use.
            if (tipo == u'&' && !nomes.contains(chave)) {
                nomes.append(chave);
            }
        });
    return nomes;
}

QString substituiMacros(const QString& texto, const QHash<QString, QString>& valores) {
    QString saida;
    saida.reserve(texto.size());
    percorre(
        texto, [&](QStringView trecho) { saida.append(trecho); },
        [&](QChar tipo, const QString& nome) {
            if (tipo == u'&') {
                // A macro without an entry in valores is replaced by nothing. The inserted value
                // is not scanned in this pass, so a mark inside it stays as it is.
                saida.append(valores.value(nome.toUpper()));
            } else {
                saida.append(tipo);
                saida.append(nome);
            }
        });
    return saida;
}

Parametros analisaParametros(const QString& texto) {
    Parametros p;
    p.textoPosicional.reserve(texto.size());
    percorre(
        texto, [&](QStringView trecho) { p.textoPosicional.append(trecho); },
        [&](QChar tipo, const QString& nome) {
            if (tipo == u':') {
                const QString chave = nome.toUpper();
                p.textoPosicional.append(u'?');
                // Each question mark has its entry here, in order, while nomes holds each name
                // once: A = :x OR B = :X gives two question marks, occurrences X, X and the single
                // name X.
                p.ocorrencias.append(chave);
                if (!p.nomes.contains(chave)) {
                    p.nomes.append(chave);
                }
            } else {
                // A macro left in the text at this point is passed on as written.
                p.textoPosicional.append(tipo);
                p.textoPosicional.append(nome);
            }
        });
    return p;
}

Filtro analisaFiltro(const QString& expressao) {
    const auto falha = [&]() {
        return EBancoDados(
            QStringLiteral("Filtro não suportado: \"%1\" (use COLUNA = número ou COLUNA = 'texto')")
                .arg(expressao));
    };
    // Trimming first lets the checks below demand that the value reach the very end of the text.
    const QString t = expressao.trimmed();
    const qsizetype n = t.size();
    qsizetype i = 0;
    if (i >= n || !inicioNome(t.at(i))) {
        throw falha();
    }
    while (i < n && parteNome(t.at(i))) {
        ++i;
    }
    Filtro f;
    f.coluna = t.left(i).toUpper();
    while (i < n && t.at(i).isSpace()) {
        ++i;
    }
    if (i >= n || t.at(i) != u'=') {
        throw falha();
    }
    ++i;
    while (i < n && t.at(i).isSpace()) {
        ++i;
    }
    const QString resto = t.mid(i);
    if (resto.startsWith(u'\'')) {
        QString valor;
        qsizetype j = 1;
        bool fechado = false;
        while (j < resto.size()) {
            if (resto.at(j) == u'\'') {
                // A doubled quote stands for one quote in the value: 'D''A' is read as D'A.
                if (j + 1 < resto.size() && resto.at(j + 1) == u'\'') {
                    valor.append(u'\'');
                    j += 2;
                    continue;
                }
                fechado = true;
                ++j;
                break;
            }
            valor.append(resto.at(j));
            ++j;
        }
        // Text after the closing quote, such as a second condition, is refused rather than
        // ignored.
        if (!fechado || j != resto.size()) {
            throw falha();
        }
        f.valor = valor;
        return f;
    }
    qsizetype j = 0;
    if (j < resto.size() && (resto.at(j) == u'-' || resto.at(j) == u'+')) {
        ++j;
    }
    const qsizetype inicioDigitos = j;
    while (j < resto.size() && resto.at(j) >= u'0' && resto.at(j) <= u'9') {
        ++j;
    }
    bool ok = false;
    const qlonglong numero = resto.toLongLong(&ok);
    // The scan requires at least one digit and nothing after the digits, so 1.5 and a lone sign
    // fail; ok catches a number too large for 64 bits, such as 9223372036854775808.
    if (j == inicioDigitos || j != resto.size() || !ok) {
        throw falha();
    }
    // The stored type follows the way the value was written: 5 gives an integer, '5' a text.
    f.valor = static_cast<std::int64_t>(numero);
    return f;
}

} // namespace db::textosql
