#pragma once

#include "platform/db/CampoDeclarado.h"
#include "platform/db/Driver.h"
#include "platform/db/Valor.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace db {

class Conexao;

// A named, reusable statement on one connection. Named parameters ":NAME" match without regard to
// case (quoted literals and comments are skipped when scanning); macros "&NAME" are replaced by
// raw text before the statement is prepared. Rows are fetched on demand, as they are read.
// Reading a column of a result without rows, or a null column, gives 0, empty text, a zero
// amount or the zero date. Every failure raises EBancoDados with the driver's message; a failed
// fetch also closes the statement, so nothing of its cursor stays open.
class Consulta {
public:
    explicit Consulta(Conexao& conexao);
    ~Consulta();
    Consulta(const Consulta&) = delete;
    Consulta& operator=(const Consulta&) = delete;

    void setTexto(const QStringList& linhas); // lines joined with line breaks
    void setTexto(const QString& texto);
    QString texto() const;
    void setCamposDeclarados(const QList<CampoDeclarado>& campos);
    const QList<CampoDeclarado>& camposDeclarados() const;

    QStringList nomesParametros() const; // upper-case, in order of first appearance
    void setParametro(const QString& nome, const Valor& valor);
    Valor parametro(const QString& nome) const;
    void setMacro(const QString& nome, const QString& texto); // empty text leaves nothing
    // The text as sent to the driver: macros replaced, parameters as '?'.
    QString textoPreparado() const;

    void abre();
    void executa();
    void fecha();
    bool aberta() const;

    // Navigation over the rows that pass the local filter.
    bool vazia(); // no row
    bool eof();   // past the last row
    void primeiro();
    void proximo();

    bool campoNulo(const QString& coluna);
    std::int64_t campoInteiro(const QString& coluna); // an exact decimal is rounded
    QString campoTexto(const QString& coluna);
    Currency campoMoeda(const QString& coluna); // exact for exact decimals
    double campoFloat(const QString& coluna);
    DateTime campoDataHora(const QString& coluna);

    // Moves to the first row whose column equals the value; false (position unchanged) when none.
    bool localiza(const QString& coluna, const Valor& valor);

    // Local filter "COLUMN = value" acting on the fetched rows only; the text is not changed.
    void setFiltro(const QString& expressao);
    void setFiltrado(bool ativo);
    bool filtrado() const;

    // Pending insert. The appended row becomes the current row; grava() checks required fields;
    // aplicaAtualizacoes() writes each posted row as one INSERT into `tabela`, committed on its
    // own, so an applied row is never written again, while a failed one stays pending with those
    // after it; cancelaAtualizacoes() discards rows not yet applied.
    void setTabelaAtualizacao(const QString& tabela);
    void acrescenta();
    void setCampo(const QString& coluna, const Valor& valor);
    void grava();
    void aplicaAtualizacoes();
    void cancelaAtualizacoes();
    int atualizacoesPendentes() const;

    // A statement whose rows outlive a unit of work (a view that fetches on demand) reads in a
    // transaction of its own even while the connection has one open; its pending inserts still
    // go into the connection's transaction. Off by default.
    void setTransacaoPropria(bool propria);
    bool transacaoPropria() const;

    // For views: rows fetched so far (after the filter) and fetching on demand.
    int linhasCarregadas() const;
    // Of those, the appended ones (after the filter); they follow the fetched rows, oldest first.
    int linhasAcrescentadas() const;
    // Rows held in memory: fetched and appended, whether the filter shows them or not.
    int linhasEmMemoria() const;
    bool carregaMais(int quantas); // false when the cursor is exhausted
    QStringList colunas() const;
    Valor valor(int linha, const QString& coluna) const;

private:
    void desligaConexao(); // the connection is being destroyed before this statement
    // The connection's transaction is ending: a cursor open in it is closed with the statement.
    void fechaCursorDaTransacao();
    // It ended: rows applied in it stay written (confirmada), or are dropped.
    void transacaoEncerrada(bool confirmada);

    struct Impl;
    std::unique_ptr<Impl> d;
    friend class Conexao;
};

} // namespace db
