#include "platform/db/Conexao.h"

#include "platform/db/Consulta.h"
#include "platform/db/FirebirdDriver.h"
#include "platform/db/IdentidadeArquivo.h"
#include "platform/db/OracleDriver.h"
#include "platform/db/ParametrosConexao.h"
#include "util/Erro.h"

#include <QElapsedTimer>
#include <optional>
#include <utility>

namespace db {

std::unique_ptr<Driver> criaDriver(const QString& id) {
    const QString nome = id.trimmed();
    if (nome.compare(QLatin1String("fB"), Qt::CaseInsensitive) == 0) {
        return std::make_unique<FirebirdDriver>();
    }
    if (nome.compare(QLatin1String("Ora"), Qt::CaseInsensitive) == 0) {
        return std::make_unique<OracleDriver>();
    }
    if (nome.isEmpty()) {
        throw EBancoDados(QStringLiteral("Driver de banco de dados não informado (DriverID vazio)"),
                          EBancoDados::Tipo::Conexao);
    }
    throw EBancoDados(
        QStringLiteral("Driver de banco de dados não suportado: \"%1\" (DriverID aceita fB ou Ora)")
            .arg(nome),
        EBancoDados::Tipo::Conexao);
}

struct Conexao::Impl {
    FabricaDriver fabrica;
    ParametrosConexao parametros;
    QString vendorLib;
    std::unique_ptr<Driver> driver;
    std::unique_ptr<Sessao> sessao;
    // The local database file as it was when the engine opened it; empty for a server's database
    // or a name that is not a file (an alias).
    std::optional<IdentidadeArquivo> arquivoAberto;
    // The connection's transaction, while one is open.
    std::unique_ptr<Transacao> transacao;
    // A statement failed with a connection failure since the session opened.
    bool perdida = false;
    // Since the last use of the session (a statement, a transaction, a check).
    QElapsedTimer usoRecente;
    QList<Consulta*> consultas;
};

Conexao::Conexao(FabricaDriver fabrica) : d(std::make_unique<Impl>()) {
    d->fabrica = std::move(fabrica);
}

Conexao::~Conexao() {
    fecha();
    // Statements that outlive their connection must not reach back into it.
    for (Consulta* c : std::as_const(d->consultas)) {
        c->desligaConexao();
    }
}

void Conexao::setDriverName(const QString& nome) {
    d->parametros.setDriverName(nome);
}

QString Conexao::driverName() const {
    return d->parametros.driverName();
}

void Conexao::setVendorLib(const QString& arquivo) {
    d->vendorLib = arquivo;
}

QString Conexao::vendorLib() const {
    return d->vendorLib;
}

void Conexao::limpaParametros() {
    d->parametros.limpa();
}

void Conexao::setParametro(const QString& nome, const QString& valor) {
    d->parametros.define(nome, valor);
}

QString Conexao::parametro(const QString& nome) const {
    return d->parametros.valor(nome);
}

QString Conexao::arquivoLocal() const {
    try {
        return d->fabrica(driverName())->arquivoLocal(parametro(QStringLiteral("Database")));
    } catch (const EBancoDados&) {
        return {};
    }
}

struct Conexao::Nova {
    std::unique_ptr<Driver> driver;
    std::unique_ptr<Sessao> sessao;
    std::optional<IdentidadeArquivo> arquivo;
};

Conexao::Nova Conexao::conectaNova() const {
    Nova nova;
    // A new driver object each time: a changed DriverID or client library takes effect here.
    nova.driver = d->fabrica(driverName());
    nova.driver->carregaBiblioteca(d->vendorLib);
    const QString database = parametro(QStringLiteral("Database"));
    // Taken before the open: a file replaced in between then differs at the next re-open, which
    // opens afresh; taken after, the replacement could pass for the file the engine has open.
    nova.arquivo = identidadeArquivo(nova.driver->arquivoLocal(database));
    nova.sessao = nova.driver->conecta(database, parametro(QStringLiteral("User_Name")),
                                       parametro(QStringLiteral("Password")));
    return nova;
}

bool Conexao::arquivoTrocado() const {
    if (!d->arquivoAberto || !d->driver) {
        return false;
    }
    return identidadeArquivo(d->driver->arquivoLocal(parametro(QStringLiteral("Database")))) !=
           d->arquivoAberto;
}

void Conexao::abre() {
    if (d->sessao) {
        return;
    }
    Nova nova = conectaNova();
    d->sessao = std::move(nova.sessao);
    d->driver = std::move(nova.driver);
    d->arquivoAberto = nova.arquivo;
    d->perdida = false;
    d->usoRecente.start();
}

bool Conexao::mantemSeResponde(const std::function<bool()>& responde) {
    if (d->sessao && !d->perdida && !arquivoTrocado()) {
        try {
            if (responde()) {
                return true;
            }
        } catch (const EBancoDados&) {
            if (!d->perdida) {
                throw; // the session serves; the call itself failed
            }
        }
    }
    // The old session is gone or on the wrong file: nothing of it is worth keeping open while the
    // new one is opened, and the engine must not hand the new one the file it still has open.
    fecha();
    abre();
    return false;
}

bool Conexao::mantemOuReabre() {
    return mantemSeResponde([this] {
        d->usoRecente.start();
        return d->sessao->viva();
    });
}

bool Conexao::iniciaTransacaoMantendoSessao() {
    if (d->transacao) {
        throw EBancoDados(QStringLiteral("A conexão já tem uma transação aberta"),
                          EBancoDados::Tipo::Transacao);
    }
    // The begin is the check: one exchange instead of a check and a begin.
    const bool mantida = mantemSeResponde([this] {
        iniciaTransacao();
        return true;
    });
    if (!mantida) {
        iniciaTransacao();
    }
    return mantida;
}

bool Conexao::liberaPreparadosSeOciosa(std::chrono::milliseconds folga) noexcept {
    if (!d->sessao || d->perdida || d->transacao || !d->usoRecente.hasExpired(folga.count())) {
        return false;
    }
    d->usoRecente.start(); // one free per quiet spell
    try {
        d->sessao->liberaPreparados();
        return true;
    } catch (const EBancoDados& e) {
        notificaFalha(e);
    } catch (...) {
        d->perdida = true;
    }
    return false;
}

void Conexao::iniciaTransacao() {
    try {
        d->transacao = sessao().iniciaTransacao();
    } catch (const EBancoDados& e) {
        notificaFalha(e);
        throw;
    }
}

void Conexao::confirmaTransacao() {
    encerraTransacao(true);
}

void Conexao::desfazTransacao() noexcept {
    try {
        encerraTransacao(false);
    } catch (...) {
        // Already dropped: the engine rolls back what the session cannot.
    }
}

void Conexao::encerraTransacao(bool confirma) {
    if (!d->transacao) {
        if (confirma) {
            throw EBancoDados(QStringLiteral("A conexão não tem transação aberta"),
                              EBancoDados::Tipo::Transacao);
        }
        return;
    }
    // A cursor does not outlive its transaction.
    for (Consulta* c : std::as_const(d->consultas)) {
        c->fechaCursorDaTransacao();
    }
    d->usoRecente.start();
    std::unique_ptr<Transacao> transacao = std::move(d->transacao);
    bool confirmada = false;
    try {
        if (confirma) {
            transacao->confirma();
            confirmada = true;
        } else {
            transacao->desfaz();
        }
    } catch (const EBancoDados& e) {
        notificaFalha(e);
        transacao.reset(); // rolled back quietly, or dropped with a lost session
        for (Consulta* c : std::as_const(d->consultas)) {
            c->transacaoEncerrada(false);
        }
        throw;
    }
    for (Consulta* c : std::as_const(d->consultas)) {
        c->transacaoEncerrada(confirmada);
    }
}

bool Conexao::emTransacao() const {
    return d->transacao != nullptr;
}

Transacao* Conexao::transacao() {
    return d->transacao.get();
}

void Conexao::reabre() {
    if (d->sessao && arquivoTrocado()) {
        // The engine gives a new session the database file it already has open, whatever now
        // stands at its path; only with no session left does it open the file that is there.
        fecha();
        abre();
        return;
    }
    // The new session comes before the old one goes: the database never drops to no session of
    // this program, so the engine keeps it open, with its cache, from one re-open to the next.
    Nova nova;
    try {
        nova = conectaNova();
    } catch (...) {
        fecha();
        throw;
    }
    // The engine still serves the file it had open, checked above to be the one at the path.
    const std::optional<IdentidadeArquivo> aberto = d->arquivoAberto;
    fecha();
    d->sessao = std::move(nova.sessao);
    d->driver = std::move(nova.driver);
    d->arquivoAberto = aberto ? aberto : nova.arquivo;
    d->perdida = false;
    d->usoRecente.start();
}

void Conexao::fecha() {
    for (Consulta* c : std::as_const(d->consultas)) {
        c->fecha();
    }
    d->transacao.reset(); // rolled back, quietly
    d->sessao.reset();
    d->arquivoAberto.reset();
}

bool Conexao::aberta() const {
    return d->sessao != nullptr;
}

Sessao& Conexao::sessao() {
    if (!d->sessao) {
        throw EBancoDados(QStringLiteral("Conexão com o banco de dados não está aberta"),
                          EBancoDados::Tipo::Conexao);
    }
    d->usoRecente.start();
    return *d->sessao;
}

void Conexao::registra(Consulta* consulta) {
    if (!d->consultas.contains(consulta)) {
        d->consultas.append(consulta);
    }
}

void Conexao::desregistra(Consulta* consulta) {
    d->consultas.removeAll(consulta);
}

void Conexao::notificaFalha(const EBancoDados& falha) {
    // A failure of kind Conexao, or one whose engine code the driver tells a lost session by.
    if (d->sessao && (falha.tipo() == EBancoDados::Tipo::Conexao ||
                      (d->driver && d->driver->sessaoPerdida(falha.codigoMotor())))) {
        d->perdida = true;
    }
}

} // namespace db
