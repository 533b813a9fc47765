/*
 * Translates column values between the driver's tagged ValorLido and the types the rest of the
 * system reads and writes, and compares them. The readers switch on the value's tag, and texts go
 * through small parsers that give an empty optional on failure, which the caller turns into an
 * error naming the column. Declared-field conversion is built on those same readers, so a value
 * follows one set of rounding and parsing rules either way. Comparisons stay in whole-number
 * arithmetic while both sides are exact, and otherwise fall back to real numbers or to the written
 * text. The functions share no state and can be called in any order.
 */
#include "platform/db/ConversaoValor.h"

#include "util/Erro.h"
#include "util/FormatoBR.h"
#include "util/Leitura.h"
#include "util/xProcs.h"

#include <QDateTime>
#include <cmath>
#include <optional>
#include <utility>

namespace db {
namespace conversao {

using Tipo = ValorLido::Tipo;
using TipoCampo = CampoDeclarado::Tipo;

namespace {

// Scaling a 64-bit value by a power of ten can exceed 64 bits, so intermediate results use 128.
// The __extension__ mark keeps pedantic builds from complaining about the non-standard type.
__extension__ typedef __int128 Int128;

// Gives 1 for n of zero or less. The largest power that fits is 10^38, so n must not go beyond 38.
Int128 potencia10(int n) {
    Int128 p = 1;
    for (int i = 0; i < n; ++i) {
        p *= 10;
    }
    return p;
}

// value * 10^-escala, rounded half away from zero to a whole number.
std::int64_t arredondaDecimal(std::int64_t valor, int escala) {
    if (escala <= 0) {
        return valor;
    }
    const Int128 divisor = potencia10(escala);
    // Widened before the sign is removed: negating the lowest 64-bit value would overflow in 64
    // bits.
    Int128 magnitude = valor;
    const bool negativo = magnitude < 0;
    if (negativo) {
        magnitude = -magnitude;
    }
    Int128 q = magnitude / divisor;
    // Doubling the remainder finds the half without fractions: -25 with scale 1 gives q = 2 and
    // remainder 5, 5 * 2 >= 10 raises q to 3, and the result is -3.
    if ((magnitude % divisor) * 2 >= divisor) {
        ++q;
    }
    return static_cast<std::int64_t>(negativo ? -q : q);
}

std::int64_t arredondaReal(double valor, const QString& coluna) {
    const double r = std::round(valor);
    // Written as a negated range so that NaN, which fails both comparisons, is refused too. The
    // upper bound is exclusive because 2^63 is a double but not a valid 64-bit integer; casting a
    // value outside the range would be undefined.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) {
        throw EBancoDados(QStringLiteral("Valor do campo %1 fora do intervalo de um inteiro").arg(coluna),
                          EBancoDados::Tipo::Conversao);
    }
    return static_cast<std::int64_t>(r);
}

double realDeDecimal(std::int64_t valor, int escala) {
    return static_cast<double>(static_cast<long double>(valor) /
                               static_cast<long double>(potencia10(escala)));
}

// The exact decimal written the Brazilian way: decimal comma only when there is a fraction, no
// trailing zeros, no thousands separator.
QString textoDecimal(std::int64_t valor, int escala) {
    const bool negativo = valor < 0;
    // The magnitude as unsigned, so that the most negative value is safe.
    const auto magnitude =
        negativo ? std::uint64_t(0) - static_cast<std::uint64_t>(valor) : static_cast<std::uint64_t>(valor);
    QString digitos = QString::number(magnitude);
    if (escala > 0) {
        // Pads until at least one digit is left for the whole part: 5 with scale 2 becomes "005",
        // which splits into "0" and "05" and gives "0,05".
        while (digitos.size() <= escala) {
            digitos.prepend(u'0');
        }
        QString inteiro = digitos.left(digitos.size() - escala);
        QString fracao = digitos.right(escala);
        // Only the fraction loses its zeros: 1250 with scale 2 gives "12,5", and 1200 gives "12"
        // with no comma.
        while (!fracao.isEmpty() && fracao.endsWith(u'0')) {
            fracao.chop(1);
        }
        digitos = fracao.isEmpty() ? inteiro : inteiro + u',' + fracao;
    }
    if (negativo && digitos != QLatin1String("0")) {
        digitos.prepend(u'-');
    }
    return digitos;
}

QString textoDataHora(const DateTime& valor) {
    const double dias = valor.days();
    // Days before the zero date are negative, so the time of day is the magnitude of what
    // truncation leaves.
    const double fracao = std::fabs(dias - std::trunc(dias));
    if (fracao == 0.0) {
        return dataCurtaBR(valor.date());
    }
    return dataHoraBR(valor.toQDateTime());
}

} // namespace

QString textoDe(const ValorLido& v) {
    switch (v.tipo) {
    case Tipo::Nulo:
        return QString();
    case Tipo::Inteiro:
        return QString::number(v.inteiro);
    case Tipo::Decimal:
        return textoDecimal(v.inteiro, v.escala);
    case Tipo::Float:
        return formatoGeral(v.real);
    case Tipo::Texto:
        return v.texto;
    case Tipo::DataHora:
        return textoDataHora(v.dataHora);
    }
    return QString();
}

namespace {

std::optional<std::int64_t> inteiroDeTexto(const QString& texto) {
    bool ok = false;
    // The whole trimmed text must be a base-10 integer within 64 bits; an empty text or "12,5"
    // gives no value.
    const qlonglong n = texto.trimmed().toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(n) : std::nullopt;
}

std::optional<double> realDeTexto(const QString& texto) {
    QString t = texto.trimmed();
    // Accepts either decimal mark but no thousands separator: "12,5" reads as 12.5, while
    // "1.234,56" turns into "1.234.56" and is refused.
    t.replace(u',', u'.');
    bool ok = false;
    const double r = t.toDouble(&ok);
    return ok ? std::optional<double>(r) : std::nullopt;
}

std::optional<DateTime> dataHoraDeTexto(const QString& texto) {
    const QString t = texto.trimmed();
    // Each pattern must match the entire text, so a date without a time falls through to the
    // second loop, which yields midnight.
    for (const char* formato :
         {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss"}) {
        const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(formato));
        if (dt.isValid()) {
            return DateTime::fromQDateTime(dt);
        }
    }
    for (const char* formato : {"dd/MM/yyyy", "yyyy-MM-dd"}) {
        const QDate data = QDate::fromString(t, QString::fromLatin1(formato));
        if (data.isValid()) {
            return DateTime::fromQDate(data);
        }
    }
    return std::nullopt;
}

// Being noreturn lets the text cases of the callers end here without a break or return. The
// three-argument arg() substitutes in one pass, so a "%2" inside the value's own text is left
// alone.
[[noreturn]] void naoConverte(const ValorLido& v, const QString& coluna, const char* tipo) {
    throw EBancoDados(QStringLiteral("'%1' não é um valor %2 válido (campo %3)")
                          .arg(textoDe(v), QLatin1String(tipo), coluna),
                      EBancoDados::Tipo::Conversao);
}

} // namespace

std::int64_t comoInteiro(const ValorLido& v, const QString& coluna) {
    switch (v.tipo) {
    case Tipo::Nulo:
        return 0;
    case Tipo::Inteiro:
        return v.inteiro;
    case Tipo::Decimal:
        return arredondaDecimal(v.inteiro, v.escala);
    case Tipo::Float:
        return arredondaReal(v.real, coluna);
    case Tipo::Texto:
        if (auto n = inteiroDeTexto(v.texto)) {
            return *n;
        }
        naoConverte(v, coluna, "inteiro");
    case Tipo::DataHora:
        // Truncation drops the time of day on both sides of the zero date: 2.75 gives 2 and -1.25
        // gives -1.
        return static_cast<std::int64_t>(std::trunc(v.dataHora.days()));
    }
    return 0;
}

double comoReal(const ValorLido& v, const QString& coluna) {
    switch (v.tipo) {
    case Tipo::Nulo:
        return 0.0;
    case Tipo::Inteiro:
        return static_cast<double>(v.inteiro);
    case Tipo::Decimal:
        return realDeDecimal(v.inteiro, v.escala);
    case Tipo::Float:
        return v.real;
    case Tipo::Texto:
        if (auto r = realDeTexto(v.texto)) {
            return *r;
        }
        naoConverte(v, coluna, "numérico");
    case Tipo::DataHora:
        return v.dataHora.days();
    }
    return 0.0;
}

Currency comoMoeda(const ValorLido& v, const QString& coluna) {
    // Money conversions report failures as EConversao, which doesn't know the column; the handler
    // adds it and raises the kind of error this module promises.
    try {
        switch (v.tipo) {
        case Tipo::Nulo:
            return Currency();
        case Tipo::Inteiro:
            return Currency::fromUnits(v.inteiro);
        case Tipo::Decimal:
            return Currency::fromScaled(v.inteiro, v.escala);
        case Tipo::Float:
            return Currency::fromDouble(v.real);
        case Tipo::Texto: {
            QString t = v.texto.trimmed();
            // The opposite replacement from realDeTexto, since leNumero is given the decimal
            // comma: "12.50" is parsed as "12,50".
            t.replace(u'.', u',');
            if (auto m = leNumero(t)) {
                return *m;
            }
            naoConverte(v, coluna, "monetário");
        }
        case Tipo::DataHora:
            return Currency::fromDouble(v.dataHora.days());
        }
    } catch (const EConversao& e) {
        throw EBancoDados(QStringLiteral("%1 (campo %2)").arg(e.mensagem(), coluna),
                          EBancoDados::Tipo::Conversao);
    }
    return Currency();
}

DateTime comoDataHora(const ValorLido& v, const QString& coluna) {
    switch (v.tipo) {
    case Tipo::Nulo:
        return DateTime();
    case Tipo::DataHora:
        return v.dataHora;
    case Tipo::Texto:
        if (auto dt = dataHoraDeTexto(v.texto)) {
            return *dt;
        }
        naoConverte(v, coluna, "de data e hora");
    default:
        // Whole numbers, decimals and reals arrive here and count days from 30 December 1899, so
        // 1.5 is noon on the 31st.
        return DateTime::fromDays(comoReal(v, coluna));
    }
}

namespace {

ValorLido texto(QString t) {
    ValorLido r;
    r.tipo = Tipo::Texto;
    r.texto = std::move(t);
    return r;
}

ValorLido inteiro(std::int64_t n) {
    ValorLido r;
    r.tipo = Tipo::Inteiro;
    r.inteiro = n;
    return r;
}

} // namespace

// A null stays null whatever the declared type, and a value that already suits the field is
// returned unchanged. Conversion failures carry the field's declared name.
ValorLido comoDeclarado(const ValorLido& v, const CampoDeclarado& campo) {
    if (v.tipo == Tipo::Nulo) {
        return v;
    }
    switch (campo.tipo) {
    case TipoCampo::Inteiro:
    case TipoCampo::InteiroCurto:
        return v.tipo == Tipo::Inteiro ? v : inteiro(comoInteiro(v, campo.nome));
    case TipoCampo::Texto:
    case TipoCampo::TextoFixo:
        // A width of zero or less sets no limit in this test. The length is counted in UTF-16
        // units, not bytes.
        if (v.tipo == Tipo::Texto && (campo.largura <= 0 || v.texto.size() <= campo.largura)) {
            return v;
        }
        return texto(cortaNaLargura(textoDe(v), campo.largura));
    case TipoCampo::Float:
        // Whole numbers and decimals pass through untouched to stay exact, so the result of a
        // Float field may still be tagged Inteiro or Decimal.
        if (v.tipo == Tipo::Texto || v.tipo == Tipo::DataHora) {
            ValorLido r;
            r.tipo = Tipo::Float;
            r.real = comoReal(v, campo.nome);
            return r;
        }
        return v;
    case TipoCampo::Moeda:
        if (v.tipo == Tipo::Inteiro || v.tipo == Tipo::Decimal) {
            return v;
        } else {
            ValorLido r;
            r.tipo = Tipo::Decimal;
            // The raw amount counts ten-thousandths, so the scale must be 4: 12,5 is stored as
            // 125000.
            r.escala = 4;
            r.inteiro = comoMoeda(v, campo.nome).raw();
            return r;
        }
    case TipoCampo::DataHora:
        if (v.tipo == Tipo::DataHora) {
            return v;
        } else {
            ValorLido r;
            r.tipo = Tipo::DataHora;
            r.dataHora = comoDataHora(v, campo.nome);
            return r;
        }
    }
    return v;
}

// An empty Valor matches no branch and leaves the default tag, which is Nulo.
ValorLido deValor(const Valor& valor) {
    ValorLido r;
    if (const auto* n = std::get_if<std::int64_t>(&valor)) {
        r.tipo = Tipo::Inteiro;
        r.inteiro = *n;
    } else if (const auto* t = std::get_if<QString>(&valor)) {
        r.tipo = Tipo::Texto;
        r.texto = *t;
    } else if (const auto* m = std::get_if<Currency>(&valor)) {
        r.tipo = Tipo::Decimal;
        r.inteiro = m->raw();
        r.escala = 4;
    } else if (const auto* real = std::get_if<double>(&valor)) {
        r.tipo = Tipo::Float;
        r.real = *real;
    } else if (const auto* dh = std::get_if<DateTime>(&valor)) {
        r.tipo = Tipo::DataHora;
        r.dataHora = *dh;
    }
    return r;
}

Valor paraValor(const ValorLido& v) {
    switch (v.tipo) {
    case Tipo::Nulo:
        return std::monostate();
    case Tipo::Inteiro:
        return v.inteiro;
    case Tipo::Decimal:
        // More than four places would be rounded away as money, so 1,23456 goes on to the
        // real-number return below, as does an amount that money cannot hold.
        if (v.escala <= 4) {
            try {
                return Currency::fromScaled(v.inteiro, v.escala);
            } catch (const EConversao&) {
                // beyond the range of money: the nearest real number stands in
            }
        }
        return realDeDecimal(v.inteiro, v.escala);
    case Tipo::Float:
        return v.real;
    case Tipo::Texto:
        return v.texto;
    case Tipo::DataHora:
        return v.dataHora;
    }
    return std::monostate();
}

namespace {

// Exact comparison of two scaled whole numbers.
bool decimaisIguais(std::int64_t a, int escalaA, std::int64_t b, int escalaB) {
    // Both sides are brought to the larger scale, so 15 with scale 1 and 150 with scale 2 compare
    // as 150 and 150. Only the side with the smaller scale grows, and a scale difference of up to
    // 19 cannot overflow 128 bits.
    const int escala = std::max(escalaA, escalaB);
    return Int128(a) * potencia10(escala - escalaA) == Int128(b) * potencia10(escala - escalaB);
}

bool numerico(const ValorLido& v) {
    return v.tipo == Tipo::Inteiro || v.tipo == Tipo::Decimal || v.tipo == Tipo::Float;
}

} // namespace

bool iguais(const ValorLido& linha, const ValorLido& procurado) {
    // Here two nulls are equal, unlike in igualAoFiltro, where a null row value is rejected
    // outright.
    if (linha.tipo == Tipo::Nulo || procurado.tipo == Tipo::Nulo) {
        return linha.tipo == procurado.tipo;
    }
    if (numerico(linha) && numerico(procurado)) {
        // One real number makes the comparison a plain double equality with no tolerance; whole
        // numbers beyond 2^53 may then match a neighbour.
        if (linha.tipo == Tipo::Float || procurado.tipo == Tipo::Float) {
            return comoReal(linha, QString()) == comoReal(procurado, QString());
        }
        const int ea = linha.tipo == Tipo::Decimal ? linha.escala : 0;
        const int eb = procurado.tipo == Tipo::Decimal ? procurado.escala : 0;
        return decimaisIguais(linha.inteiro, ea, procurado.inteiro, eb);
    }
    if (linha.tipo == Tipo::DataHora && procurado.tipo == Tipo::DataHora) {
        return linha.dataHora == procurado.dataHora;
    }
    // The written form decides: the decimal 12,5 equals the text "12,5" but not "12.5".
    return textoDe(linha) == textoDe(procurado);
}

bool igualAoFiltro(const ValorLido& v, const std::variant<std::int64_t, QString>& valor) {
    if (v.tipo == Tipo::Nulo) {
        return false;
    }
    if (const auto* n = std::get_if<std::int64_t>(&valor)) {
        if (v.tipo == Tipo::Inteiro || v.tipo == Tipo::Decimal) {
            return decimaisIguais(v.inteiro, v.tipo == Tipo::Decimal ? v.escala : 0, *n, 0);
        }
        if (v.tipo == Tipo::Float) {
            return v.real == static_cast<double>(*n);
        }
        // Surrounding blanks are ignored but the digits must match as written: " 7 " passes a
        // filter of 7, "007" does not. The quoted-text comparison below does not trim.
        return textoDe(v).trimmed() == QString::number(*n);
    }
    return textoDe(v) == std::get<QString>(valor);
}

} // namespace conversao
} // namespace db
