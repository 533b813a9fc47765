/*
 * Loads test fixtures whole, as raw bytes, from a folder fixed at compile time, throwing when one
 * cannot be opened.
 */
#include "support/FixturesTeste.h"

#include <QFile>
#include <stdexcept>

namespace teste {

QByteArray conteudoFixture(const QString& nome) {
    QFile f(QStringLiteral(QUELVANO_FIXTURES_DIR) + QLatin1Char('/') + nome);
    if (!f.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("fixture missing: " + nome.toStdString());
    }
    return f.readAll();
}

} // namespace teste
