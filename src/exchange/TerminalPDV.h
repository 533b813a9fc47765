#pragma once

#include "util/Currency.h"

#include <QDate>
#include <QList>
#include <QString>
#include <cstdint>

// The terminal's side of the exchange: request lines written the way a POS terminal writes them,
// and replies taken apart field by field. The operator tool that plays a terminal is built on
// these; the service never calls them.

// A consultation request (record codes "01", "02", "03"). Each field goes to its own columns.
struct PedidoConsultaPDV {
    int seq = 1;                                  // 2-7, zero-filled
    QString codigo = QStringLiteral("01");        // 10-11: "01", "02" or "03"
    QString identificador;                        // 13-31: CPF, CNPJ or customer code, digits only
    int loja = 1;                                 // 32-35, zero-filled
    int pdv = 1;                                  // 36-38, zero-filled
    QString finalizadora = QStringLiteral("001"); // 45-47; its characters 2-3 are the tender's key
    std::int64_t vendaCentavos = 0;               // 60-71, zero-filled
    QString operador;                             // 128-136, blank-filled
    QString fiscal;                               // 137-152, blank-filled
};

// The 152-column line, without a line end. Raises EConversao naming the field when a value does
// not fit its columns or would be read as something else by the service (a code other than 01 to
// 03, an identifier that is not 1 to 19 digits, a negative number).
QString MontaLinhaConsulta(const PedidoConsultaPDV& pedido);

// A password check (record code "05").
struct PedidoSenhaPDV {
    int seq = 1;           // 2-7, zero-filled
    QString identificador; // 14-31, digits, zero-filled; column 32 stays blank
    int loja = 1;          // 33-35, zero-filled
    QString senha;         // the digits typed on the PIN pad (0 to 11), obscured into 39-50
};

// The 50-column line, without a line end. The service reads column 32 both as the identifier's
// last character and as the store's first, so column 32 is left blank and the store may have at
// most three digits: a fourth one would be read as part of the identifier. Raises EConversao
// naming the field that does not fit, and as EncriptaSenhaCliente does for the password.
QString MontaLinhaSenha(const PedidoSenhaPDV& pedido, const QString& Letras);

// The reply to a consultation, as the terminal reads it.
struct RetornoConsultaPDV {
    QString seq;
    int CodRetorno = 0;
    QString codigoCliente; // blank-trimmed; "0" for a customer that was not found
    QString status;        // "000" when the status did not read as a non-zero number
    QString mensagem;      // blanks on the right removed
    Currency saldo;        // available balance in reais (the reply carries cents)
    QString NumCGC;
    QString NumFone;
    QString NomeCli;
    QString DesEndereco;
    QString DesNumero;
    QString DesBairro;
    QString Cidade;
    QString SiglaUF;
    QString Cep;
    QDate nascimento;    // null when the reply carries eight zeros
    QString blocoStatus; // columns 352-356; empty in the CodFon layout, which has none
    QString EmpresaTrab; // empty in the CodFon layout
    bool fidelidade = false;
    bool layoutCodFon = false;
};

// The reply to a password check.
struct RetornoSenhaPDV {
    QString seq;
    int CodRetorno = 0;
    bool correta = false; // CodRetorno 0
};

// Whether a reply line is the 17-character reply to a password check.
bool EhRetornoSenha(const QString& linha);

// Take a reply line apart. A status code longer than three characters shifts every later column,
// which the line's length tells. Raise EConversao when the line has neither layout.
RetornoConsultaPDV DecodificaRetornoConsulta(const QString& linha);
RetornoSenhaPDV DecodificaRetornoSenha(const QString& linha);

// The reply's fields with their captions, in the order of the line, ready to be printed; either
// kind of reply. Raises EConversao when the line has neither layout.
struct CampoRetornoPDV {
    QString rotulo;
    QString valor;
};
QList<CampoRetornoPDV> DescreveRetornoPDV(const QString& linha);
