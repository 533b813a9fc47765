/*
 * Converts text and date-times between the program's values and the forms the server's messages
 * use.
 */
#include "platform/db/firebird/Valores.h"

#include "platform/db/firebird/FalhasMotor.h"

#include <cmath>

namespace db::firebird {

QByteArray utf8Limitado(const QString& texto) {
    QByteArray bytes = texto.toUtf8();
    // The limit counts encoded bytes, not characters: 20000 two-byte letters make 40000 bytes and
    // are refused.
    if (bytes.size() > 32765) {
        throw EBancoDados(QStringLiteral("Texto de parâmetro longo demais (%1 bytes)").arg(bytes.size()),
                          TipoFalha::Conversao);
    }
    return bytes;
}

void paraTimestamp(const DateTime& valor, ISC_TIMESTAMP& ts) {
    const double dias = valor.days();
    double inteiro = std::trunc(dias);
    // The time of day is positive even before day 0: -1.25 gives day -1 and 216000000 units, which
    // is 06:00 on 29 December 1899.
    std::int64_t fracoes = std::llround(std::fabs(dias - inteiro) * static_cast<double>(FracoesPorDia));
    // Rounding can reach a full day, which is not a valid time; it becomes midnight of the next
    // day.
    if (fracoes >= FracoesPorDia) {
        fracoes -= FracoesPorDia;
        inteiro += 1.0;
    }
    ts.timestamp_date = static_cast<ISC_DATE>(static_cast<std::int64_t>(inteiro) + DiasAte1899);
    ts.timestamp_time = static_cast<ISC_TIME>(fracoes);
}

DateTime deTimestamp(ISC_DATE data, ISC_TIME hora) {
    const double dia = static_cast<double>(static_cast<std::int64_t>(data) - DiasAte1899);
    const double fracao = static_cast<double>(hora) / static_cast<double>(FracoesPorDia);
    // Before 30 December 1899 the day counts down while the time of day still counts up.
    return DateTime::fromDays(dia >= 0 ? dia + fracao : dia - fracao);
}

QString textoColuna(const char* dados, unsigned tamanho, unsigned charset) {
    if (charset == CharsetOctets) {
        // Latin-1 maps each byte to one character, so arbitrary octets survive the conversion.
        return QString::fromLatin1(dados, static_cast<qsizetype>(tamanho));
    }
    return QString::fromUtf8(dados, static_cast<qsizetype>(tamanho));
}

QString semBrancosFinais(QString texto) {
    qsizetype fim = texto.size();
    // Only blanks are removed, not tabs or line breaks; a text of blanks alone becomes empty.
    while (fim > 0 && texto.at(fim - 1) == u' ') {
        --fim;
    }
    texto.truncate(fim);
    return texto;
}

} // namespace db::firebird
