#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// The dataset that reads the back-office suite's installation file: a client-dataset XML data
// packet (root DATAPACKET; METADATA/FIELDS/FIELD naming the columns; ROWDATA/ROW carrying one
// attribute per column). The packet is read for a fixed list of declared 8-bit text columns, and
// only its first row is kept.
//
// Characters: a document that declares UTF-8 (or starts with a byte-order mark) is decoded as it
// declares; one without an encoding, or with an 8-bit one, is Windows-1252, the code page in which
// the suite writes it. A value is handed out as the column's 8-bit text, the bytes as the suite
// stored them. Numeric character references to control characters (such as "&#016;") are
// accepted, as XML 1.1 does, because an obscured line break or tab turns into one.
class PacoteDadosXML {
public:
    struct Coluna {
        QString nome;
        int largura = 255;
    };

    explicit PacoteDadosXML(QList<Coluna> colunas);

    // Closes the dataset if it is open, then reads the file. Raises EArquivo with a message naming
    // the file when it cannot be read, is not well-formed XML, is not a data packet, or when its
    // metadata lacks a declared column; the dataset then stays closed.
    void abre(const QString& arquivo);
    void fecha();
    bool aberto() const { return aberto_; }

    bool temLinha() const { return temLinha_; }
    // The column's 8-bit text in the first row, cut to the column's width; empty when there is no
    // row or the row does not carry the column. Raises EArquivo for a column that is not declared.
    QByteArray valor(const QString& coluna) const;

    const QList<Coluna>& colunas() const { return colunas_; }

private:
    void le(const QByteArray& conteudo, const QString& arquivo);

    QList<Coluna> colunas_;
    QHash<QString, QByteArray> valores_; // upper-case column name -> 8-bit text
    bool aberto_ = false;
    bool temLinha_ = false;
};
