#pragma once

#include "platform/db/CampoDeclarado.h"
#include "platform/db/Driver.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace db {

// The rows of an open statement, fetched from its cursor one at a time as they are needed. The
// columns are the cursor's, in select order, then the declared fields that the select does not
// deliver (always null). Once every row was read the cursor is dropped, and with it what the
// engine holds for it.
class LinhasBuscadas {
public:
    // Takes the cursor of a statement that was just opened.
    void abre(std::unique_ptr<Cursor> cursor, const QList<CampoDeclarado>& declarados);
    // Drops the cursor and every row.
    void fecha();

    const QStringList& colunas() const { return colunas_; } // upper case
    // The position of a column, names without regard to case; -1 when there is none.
    int coluna(const QString& nome) const;

    size_t quantidade() const { return linhas_.size(); }
    const Linha& linha(size_t i) const { return linhas_[i]; }
    bool esgotadas() const { return cursor_ == nullptr; }

    // Fetches one more row; false when the cursor has no more. A failed fetch drops the cursor
    // before the failure goes on, so nothing of it stays open in the engine.
    bool buscaUma();
    // Drops the row fetched last (one the statement already holds otherwise).
    void descartaUltima() { linhas_.pop_back(); }

private:
    std::unique_ptr<Cursor> cursor_;
    QStringList colunas_;
    QHash<QString, int> indice_;
    std::vector<Linha> linhas_;
};

} // namespace db
