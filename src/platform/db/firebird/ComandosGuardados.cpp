/*
 * Keeps idle prepared statements in a hash keyed by their SQL text, holding one reference to each.
 * toma hands a statement and its ownership to the caller, and devolve takes both back, either
 * storing the statement or freeing it.
 */
#include "platform/db/firebird/ComandosGuardados.h"

#include "platform/db/firebird/Estado.h"

#include <utility>

namespace db::firebird {

namespace {

// Statements an attachment keeps prepared at most: more than the program's own few texts.
constexpr qsizetype MaxPreparados = 64;

} // namespace

fb::IStatement* ComandosGuardados::toma(const QByteArray& texto) {
    return preparados_.take(texto);
}

void ComandosGuardados::devolve(const Cliente& cliente, const QByteArray& texto, fb::IStatement* stmt) {
    // With 63 kept, one more is accepted; with 64 it is freed. The check for the text matters
    // because insert would replace the pointer already stored and leave that statement without an
    // owner.
    if (preparados_.size() < MaxPreparados && !preparados_.contains(texto) && reutilizavel(cliente, stmt)) {
        preparados_.insert(texto, stmt);
    } else {
        libera(cliente, stmt);
    }
}

void ComandosGuardados::liberaTodos(const Cliente& cliente) {
    for (fb::IStatement* stmt : std::as_const(preparados_)) {
        libera(cliente, stmt);
    }
    preparados_.clear();
}

void ComandosGuardados::libera(const Cliente& cliente, fb::IStatement* stmt) {
    Estado st(cliente);
    try {
        stmt->free(st.ptr()); // releases on success
    } catch (const fb::FbException&) {
        // A failed free leaves the reference with us, so it is dropped here.
        stmt->release();
    }
}

bool ComandosGuardados::reutilizavel(const Cliente& cliente, fb::IStatement* stmt) {
    Estado st(cliente);
    try {
        switch (stmt->getType(st.ptr())) {
        case isc_info_sql_stmt_select:
        case isc_info_sql_stmt_insert:
        case isc_info_sql_stmt_update:
        case isc_info_sql_stmt_delete:
        case isc_info_sql_stmt_exec_procedure:
        case isc_info_sql_stmt_select_for_upd:
            return true;
        default:
            return false;
        }
    } catch (const fb::FbException&) {
        // A statement whose type cannot be read is not kept, so devolve frees it.
        return false;
    }
}

} // namespace db::firebird
