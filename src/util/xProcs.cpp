/*
 * Cuts, trims and pads text for fixed-width columns. Slices by position go through one clipping
 * function, and fills through two padding functions that return a text already wide enough
 * unchanged, so callers need no range checks of their own. Two ways of trimming live side by side:
 * one removes a single given character, the other everything up to code 32.
 */
#include "util/xProcs.h"

#include <algorithm>

QString strCopy(const QString& texto, int pos, int count) {
    const qsizetype tamanho = texto.size();
    const qsizetype inicio = pos < 1 ? 1 : pos;
    if (inicio > tamanho || count <= 0) {
        return QString();
    }
    // Clips to what is left from `inicio`: position 4 of a 5-character text leaves 5 - 4 + 1 = 2
    // characters, whatever larger count was asked for.
    const qsizetype quantos = std::min<qsizetype>(count, tamanho - inicio + 1);
    return texto.mid(inicio - 1, quantos);
}

QString strTrimChL(const QString& texto, QChar c) {
    qsizetype i = 0;
    while (i < texto.size() && texto.at(i) == c) {
        ++i;
    }
    return texto.mid(i);
}

QString strTrimChR(const QString& texto, QChar c) {
    qsizetype n = texto.size();
    while (n > 0 && texto.at(n - 1) == c) {
        --n;
    }
    return texto.left(n);
}

QString strTrim(const QString& texto) {
    return strTrimChR(strTrimChL(texto, QLatin1Char(' ')), QLatin1Char(' '));
}

QString strLeft(const QString& texto, int count) {
    return strCopy(texto, 1, count);
}

QString strRight(const QString& texto, int count) {
    const qsizetype tamanho = texto.size();
    if (count < tamanho) {
        // A count of zero or below starts beyond the end, which gives empty text.
        return strCopy(texto, static_cast<int>(tamanho - count + 1), count);
    }
    return texto;
}

QString strMake(QChar c, int count) {
    return strPadChL(QString(), c, count);
}

QString strPadChL(const QString& texto, QChar c, int largura) {
    if (texto.size() >= largura) {
        return texto;
    }
    return QString(largura - texto.size(), c) + texto;
}

QString strPadChR(const QString& texto, QChar c, int largura) {
    if (texto.size() >= largura) {
        return texto;
    }
    return texto + QString(largura - texto.size(), c);
}

QString strPadR(const QString& texto, int largura) {
    return strPadChR(texto, QLatin1Char(' '), largura);
}

QString strPadZeroL(const QString& texto, int largura) {
    // Trimming comes first so that the zeros replace the spaces: " 7 " to width 3 gives "007".
    return strPadChL(strTrim(texto), QLatin1Char('0'), largura);
}

QString DelChars(const QString& texto, QChar c) {
    QString resultado = texto;
    // Goes backwards because a removal shifts only the characters after `i`, which were already
    // looked at.
    for (qsizetype i = resultado.size() - 1; i >= 0; --i) {
        if (resultado.at(i) == c) {
            resultado.remove(i, 1);
        }
    }
    return resultado;
}

QString intZero(qint64 numero, int largura) {
    return strPadZeroL(QString::number(numero), largura);
}

int dateMonth(const DateTime& d) {
    return d.date().month();
}

int dateDay(const DateTime& d) {
    return d.date().day();
}

QString trimControle(const QString& texto) {
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    while (inicio < fim && texto.at(inicio).unicode() <= 32) {
        ++inicio;
    }
    // Stopping at `inicio` keeps the length from going negative: for a text of blanks only, both
    // ends meet and the result is empty.
    while (fim > inicio && texto.at(fim - 1).unicode() <= 32) {
        --fim;
    }
    return texto.mid(inicio, fim - inicio);
}

QString cortaNaLargura(const QString& texto, int largura) {
    if (largura <= 0 || texto.size() <= largura) {
        return texto;
    }
    qsizetype fim = largura;
    // A high surrogate in the last kept place has its other half beyond the cut, so it is dropped
    // too and the result is one unit shorter than the width.
    if (texto.at(fim - 1).isHighSurrogate()) {
        --fim;
    }
    return texto.left(fim);
}
