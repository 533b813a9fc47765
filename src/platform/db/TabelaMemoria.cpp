/*
 * Holds rows of text with one cell per column, addressed by column name through indice, which
 * throws for an unknown name. The current row follows additions and removals at the front.
 */
#include "platform/db/TabelaMemoria.h"

#include "util/Erro.h"
#include "util/xProcs.h"

#include <utility>

namespace db {

TabelaMemoria::TabelaMemoria(QList<Coluna> colunas) : colunas_(std::move(colunas)) {}

void TabelaMemoria::acrescenta(const QString& coluna, const QString& valor) {
    // The lookup comes first, so an unknown column throws before the table changes.
    const int i = indice(coluna);
    QStringList linha;
    linha.reserve(colunas_.size());
    for (qsizetype c = 0; c < colunas_.size(); ++c) {
        linha.append(QString());
    }
    // Only this cell receives a value; the others stay empty.
    linha[i] = cortaNaLargura(valor, colunas_.at(i).largura);
    linhas_.append(std::move(linha));
    atual_ = quantidade() - 1;
}

void TabelaMemoria::descartaPrimeira() {
    if (linhas_.isEmpty()) {
        return;
    }
    linhas_.removeFirst();
    ++descartadas_;
    // The current row keeps pointing at the same data: 3 becomes 2. If the removed row was
    // current, the new first row takes its place, or -1 when none is left.
    atual_ = atual_ > 0 ? atual_ - 1 : (linhas_.isEmpty() ? -1 : 0);
}

QString TabelaMemoria::valor(int linha, const QString& coluna) const {
    // An unknown column throws even when the row does not exist either.
    const int i = indice(coluna);
    if (linha < 0 || linha >= quantidade()) {
        return QString();
    }
    return linhas_.at(linha).at(i);
}

int TabelaMemoria::indice(const QString& coluna) const {
    for (qsizetype i = 0; i < colunas_.size(); ++i) {
        if (colunas_.at(i).nome.compare(coluna, Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    throw EBancoDados(QStringLiteral("Campo '%1' não encontrado").arg(coluna));
}

} // namespace db
