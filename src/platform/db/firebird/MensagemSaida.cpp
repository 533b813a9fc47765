/*
 * Lays out the buffer a statement's rows arrive in and turns each fetched row into values.
 * `montaSaida` runs once per statement: it copies each column's type, size and offsets out of the
 * metadata, so that `leLinha` can decode rows without asking the engine again. `leLinha` then
 * reads whatever row the buffer holds at that moment. Blob columns are the exception: the row
 * carries only an id, and the content is fetched through the attachment and transaction passed in,
 * which must still be active.
 */
#include "platform/db/firebird/MensagemSaida.h"

#include "platform/db/firebird/Estado.h"
#include "platform/db/firebird/FalhasMotor.h"
#include "platform/db/firebird/Valores.h"

#include <QByteArray>
#include <algorithm>

namespace db::firebird {

namespace {

// The column types a row can be read in (see leLinha). Any other (an array column) makes the
// statement fail as it is opened, whatever its rows hold.
bool tipoSuportado(unsigned tipo) {
    switch (tipo) {
    case SQL_TEXT:
    case SQL_VARYING:
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_BOOLEAN:
    case SQL_BLOB:
        return true;
    default:
        return false;
    }
}

QString colunaNaoSuportada(unsigned tipo, const QString& coluna) {
    return QStringLiteral("Tipo de coluna não suportado (%1) na coluna %2").arg(tipo).arg(coluna);
}

QString leBlob(Cliente& cliente, fb::IAttachment* att, fb::ITransaction* tra, ISC_QUAD id, bool texto) {
    Estado st(cliente);
    return protegido(cliente, TipoFalha::Comando, [&] {
        fb::IBlob* blob = att->openBlob(st.ptr(), tra, &id, 0, nullptr);
        QByteArray bytes;
        try {
            char pedaco[16384];
            for (;;) {
                unsigned lidos = 0;
                // A call brings at most 16384 bytes, so a longer segment takes several: 40000
                // bytes come as 16384, 16384 and 7232. Only the no-data result ends the loop.
                const int r = blob->getSegment(st.ptr(), sizeof pedaco, pedaco, &lidos);
                if (r == fb::IStatus::RESULT_NO_DATA) {
                    break;
                }
                bytes.append(pedaco, static_cast<qsizetype>(lidos));
            }
            blob->close(st.ptr()); // releases on success
        } catch (...) {
            // A failed read or close leaves the blob object held, so it is freed here before the
            // error goes on; after a successful close this would free it twice.
            blob->release();
            throw;
        }
        // Decoded only once all the pieces are joined, because a UTF-8 character may be split
        // between two of them.
        return texto ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
    });
}

} // namespace

MensagemSaida montaSaida(Cliente& cliente, fb::IStatement* stmt) {
    Estado st(cliente);
    MensagemSaida m;
    protegido(cliente, TipoFalha::Comando, [&] {
        m.meta.reset(stmt->getOutputMetadata(st.ptr()));
        const unsigned n = m.meta->getCount(st.ptr());
        for (unsigned i = 0; i < n; ++i) {
            Coluna c;
            // Clears the nullable bit, so that `tipoSuportado` and the switch in `leLinha` see the
            // plain type code.
            c.tipo = m.meta->getType(st.ptr(), i) & ~1u;
            c.subtipo = m.meta->getSubType(st.ptr(), i);
            c.escala = m.meta->getScale(st.ptr(), i);
            c.tamanho = m.meta->getLength(st.ptr(), i);
            c.charset = m.meta->getCharSet(st.ptr(), i);
            c.deslocamento = m.meta->getOffset(st.ptr(), i);
            c.deslocamentoNulo = m.meta->getNullOffset(st.ptr(), i);
            m.colunas.push_back(c);
            // The alias wins, with the field name as fallback; names are stored in upper case,
            // whatever the SQL wrote.
            QString nome = QString::fromUtf8(m.meta->getAlias(st.ptr(), i));
            if (nome.isEmpty()) {
                nome = QString::fromUtf8(m.meta->getField(st.ptr(), i));
            }
            m.nomes.append(nome.toUpper());
            // Checked after the name is appended, because the error message takes it from the end
            // of the list.
            if (!tipoSuportado(c.tipo)) {
                throw EBancoDados(colunaNaoSuportada(c.tipo, m.nomes.last()), TipoFalha::Conversao);
            }
        }
        // A statement without output columns gets an empty buffer.
        m.dados.assign(m.meta->getMessageLength(st.ptr()), 0);
    });
    return m;
}

void leLinha(Cliente& cliente, fb::IAttachment* att, fb::ITransaction* tra, const MensagemSaida& m,
             Linha& linha) {
    // Resets what the previous row left in `linha`; a null column is skipped below and keeps this
    // default value.
    linha.assign(m.colunas.size(), ValorLido{});
    const unsigned char* base = m.dados.data();
    for (size_t i = 0; i < m.colunas.size(); ++i) {
        const Coluna& c = m.colunas[i];
        ValorLido& v = linha[i];
        if (le<ISC_SHORT>(base + c.deslocamentoNulo) != 0) {
            continue;
        }
        const unsigned char* p = base + c.deslocamento;
        // Numbers arrive as an integer and a scale. With scale -2, 1234 is stored unchanged with
        // `escala` 2, meaning 12.34, so no precision is lost to floating point. A positive scale
        // is multiplied out: 5 with scale 2 becomes 500.
        auto numero = [&](std::int64_t bruto) {
            v.inteiro = bruto;
            if (c.escala < 0) {
                v.tipo = ValorLido::Tipo::Decimal;
                v.escala = -c.escala;
            } else {
                v.tipo = ValorLido::Tipo::Inteiro;
                for (int k = 0; k < c.escala; ++k) {
                    v.inteiro *= 10;
                }
            }
        };
        switch (c.tipo) {
        case SQL_TEXT:
            // Fixed-width columns come padded with blanks; the padding is not part of the value.
            v.tipo = ValorLido::Tipo::Texto;
            v.texto = semBrancosFinais(textoColuna(reinterpret_cast<const char*>(p), c.tamanho, c.charset));
            break;
        case SQL_VARYING:
            v.tipo = ValorLido::Tipo::Texto;
            v.texto = textoColuna(reinterpret_cast<const char*>(p + sizeof(ISC_USHORT)),
                                  std::min<unsigned>(le<ISC_USHORT>(p), c.tamanho), c.charset);
            break;
        case SQL_SHORT:
            numero(le<ISC_SHORT>(p));
            break;
        case SQL_LONG:
            numero(le<ISC_LONG>(p));
            break;
        case SQL_INT64:
            numero(le<ISC_INT64>(p));
            break;
        case SQL_FLOAT:
            v.tipo = ValorLido::Tipo::Float;
            v.real = static_cast<double>(le<float>(p));
            break;
        case SQL_DOUBLE:
            v.tipo = ValorLido::Tipo::Float;
            v.real = le<double>(p);
            break;
        case SQL_TIMESTAMP: {
            const auto ts = le<ISC_TIMESTAMP>(p);
            v.tipo = ValorLido::Tipo::DataHora;
            v.dataHora = deTimestamp(ts.timestamp_date, ts.timestamp_time);
            break;
        }
        case SQL_TYPE_DATE:
            v.tipo = ValorLido::Tipo::DataHora;
            v.dataHora = deTimestamp(le<ISC_DATE>(p), 0);
            break;
        case SQL_TYPE_TIME:
            v.tipo = ValorLido::Tipo::DataHora;
            v.dataHora =
                DateTime::fromDays(static_cast<double>(le<ISC_TIME>(p)) / static_cast<double>(FracoesPorDia));
            break;
        case SQL_BOOLEAN:
            v.tipo = ValorLido::Tipo::Inteiro;
            v.inteiro = *p != 0 ? 1 : 0;
            break;
        case SQL_BLOB:
            v.tipo = ValorLido::Tipo::Texto;
            // Subtype 1 is a text blob, decoded as UTF-8; any other is read as Latin-1, one
            // character per byte.
            v.texto = leBlob(cliente, att, tra, le<ISC_QUAD>(p), c.subtipo == 1);
            break;
        default:
            // A message built by `montaSaida` does not get here, as it accepts just the types
            // handled above; a type added to one list must be added to the other.
            throw EBancoDados(colunaNaoSuportada(c.tipo, m.nomes.value(static_cast<qsizetype>(i))),
                              TipoFalha::Conversao);
        }
    }
}

} // namespace db::firebird
