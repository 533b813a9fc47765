#pragma once

#include "platform/db/Driver.h"
#include "platform/db/firebird/Cliente.h"
#include "platform/db/firebird/Ref.h"

#include <QStringList>
#include <vector>

namespace db::firebird {

// How one output column is laid out in the message.
struct Coluna {
    unsigned tipo = 0;
    int subtipo = 0;
    int escala = 0;
    unsigned tamanho = 0;
    unsigned charset = 0;
    unsigned deslocamento = 0;
    unsigned deslocamentoNulo = 0;
};

struct MensagemSaida {
    Ref<fb::IMessageMetadata> meta;
    std::vector<Coluna> colunas;
    QStringList nomes;
    std::vector<unsigned char> dados;
};

// The output message of a statement, laid out for its columns; a column of a type no row can be
// read in makes it fail.
MensagemSaida montaSaida(Cliente& cliente, fb::IStatement* stmt);

// Reads the row in the output message into `linha`.
void leLinha(Cliente& cliente, fb::IAttachment* att, fb::ITransaction* tra, const MensagemSaida& m,
             Linha& linha);

} // namespace db::firebird
