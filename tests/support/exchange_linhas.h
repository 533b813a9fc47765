#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Builders of request lines and request files for the exchange tests.

// The fields of a consultation line, each placed at its columns.
struct CamposConsulta {
    QString seq = "000001";                        // 2-7
    QString codigo = "01";                         // 10-11
    QString identificador = "0000000000000001234"; // 13-31
    QString loja = "0012";                         // 32-35
    QString pdv = "003";                           // 36-38
    QString finalizadora = "A01";                  // 45-47
    QString venda = "000000012345";                // 60-71
    QString operador = "OPERADOR1";                // 128-136
    QString fiscal = "FISCAL0000000001";           // 137-152
};

// A 152-column consultation line ("Z", seq, "01", code, fields; blanks elsewhere).
QString linhaConsulta(const CamposConsulta& campos = {});

// A password line (record 05): identifier at 14-32, store at 32-35 (column 32 is shared), the
// obscured password at 39-50.
QString linhaSenha(const QString& seq, const QString& identificador, const QString& loja,
                   const QString& senha);

// `linha` with `texto` written over it from column `coluna` on, extended with blanks when short.
QString comTexto(QString linha, int coluna, const QString& texto);

// A request file: the lines in Windows-1252, each ended by CR LF.
QByteArray arquivoPedido(const QStringList& linhas);
