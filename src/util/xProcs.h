#pragma once

#include "util/DateTime.h"

#include <QString>

// Text and date helpers from which the fixed-column request and reply records are built.
// Every helper is pure and never fails; positions are 1-based and counts are in characters.

// Slice of `count` characters from position `pos`: a position below 1 counts as 1 (the count is
// not reduced for it), a position beyond the end gives empty text, a negative count counts as 0,
// and the count is clipped to what remains. Fixed-position request fields are read with it.
QString strCopy(const QString& texto, int pos, int count);

QString strTrim(const QString& texto); // removes the space (code 32) only, at both ends
QString strTrimChL(const QString& texto, QChar c);
QString strTrimChR(const QString& texto, QChar c);
QString strLeft(const QString& texto, int count);
QString strRight(const QString& texto, int count);
QString strMake(QChar c, int count);
QString strPadChL(const QString& texto, QChar c, int largura); // never cuts
QString strPadChR(const QString& texto, QChar c, int largura); // never cuts
QString strPadR(const QString& texto, int largura);
QString strPadZeroL(const QString& texto, int largura); // space-trimmed, then zero-filled; never cuts
QString DelChars(const QString& texto, QChar c);
QString intZero(qint64 numero, int largura); // zeros go in front of a minus sign: -5 to 4 is "00-5"

template <typename T>
T iif(bool condicao, const T& seVerdadeiro, const T& seFalso) {
    return condicao ? seVerdadeiro : seFalso;
}

int dateMonth(const DateTime& d);
int dateDay(const DateTime& d);

// The first `largura` characters of a text cut to a column's width (a width of zero or below keeps
// it whole); the cut never leaves half of a character that takes two UTF-16 units behind.
QString cortaNaLargura(const QString& texto, int largura);

// The general trimming used outside the helpers above: every character with code 32 or below
// goes from both ends.
QString trimControle(const QString& texto);
