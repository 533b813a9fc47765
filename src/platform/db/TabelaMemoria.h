#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace db {

// An in-memory table of text columns: rows in the order they were added, no key, no pending
// changes. Texts longer than their column's width are stored cut to it.
class TabelaMemoria {
public:
    struct Coluna {
        QString nome;
        int largura = 0;
        QString rotulo;
    };

    explicit TabelaMemoria(QList<Coluna> colunas);

    const QList<Coluna>& colunas() const { return colunas_; }
    // Appends a row; the new row becomes the current one. Raises EBancoDados for an unknown column.
    void acrescenta(const QString& coluna, const QString& valor);
    int quantidade() const { return static_cast<int>(linhas_.size()); }
    // Empty for a row that does not exist; raises EBancoDados for an unknown column.
    QString valor(int linha, const QString& coluna) const;
    int linhaAtual() const { return atual_; }
    // Removes the oldest row (nothing when empty); the rows after it move up by one.
    void descartaPrimeira();
    // How many rows were removed from the front since the table was made: row i now is the
    // (descartadas() + i)-th row ever added.
    qint64 descartadas() const { return descartadas_; }

private:
    int indice(const QString& coluna) const;

    QList<Coluna> colunas_;
    QList<QStringList> linhas_;
    int atual_ = -1;
    qint64 descartadas_ = 0;
};

} // namespace db
