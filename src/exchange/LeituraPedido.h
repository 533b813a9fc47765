#pragma once

#include "exchange/DadosConsultaCliente.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Reading of request files: the split into lines, the framing every request line shares and the
// fields of a consultation line (record codes "01", "02" and "03").

// What a request line asks for, by its framing: "Z" in column 1, "01" in columns 8-9 and the
// record code in columns 10-11, compared exactly (case matters). Anything else is ignored.
enum class TipoLinhaPedido {
    Ignorada,
    Consulta, // "01" and "02" credit account, "03" agreement account
    Senha,    // "05" password check
};
TipoLinhaPedido classificaLinha(const QString& linha);

// The lines of a request file, decoded from Windows-1252 (every byte is one character, so no byte
// is lost and columns count bytes). A line ends at CR LF, at a lone LF or at a lone CR, as the
// terminals' text files were always read; the end is not part of the line. A last line without
// its end is still a line; a file that ends with a line end has no empty line after it.
QStringList LinhasDoPedido(const QByteArray& conteudo);

// The customer identifier of columns 13-31 as the assessment uses it: a CPF or a short customer
// code becomes 11 digits, a CNPJ (or any number of 12 digits or more) 14 digits, with leading
// zeros; only the last 14 digits of a longer number remain; text that is not a right-aligned
// number reads as 0 and gives eleven zeros.
QString normalizaIdentificador(const QString& bruto);

// Fills the request fields of the record from its `linha`, in this order: seq, CNPJCPFCli
// (normalised), Finalizadora, CLoja, NumPDV, venda, OpCx, FiscCx. A short line gives truncated
// or empty fields, and empty numbers read as 0. The record code is not stored. The assessment
// calls this at its start.
void leLinhaConsulta(DadosConsultaCliente& dados);
