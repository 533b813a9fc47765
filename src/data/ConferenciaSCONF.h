#pragma once

#include "data/UUtilidades.h"

#include <QMap>
#include <QString>

// The installation file read with a key other than the one it was written with does not fail: every
// value comes out garbled, and the start-up then fails on whatever step meets one first (the
// database type, a folder), with a message that points elsewhere. These tell that case apart.

// True when the de-obscured values (column number -> value, as LeCamposSCONF gives them) cannot be
// what the suite wrote: a database type that is not a whole number, a folder that is not an
// absolute path, or a control character in a column the system reads. Blank values are no sign.
bool CamposSCONFIlegiveis(const QMap<int, QString>& valores);

// CamposSCONFIlegiveis of the installation file of `ambiente`, read with its key; false when the
// file cannot be found or read at all (that has a message of its own).
bool SconfLidoComOutraChave(const AmbienteSistema& ambiente);
