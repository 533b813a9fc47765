#pragma once

#include <QByteArray>
#include <QString>

// Windows-1252, the single-byte code page of request, reply, installation and ini files.
// Every byte maps to one character and back (the five bytes that the code page leaves undefined
// map to the control characters of the same code), so no byte of a request is ever lost.
QString deCp1252(const QByteArray& bytes);
// Characters outside the code page become '?'.
QByteArray paraCp1252(const QString& texto);
