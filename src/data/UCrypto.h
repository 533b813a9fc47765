#pragma once

#include <QString>
#include <functional>

// De-obscuring of the values of the back-office suite's installation file (sconf.xml). Every value
// is obscured character by character with the suite's 16-bit key, of which only the high byte
// takes part.

// Each character's code, cut to its low 8 bits, XOR the high byte of aKey; a high byte of 0 leaves
// the text unchanged. Every result code is below 256, and on such text the operation is its own
// inverse.
QString BinaryMethod(const QString& aText, quint16 aKey);

// The installation's key: environment variable QUELVANO_SCONF_KEY, written in decimal or as 0x
// hexadecimal; absent, unreadable or out of the 16-bit range gives the default 0x1D47. The value is
// a secret: it is never logged nor shown.
constexpr quint16 ChaveSCONFPadrao = 0x1D47;
quint16 ChaveSCONF(const std::function<QString(const QString&)>& variavel);
quint16 ChaveSCONF(); // from the process environment
// True when QUELVANO_SCONF_KEY is set but is no key, so that the default stands in for it.
bool chaveSCONFIlegivel(const std::function<QString(const QString&)>& variavel);

// BinaryMethod with the installation's key.
QString Decrypt(const QString& InString);
QString Decrypt(const QString& InString, quint16 chave);
