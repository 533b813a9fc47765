/*
 * Builds an installation file from the struct's fields: xml() puts the declaration, the column
 * metadata and the rows into one byte array, and grava() writes the result to disk. The document
 * is assembled as Windows-1252 bytes throughout; only the UTF-8 variant is converted, once, at the
 * end.
 */
#include "SconfTeste.h"

#include "data/EscritaSCONF.h"
#include "util/Cp1252.h"

#include <QFile>
#include <stdexcept>

QByteArray obscureceSconf(const QString& claro, quint16 chave) {
    QByteArray bytes = paraCp1252(claro);
    // The key's low byte has no effect: with 0x1D47 each byte is XORed with 0x1D, so 'A' (0x41)
    // becomes 0x5C.
    const auto k = static_cast<char>((chave >> 8) & 0xFF);
    for (char& b : bytes) {
        b = static_cast<char>(b ^ k);
    }
    return bytes;
}

namespace {

// Pads to two digits: 7 gives CAMPO_07, 80 gives CAMPO_80.
QByteArray nomeCampo(int numero) {
    return "CAMPO_" + QByteArray::number(numero).rightJustified(2, '0');
}

} // namespace

SconfTeste SconfTeste::firebirdLocal(const QString& banco) {
    SconfTeste s;
    s.campos = {
        {1, QStringLiteral("localhost")},
        {3, QStringLiteral("0")},
        {5, banco},
        {6, QStringLiteral("gds32.dll")},
        {7, QString()},
        {8, QStringLiteral("SYSDBA")},
        {9, QStringLiteral("masterkey")},
        {15, QStringLiteral("C:\\CheqSAT\\ccf.mdb")},
        {20, QStringLiteral("300,00")},
        {21, QStringLiteral("1")},
        {23, QStringLiteral("/pdv/manda")},
        {24, QStringLiteral("/pdv/recebe")},
        {25, QStringLiteral("DEFAULT")},
        {26, QStringLiteral("CONSULTAR CHEQUES")},
        {29, QStringLiteral("500")},
    };
    return s;
}

QByteArray SconfTeste::xml() const {
    QByteArray doc;
    switch (codificacao) {
    case Codificacao::Nenhuma:
        doc += "<?xml version=\"1.0\" standalone=\"yes\"?>";
        break;
    case Codificacao::Windows1252:
        doc += "<?xml version=\"1.0\" encoding=\"windows-1252\" standalone=\"yes\"?>";
        break;
    case Codificacao::Utf8:
        doc += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
        break;
    }
    doc += "  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
    for (int i = 1; i <= 80; ++i) {
        // Leaving a column out here does not remove it from the rows, which follow campos alone.
        if (!colunasForaDoMetadata.contains(i)) {
            doc += "<FIELD attrname=\"" + nomeCampo(i) + "\" fieldtype=\"string\" WIDTH=\"255\"/>";
        }
    }
    doc += "</FIELDS><PARAMS/></METADATA><ROWDATA>";
    QList<QMap<int, QString>> linhas;
    // The further rows count only when comLinha is true; otherwise ROWDATA stays empty whatever
    // the fields hold.
    if (comLinha) {
        linhas.append(campos);
        linhas.append(linhasSeguintes);
    }
    for (const auto& linha : linhas) {
        doc += "<ROW RowState=\"4\"";
        for (auto it = linha.cbegin(); it != linha.cend(); ++it) {
            // Escaping must follow obscuring, since the XOR can produce characters that XML
            // reserves: with the default key, '?' (0x3F) becomes a double quote (0x22), which
            // would end the attribute early.
            doc += ' ' + nomeCampo(it.key()) + "=\"" +
                   EscapaAtributoSCONF(obscureceSconf(it.value(), chave)) + '"';
        }
        doc += "/>";
    }
    doc += "</ROWDATA></DATAPACKET>\r\n";
    // The bytes above are Windows-1252; a UTF-8 file carries the same characters in UTF-8.
    return codificacao == Codificacao::Utf8 ? deCp1252(doc).toUtf8() : doc;
}

void SconfTeste::grava(const QString& arquivo) const {
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(xml()) < 0) {
        throw std::runtime_error("cannot write " + arquivo.toStdString());
    }
}
