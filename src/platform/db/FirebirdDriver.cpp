#include "platform/db/FirebirdDriver.h"

#include "platform/db/LimitesBanco.h"
#include "platform/db/SocketsTcp.h"
#include "platform/db/VigiaChamadas.h"
#include "platform/db/firebird/Anexo.h"
#include "platform/db/firebird/Cliente.h"
#include "platform/db/firebird/Descarta.h"
#include "platform/db/firebird/Estado.h"
#include "platform/db/firebird/FalhasMotor.h"
#include "platform/db/firebird/FirebirdSessao.h"

#include <utility>

namespace db {

using namespace firebird;

struct FirebirdDriver::Impl {
    QString padrao;
    Cliente* cliente = nullptr;
    LimitesBanco limites = LimitesBanco::doAmbiente();
};

FirebirdDriver::FirebirdDriver(QString bibliotecaPadrao) : d(std::make_unique<Impl>()) {
    d->padrao = std::move(bibliotecaPadrao);
}

FirebirdDriver::~FirebirdDriver() = default;

void FirebirdDriver::carregaBiblioteca(const QString& bibliotecaCliente) {
    QString erro;
    Cliente* c = nullptr;
    // The configured file may be another platform's client (a DLL path); the default stands in.
    if (!bibliotecaCliente.trimmed().isEmpty()) {
        c = carrega(bibliotecaCliente.trimmed(), erro);
    }
    if (c == nullptr) {
        c = carrega(d->padrao, erro);
    }
    if (c == nullptr) {
        throw EBancoDados(erro, TipoFalha::Conexao);
    }
    d->cliente = c;
}

QString FirebirdDriver::arquivoLocal(const QString& database) const {
    // On this platform the client takes what comes before a colon for a host (or a protocol); a
    // name it would still open locally with a colon at its very start or end is not worth telling.
    return database.contains(u':') ? QString() : database;
}

bool FirebirdDriver::sessaoPerdida(std::int64_t codigoMotor) const {
    switch (codigoMotor) {
    case isc_bad_db_handle:
    case isc_shutdown:
    case isc_conn_lost:
    case isc_network_error:
    case isc_net_read_err:
    case isc_net_write_err:
    case isc_lost_db_connection:
    case isc_att_shutdown:
        return true;
    default:
        return false;
    }
}

QString FirebirdDriver::bibliotecaCarregada() const {
    return d->cliente != nullptr ? d->cliente->arquivo : QString();
}

std::unique_ptr<Sessao> FirebirdDriver::conecta(const QString& database, const QString& usuario,
                                                const QString& senha) {
    if (d->cliente == nullptr) {
        carregaBiblioteca(QString());
    }
    Cliente& cliente = *d->cliente;
    Estado st(cliente);
    auto anexo = std::make_shared<Anexo>();
    anexo->cliente = &cliente;
    anexo->limites = d->limites;
    // The client gives up on a server that does not take the connection or answer its first packet
    // within the connect timeout; what comes after that answer (the login, the attach itself) has
    // no limit of the client's. There the watchdog, a second later, shuts down the sockets that
    // this attach opened, and the blocked call fails.
    const SocketsTcp antes = SocketsTcp::abertos();
    GuardaChamada guarda(d->limites.conexao + std::chrono::seconds(1),
                         [antes] { SocketsTcp::abertos().semOsDe(antes).encerra(); });
    anexo->att = protegido(cliente, TipoFalha::Conexao, [&] {
        fb::IXpbBuilder* dpb = cliente.util->getXpbBuilder(st.ptr(), fb::IXpbBuilder::DPB, nullptr, 0);
        Descarta descarta{dpb};
        dpb->insertString(st.ptr(), isc_dpb_user_name, usuario.toUtf8().constData());
        dpb->insertString(st.ptr(), isc_dpb_password, senha.toUtf8().constData());
        dpb->insertString(st.ptr(), isc_dpb_lc_ctype, "UTF8");
        dpb->insertTag(st.ptr(), isc_dpb_utf8_filename);
        dpb->insertInt(st.ptr(), isc_dpb_connect_timeout, static_cast<int>(d->limites.conexao.count()));
        const QByteArray caminho = database.toUtf8();
        return cliente.provedor->attachDatabase(st.ptr(), caminho.constData(), dpb->getBufferLength(st.ptr()),
                                                dpb->getBuffer(st.ptr()));
    });
    if (guarda.esgotou()) {
        throw semResposta(d->limites.conexao); // opened, but its sockets were shut down meanwhile
    }
    return std::make_unique<FirebirdSessao>(std::move(anexo));
}

} // namespace db
