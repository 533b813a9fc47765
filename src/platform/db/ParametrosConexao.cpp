/*
 * Stores parameters as an ordered list of pairs searched without regard to case. The driver name
 * is kept twice, in its own field and as DriverID, and limpa empties only the list, so the field
 * survives it.
 */
#include "platform/db/ParametrosConexao.h"

namespace db {

void ParametrosConexao::setDriverName(const QString& nome) {
    driverName_ = nome;
    define(QStringLiteral("DriverID"), nome);
}

QString ParametrosConexao::driverName() const {
    const QString id = valor(QStringLiteral("DriverID"));
    // An absent DriverID and an empty one look the same here.
    return id.isEmpty() ? driverName_ : id;
}

void ParametrosConexao::limpa() {
    lista_.clear();
}

void ParametrosConexao::define(const QString& nome, const QString& valor) {
    const qsizetype i = indice(nome);
    if (i >= 0) {
        // The entry keeps its position and its first spelling.
        lista_[i].second = valor;
    } else {
        lista_.append({nome, valor});
    }
}

QString ParametrosConexao::valor(const QString& nome) const {
    const qsizetype i = indice(nome);
    return i >= 0 ? lista_.at(i).second : QString();
}

qsizetype ParametrosConexao::indice(const QString& nome) const {
    for (qsizetype i = 0; i < lista_.size(); ++i) {
        if (lista_.at(i).first.compare(nome, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

} // namespace db
