/*
 * Turns the bytes of a request file into record fields: the file is split into decoded lines, each
 * line is classified by its fixed columns, and a consultation line is cut into the record. The
 * functions keep no state between calls, and strCopy takes a 1-based column and a length.
 */
#include "exchange/LeituraPedido.h"

#include "util/Cp1252.h"
#include "util/Leitura.h"
#include "util/xProcs.h"

TipoLinhaPedido classificaLinha(const QString& linha) {
    if (strCopy(linha, 1, 1) != u"Z" || strCopy(linha, 8, 2) != u"01") {
        return TipoLinhaPedido::Ignorada;
    }
    const QString codigo = strCopy(linha, 10, 2);
    if (codigo == u"01" || codigo == u"02" || codigo == u"03") {
        return TipoLinhaPedido::Consulta;
    }
    if (codigo == u"05") {
        return TipoLinhaPedido::Senha;
    }
    return TipoLinhaPedido::Ignorada;
}

QStringList LinhasDoPedido(const QByteArray& conteudo) {
    QStringList linhas;
    qsizetype inicio = 0;
    const qsizetype tamanho = conteudo.size();
    for (qsizetype i = 0; i < tamanho; ++i) {
        const char c = conteudo[i];
        if (c != '\r' && c != '\n') {
            continue;
        }
        linhas.append(deCp1252(conteudo.mid(inicio, i - inicio)));
        // Skips the LF of a CR LF pair, which would otherwise add an empty line; two separate line
        // ends in a row still give one.
        if (c == '\r' && i + 1 < tamanho && conteudo[i + 1] == '\n') {
            ++i;
        }
        inicio = i + 1;
    }
    if (inicio < tamanho) {
        linhas.append(deCp1252(conteudo.mid(inicio)));
    }
    return linhas;
}

QString normalizaIdentificador(const QString& bruto) {
    // The width follows the value, so leading zeros do not count: 000123456789012 has 12
    // significant digits and becomes 00123456789012.
    const std::int64_t n = inteiroOuZero64(bruto);
    const int largura = QString::number(n).size() > 11 ? 14 : 11;
    // strRight gives the whole text when it is not longer than the width.
    const std::int64_t ultimos = inteiroOuZero64(strRight(bruto, largura));
    return strPadZeroL(QString::number(ultimos), largura);
}

void leLinhaConsulta(DadosConsultaCliente& dados) {
    const QString& linha = dados.linha;
    dados.seq = strCopy(linha, 2, 6);
    dados.CNPJCPFCli = normalizaIdentificador(strCopy(linha, 13, 19));
    dados.Finalizadora = strCopy(linha, 45, 3);
    dados.CLoja = inteiroOuZero32(strCopy(linha, 32, 4));
    dados.NumPDV = inteiroOuZero32(strCopy(linha, 36, 3));
    dados.venda = numeroOuZeroCentavos(strCopy(linha, 60, 12));
    dados.OpCx = strCopy(linha, 128, 9);
    dados.FiscCx = strCopy(linha, 137, 16);
}
