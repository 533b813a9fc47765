/*
 * Builds the message that carries a statement's parameters, in two passes over them. The first
 * replaces the described type of each non-null parameter with the type of its value and yields the
 * final metadata; the second writes null flags and values into a zeroed buffer at the offsets of
 * that metadata. The order matters, because offsets and total length are known only once each type
 * and length is set. Engine errors are handled by `protegido`, which wraps the whole build.
 */
#include "platform/db/firebird/MensagemEntrada.h"

#include "platform/db/firebird/Estado.h"
#include "platform/db/firebird/FalhasMotor.h"
#include "platform/db/firebird/Valores.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <variant>

namespace db::firebird {

MensagemEntrada montaEntrada(Cliente& cliente, fb::IStatement* stmt, const std::vector<Valor>& parametros) {
    Estado st(cliente);
    MensagemEntrada m;
    // Text is encoded in the first pass, which needs its byte length, and kept here for the second
    // pass to copy.
    std::vector<QByteArray> textos(parametros.size());
    protegido(cliente, TipoFalha::Comando, [&] {
        Ref<fb::IMessageMetadata> descrito(stmt->getInputMetadata(st.ptr()));
        const unsigned n = descrito->getCount(st.ptr());
        if (n != parametros.size()) {
            throw EBancoDados(QStringLiteral("O comando espera %1 parâmetro(s), mas %2 foram informados")
                                  .arg(n)
                                  .arg(parametros.size()),
                              TipoFalha::Comando);
        }
        // Without parameters the described metadata is used as it is and `dados` stays empty,
        // which `executa` passes on as null.
        if (n == 0) {
            m.meta = std::move(descrito);
            return;
        }
        Ref<fb::IMetadataBuilder> b(descrito->getBuilder(st.ptr()));
        for (unsigned i = 0; i < n; ++i) {
            const Valor& v = parametros[i];
            // The lowest bit of a Firebird type code only says that the column is nullable; it is
            // cleared so the code can be compared with the constants.
            const unsigned tipoDescrito = descrito->getType(st.ptr(), i) & ~1u;
            const bool textoDescrito = tipoDescrito == SQL_TEXT || tipoDescrito == SQL_VARYING;
            if (std::holds_alternative<std::monostate>(v)) {
                continue; // null: the described type stays
            }
            // The builder starts from the described metadata, so its scale has to be cleared:
            // against a NUMERIC(9,2) column, a leftover scale of -2 would make the whole number 5
            // mean 0.05.
            b->setScale(st.ptr(), i, 0);
            if (std::holds_alternative<std::int64_t>(v)) {
                b->setType(st.ptr(), i, SQL_INT64);
                b->setLength(st.ptr(), i, sizeof(ISC_INT64));
            } else if (const auto* texto = std::get_if<QString>(&v)) {
                textos[i] = utf8Limitado(*texto);
                // The character set is asked for only when the described type is text. An OCTETS
                // target keeps its own set, so the bytes go in without conversion.
                const unsigned charset = textoDescrito && descrito->getCharSet(st.ptr(), i) == CharsetOctets
                                             ? CharsetOctets
                                             : CharsetUtf8;
                b->setType(st.ptr(), i, SQL_VARYING);
                b->setSubType(st.ptr(), i, 0);
                b->setCharSet(st.ptr(), i, charset);
                // An empty text still declares one byte of room; its real length, 0, goes in the
                // prefix written later.
                b->setLength(st.ptr(), i, static_cast<unsigned>(std::max<qsizetype>(textos[i].size(), 1)));
            } else if (std::holds_alternative<Currency>(v)) {
                b->setType(st.ptr(), i, SQL_INT64);
                b->setLength(st.ptr(), i, sizeof(ISC_INT64));
                // The raw amount counts ten-thousandths: 125000 with scale -4 is 12.5.
                b->setScale(st.ptr(), i, -4);
            } else if (std::holds_alternative<double>(v)) {
                b->setType(st.ptr(), i, SQL_DOUBLE);
                b->setLength(st.ptr(), i, sizeof(double));
            } else {
                b->setType(st.ptr(), i, SQL_TIMESTAMP);
                b->setLength(st.ptr(), i, sizeof(ISC_TIMESTAMP));
            }
        }
        m.meta.reset(b->getMetadata(st.ptr()));
        m.dados.assign(m.meta->getMessageLength(st.ptr()), 0);
        unsigned char* base = m.dados.data();
        for (unsigned i = 0; i < n; ++i) {
            const Valor& v = parametros[i];
            unsigned char* campo = base + m.meta->getOffset(st.ptr(), i);
            const bool nulo = std::holds_alternative<std::monostate>(v);
            // The flag is written for each parameter, -1 for null and 0 otherwise; the value bytes
            // of a null stay zero.
            escreve<ISC_SHORT>(base + m.meta->getNullOffset(st.ptr(), i), nulo ? -1 : 0);
            if (nulo) {
                continue;
            }
            if (const auto* inteiro = std::get_if<std::int64_t>(&v)) {
                escreve<ISC_INT64>(campo, *inteiro);
            } else if (std::holds_alternative<QString>(v)) {
                const QByteArray& bytes = textos[i];
                // A VARCHAR is a two-byte length followed by the bytes, so "abc" is written as 3
                // and then three bytes. The length fits because `utf8Limitado` refused anything
                // above 32765.
                escreve<ISC_USHORT>(campo, static_cast<ISC_USHORT>(bytes.size()));
                std::memcpy(campo + sizeof(ISC_USHORT), bytes.constData(), static_cast<size_t>(bytes.size()));
            } else if (const auto* moeda = std::get_if<Currency>(&v)) {
                escreve<ISC_INT64>(campo, moeda->raw());
            } else if (const auto* real = std::get_if<double>(&v)) {
                escreve<double>(campo, *real);
            } else if (const auto* dataHora = std::get_if<DateTime>(&v)) {
                ISC_TIMESTAMP ts;
                paraTimestamp(*dataHora, ts);
                escreve<ISC_TIMESTAMP>(campo, ts);
            }
        }
    });
    return m;
}

} // namespace db::firebird
