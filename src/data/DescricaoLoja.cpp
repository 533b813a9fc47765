/*
 * Joins code and name; a three-digit code leaves 52 characters for the name.
 */
#include "data/DescricaoLoja.h"

#include "util/xProcs.h"

QString DescricaoLoja(int codLoja, const QString& desLoja) {
    return strLeft(strPadZeroL(QString::number(codLoja), 3) + QStringLiteral("  -  ") + desLoja, 60);
}
