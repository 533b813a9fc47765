#pragma once

#include <QByteArray>
#include <QString>

namespace teste {

// The bytes of a file of tests/fixtures; raises std::runtime_error when it is missing.
QByteArray conteudoFixture(const QString& nome);

} // namespace teste
