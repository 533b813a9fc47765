#include "platform/db/firebird/Cliente.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <cstring>
#include <dlfcn.h>

namespace db::firebird {

namespace {

using ObtemMaster = fb::IMaster* (*)();

// The client libraries stay loaded for the life of the process, and so do their entries: the table
// is never destroyed, so each entry stays reachable (not a leak) and nothing is torn down while
// the process ends with the client's threads still running.
QHash<QString, Cliente*>& clientesCarregados() {
    static auto* clientes = new QHash<QString, Cliente*>;
    return *clientes;
}

} // namespace

Cliente* carrega(const QString& arquivo, QString& erro) {
    auto& clientes = clientesCarregados();
    if (Cliente* c = clientes.value(arquivo)) {
        return c;
    }
    const QByteArray nome = QFile::encodeName(arquivo);
    dlerror();
    void* handle = dlopen(nome.constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* texto = dlerror();
        erro = texto != nullptr ? QString::fromLocal8Bit(texto) : arquivo;
        return nullptr;
    }
    dlerror();
    void* simbolo = dlsym(handle, "fb_get_master_interface");
    if (simbolo == nullptr) {
        const char* texto = dlerror();
        erro = texto != nullptr ? QString::fromLocal8Bit(texto) : arquivo;
        dlclose(handle);
        return nullptr;
    }
    ObtemMaster obtem = nullptr;
    static_assert(sizeof obtem == sizeof simbolo);
    std::memcpy(&obtem, &simbolo, sizeof obtem);
    auto* c = new Cliente;
    c->arquivo = arquivo;
    c->master = obtem();
    c->provedor = c->master->getDispatcher();
    c->util = c->master->getUtilInterface();
    clientes.insert(arquivo, c);
    return c;
}

} // namespace db::firebird
