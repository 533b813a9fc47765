#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

// Installation files (sconf.xml) for tests, written the way the back-office suite writes them: a
// client-dataset XML data packet with the columns CAMPO_01 to CAMPO_80 (59 included, which the
// system ignores) and one row whose values are obscured with the installation key.
struct SconfTeste {
    enum class Codificacao {
        Nenhuma,     // no encoding in the XML declaration: 8-bit Windows-1252 bytes
        Windows1252, // encoding="windows-1252"
        Utf8,        // encoding="UTF-8", the text written as UTF-8
    };

    QMap<int, QString> campos; // column number -> clear value; absent columns are not in the row
    quint16 chave = 0x1D47;
    Codificacao codificacao = Codificacao::Nenhuma;
    bool comLinha = true;                      // false: ROWDATA without any ROW
    QList<int> colunasForaDoMetadata;          // declared by the system but left out of METADATA
    QList<QMap<int, QString>> linhasSeguintes; // more rows after the first one

    // A Firebird installation on this machine: database `banco`, user SYSDBA, folders and
    // messages filled in.
    static SconfTeste firebirdLocal(const QString& banco = QStringLiteral("/dados/GESTAO.FDB"));

    QByteArray xml() const;
    void grava(const QString& arquivo) const; // raises std::runtime_error when it cannot
};

// The suite's obscuring of one clear value: the Windows-1252 bytes of the text, each XOR the
// key's high byte (the de-obscuring is the same operation).
QByteArray obscureceSconf(const QString& claro, quint16 chave);
