#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// Writing and listing the back-office suite's installation file (sconf.xml) for the operator
// tool and the demo installation. The system itself only reads the file (TDM::LeParametrosSCONF);
// the file written here is the one the suite writes: a client-dataset XML data packet with the
// 8-bit text columns CAMPO_01 to CAMPO_80 and one row whose values are obscured with the
// installation key, without an encoding in the XML declaration (Windows-1252 bytes).

// "CAMPO_05" for 5.
QString NomeCampoSCONF(int numero);
// The column number of "CAMPO_05" (upper or lower case), or 0 when the name is not one of
// CAMPO_01 to CAMPO_80.
int NumeroCampoSCONF(const QString& nome);

// The file's bytes for the clear values `campos` (column number -> value; absent columns are not
// in the row). Raises EConversao when a column number is not 1 to 80, or when a value has a
// character outside Windows-1252 or more than 255 bytes, which the suite's columns cannot hold.
// An attribute value of the data packet as 8-bit text: markup characters as entities and every
// control character as a three-digit reference ("&#013;"), since obscuring produces them.
QByteArray EscapaAtributoSCONF(const QByteArray& bytes);

QByteArray MontaSCONF(const QMap<int, QString>& campos, quint16 chave);

// The file holds the database password: a new one is created with mode 0640 (its owner writes it,
// the group of the service's user reads it, nobody else), whatever the umask.
inline constexpr int ModoNovoSCONF = 0640;

struct GravacaoSCONF {
    int modo = ModoNovoSCONF;     // permission bits of the file written
    bool legivelPorTodos = false; // a file rewritten with the mode it had, which lets anybody read it
    bool grupoMantido = true;     // false: the rewritten file's group is now the writer's
};

// Writes MontaSCONF's bytes to `arquivo` through a temporary file renamed into place, so a reader
// never sees half a file. An existing file is replaced only when `substitui` is set, and keeps its
// mode, and its owner and group as far as the writer may set them. Raises EConversao as MontaSCONF
// does and EArquivo when the file exists (without `substitui`) or cannot be written.
GravacaoSCONF GravaSCONF(const QString& arquivo, const QMap<int, QString>& campos, quint16 chave,
                         bool substitui);

// The de-obscured values of every column the system declares (CAMPO_01 to CAMPO_80 except 59),
// read the way TDM::LeParametrosSCONF reads them; a column the row lacks reads as empty. Raises
// EArquivo when the file cannot be read or is not such a data packet.
QMap<int, QString> LeCamposSCONF(const QString& arquivo, quint16 chave);

// The column of the back-office database password: a secret, never shown unless asked for.
inline constexpr int CampoSenhaBancoSCONF = 9;
