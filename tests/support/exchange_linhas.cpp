/*
 * Builds fixed-width lines by laying each field over a blank line, then turns the lines into
 * request bytes. comTexto() does the placing and neither cuts nor pads the field, so a value
 * longer than its columns runs into the next ones, where a later call may overwrite it.
 */
#include "support/exchange_linhas.h"

#include "util/Cp1252.h"

QString comTexto(QString linha, int coluna, const QString& texto) {
    // Columns count from 1: "01" at column 8 ends at 9, so a 5-character line is first padded to
    // 9, then replaced from index 7.
    const qsizetype fim = coluna - 1 + texto.size();
    if (linha.size() < fim) {
        linha = linha.leftJustified(fim, QLatin1Char(' '));
    }
    linha.replace(coluna - 1, texto.size(), texto);
    return linha;
}

QString linhaConsulta(const CamposConsulta& c) {
    QString linha(152, QLatin1Char(' '));
    linha = comTexto(linha, 1, QStringLiteral("Z"));
    linha = comTexto(linha, 2, c.seq);
    linha = comTexto(linha, 8, QStringLiteral("01"));
    linha = comTexto(linha, 10, c.codigo);
    linha = comTexto(linha, 13, c.identificador);
    linha = comTexto(linha, 32, c.loja);
    linha = comTexto(linha, 36, c.pdv);
    linha = comTexto(linha, 45, c.finalizadora);
    linha = comTexto(linha, 60, c.venda);
    linha = comTexto(linha, 128, c.operador);
    linha = comTexto(linha, 137, c.fiscal);
    return linha;
}

QString linhaSenha(const QString& seq, const QString& identificador, const QString& loja,
                   const QString& senha) {
    QString linha(50, QLatin1Char(' '));
    linha = comTexto(linha, 1, QStringLiteral("Z"));
    linha = comTexto(linha, 2, seq);
    linha = comTexto(linha, 8, QStringLiteral("0105"));
    linha = comTexto(linha, 14, identificador);
    // Must come after the identifier: 19 characters from column 14 end at 32, and the store's
    // first character replaces the last of them.
    linha = comTexto(linha, 32, loja);
    linha = comTexto(linha, 39, senha);
    return linha;
}

QByteArray arquivoPedido(const QStringList& linhas) {
    QByteArray bytes;
    for (const QString& linha : linhas) {
        bytes += paraCp1252(linha);
        bytes += "\r\n";
    }
    return bytes;
}
