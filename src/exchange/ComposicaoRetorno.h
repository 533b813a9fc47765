#pragma once

#include "exchange/DadosConsultaCliente.h"

#include <QDate>
#include <QString>
#include <functional>

// What the reply of a consultation depends on besides the record: the behaviour settings, the
// two installation messages and today's date (for the birthday greeting).
struct OpcoesRetorno {
    int sequenciaVerificacao = 0; // 1 = "Status e Limite"
    int StatusBloqueado = 0;      // 0 = "3"; 1 or no item chosen = "4"
    bool CodFon = false;          // the 707-character layout
    QString Mensagem_CheqSat;
    QString Mensagem_Padrao; // "DEFAULT" selects the status description
    QDate hoje;
};

using Rastro = std::function<void(const QString&)>;

// Settles the final status, message and greeting of an assessed consultation, in the fixed order
// of its steps, and replaces `Mensagem` with the fixed-column reply line (496 characters, or 707
// with CodFon). Sets CodRetorno to 0. Touches no database and raises nothing.
void ComporRetornoConsulta(DadosConsultaCliente& d, const OpcoesRetorno& opcoes, const Rastro& rastro);
