#pragma once

#include <QString>
#include <firebird/Interface.h>

namespace db::firebird {

namespace fb = Firebird;

// One loaded client library. Loaded libraries stay loaded for the life of the process: the client
// keeps threads and exit handlers of its own, and unloading it under them is not safe.
struct Cliente {
    QString arquivo;
    fb::IMaster* master = nullptr;
    fb::IProvider* provedor = nullptr;
    fb::IUtil* util = nullptr;
};

// Loads `arquivo` and finds its master interface; empty optional-like result (nullptr) with the
// loader's text in `erro` when it is not a loadable Firebird client.
Cliente* carrega(const QString& arquivo, QString& erro);

} // namespace db::firebird
