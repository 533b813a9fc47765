/*
 * Pulls rows from a cursor on demand and keeps them in memory. The column list and its name index
 * are fixed in abre, and buscaUma pads every row to that list, so a position from coluna fits any
 * row held.
 */
#include "platform/db/LinhasBuscadas.h"

#include <utility>

namespace db {

void LinhasBuscadas::abre(std::unique_ptr<Cursor> cursor, const QList<CampoDeclarado>& declarados) {
    fecha();
    colunas_ = cursor->colunas();
    for (const CampoDeclarado& campo : declarados) {
        // A select of A, B with declared fields B, C gives A, B, C.
        if (!colunas_.contains(campo.nome.toUpper())) {
            colunas_.append(campo.nome.toUpper());
        }
    }
    for (qsizetype i = 0; i < colunas_.size(); ++i) {
        if (!indice_.contains(colunas_.at(i))) { // a repeated name reads its first column
            indice_.insert(colunas_.at(i), static_cast<int>(i));
        }
    }
    cursor_ = std::move(cursor);
}

void LinhasBuscadas::fecha() {
    cursor_.reset();
    colunas_.clear();
    indice_.clear();
    linhas_.clear();
}

int LinhasBuscadas::coluna(const QString& nome) const {
    return indice_.value(nome.toUpper(), -1);
}

bool LinhasBuscadas::buscaUma() {
    if (!cursor_) {
        return false;
    }
    Linha linha;
    try {
        if (!cursor_->proxima(linha)) {
            cursor_.reset();
            return false;
        }
    } catch (...) {
        cursor_.reset();
        throw;
    }
    // Without this, reading C at position 2 would run past a two-value row.
    linha.resize(static_cast<size_t>(colunas_.size())); // declared fields beyond the select
    linhas_.push_back(std::move(linha));
    return true;
}

} // namespace db
