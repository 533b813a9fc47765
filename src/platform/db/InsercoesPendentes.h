#pragma once

#include "platform/db/CampoDeclarado.h"
#include "platform/db/Driver.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace db {

// Rows appended to an open statement and written later. Each posted row becomes one INSERT of the
// columns that were set into the update table, executed and committed on its own or in the
// connection's transaction: an applied row is never written again, and a row that fails stays
// pending, with the rows after it, until it is applied or cancelled. A row applied in a transaction
// that is then rolled back was never written: it is dropped.
class InsercoesPendentes {
public:
    enum class Estado { Inserindo, Pendente, Aplicada };

    void setTabela(const QString& tabela) { tabela_ = tabela; }
    const QString& tabela() const { return tabela_; }

    // Starts empty for an open statement with these columns (upper case) and declared fields.
    void inicia(const QStringList& colunas, const QList<CampoDeclarado>& declarados);
    void limpa(); // every row dropped, applied or not

    // A new row, the last one, to be filled and posted.
    void acrescenta();
    bool inserindo() const { return !linhas_.empty() && linhas_.back().estado == Estado::Inserindo; }
    // Sets a column of the row being filled. The value is already as its declared field keeps it.
    void define(int coluna, ValorLido valor);
    // Posts the row being filled; raises EBancoDados (kind Comando) naming a required field that
    // has no value, and the row stays being filled.
    void grava();
    // Writes every posted row, in order; stops at the first failure, which goes on. Raises
    // EBancoDados (kind Comando) without writing anything when there is a row to write and the
    // update table is missing or not a table name.
    // `executa` runs one INSERT; `emTransacao` tells that it runs in the connection's transaction,
    // which commits or rolls the rows back later.
    using Executa = std::function<void(const QString& sql, const std::vector<Valor>& parametros)>;
    void aplica(const Executa& executa, bool emTransacao);
    // The connection's transaction ended: the rows applied in it stay written, or are dropped.
    void transacaoConfirmada();
    void transacaoDesfeita();
    // Drops the rows not applied yet.
    void cancela();
    int pendentes() const;

    // Whether `buscada`, a row just fetched, is one of the applied rows, met again: a cursor reading
    // committed rows may come upon a row that was written after it opened. Each applied row is met
    // once; `igual` compares a fetched value with an appended one, column by column.
    bool reencontrada(const Linha& buscada, const std::function<bool(int coluna, const ValorLido& buscado,
                                                                     const ValorLido& acrescentado)>& igual);

    size_t quantidade() const { return linhas_.size(); }
    const Linha& valores(size_t i) const { return linhas_[i].valores; }
    Estado estado(size_t i) const { return linhas_[i].estado; }

private:
    struct Acrescentada {
        Linha valores;
        std::vector<bool> definidos; // the columns that were set: only they are sent
        Estado estado = Estado::Inserindo;
        bool naTransacao = false;  // applied in a transaction not ended yet
        bool reencontrada = false; // fetched once already, and left out
    };

    QString tabela_;
    QStringList colunas_;
    QList<CampoDeclarado> declarados_;
    std::vector<Acrescentada> linhas_;
};

} // namespace db
