#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace db {

// The parameters of a connection, in the order first given, names without regard to case, and
// the driver name, which a DriverID parameter overrides. The connections keep one each and take
// it into effect at their next open.
class ParametrosConexao {
public:
    void setDriverName(const QString& nome); // also sets DriverID
    QString driverName() const;
    void limpa();
    void define(const QString& nome, const QString& valor);
    QString valor(const QString& nome) const;
    const QList<QPair<QString, QString>>& lista() const { return lista_; }

private:
    qsizetype indice(const QString& nome) const;

    QString driverName_;
    QList<QPair<QString, QString>> lista_;
};

} // namespace db
