/*
 * Delegates the reading of an Access database to a child process, so a crash or hang in the
 * reading ends that child and reaches the caller as an EBancoDados. Requests and replies are
 * packed string lists that travel over the child's standard input and output, one reply per
 * request. Opening starts the child if needed and sends it the driver name and parameters;
 * counting then sends the table, column and values. Two flags keep separate facts: aberta_ is what
 * the caller asked for, arquivoNoLeitor_ is whether the present child has the file open. A count
 * can therefore replace a dead child and open the file again unnoticed.
 */
#include "platform/db/ConexaoAccessIsolada.h"

#include "platform/ExePath.h"
#include "platform/db/AccessMdb.h"
#include "platform/db/ProtocoloAccess.h"
#include "util/Erro.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

namespace db {

namespace protocolo = protocolo_access;

namespace {

// A reader asked to end (its input closed) has this long before it is killed.
constexpr int PrazoEncerramentoMs = 1000;

QProcessEnvironment ambienteDoLeitor() {
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    // keys() returns a list of its own, so removing entries inside the loop does not disturb the
    // iteration.
    for (const QString& nome : ambiente.keys()) {
        if (nome.startsWith(QLatin1String("QUELVANO_"))) {
            ambiente.remove(nome);
        }
    }
    return ambiente;
}

QString& programaEscolhido() {
    static QString programa;
    return programa;
}

// Checks a number received from the reader before it is cast to the enum. The range relies on
// Conexao being the first kind and Conversao the last; a kind declared outside them would be
// refused as an invalid reply.
bool tipoValido(int tipo) {
    return tipo >= static_cast<int>(EBancoDados::Tipo::Conexao) &&
           tipo <= static_cast<int>(EBancoDados::Tipo::Conversao);
}

} // namespace

ConexaoAccessIsolada::ConexaoAccessIsolada() = default;

// True for failures that a later attempt may not meet: the file could not be reached, or the
// reader itself failed. Other engine codes give false.
bool ConexaoAccessIsolada::falhaPassageira(const EBancoDados& e) {
    return e.codigoMotor() == ConexaoAccess::CodigoArquivoInacessivel ||
           e.codigoMotor() == CodigoLeitorFalhou;
}

ConexaoAccessIsolada::~ConexaoAccessIsolada() {
    fecha();
}

QString ConexaoAccessIsolada::ProgramaPadrao() {
    if (!programaEscolhido().isEmpty()) {
        return programaEscolhido();
    }
    return QDir(PastaExecutavel()).filePath(QLatin1String(NomePrograma));
}

// Shared by every connection in the process that has no program of its own; an empty string brings
// back the default path.
void ConexaoAccessIsolada::setProgramaPadrao(const QString& programa) {
    programaEscolhido() = programa;
}

void ConexaoAccessIsolada::setPrograma(const QString& programa) {
    programa_ = programa;
}

// Limits the start of the reader and, separately, each request. With -1 both wait without limit.
void ConexaoAccessIsolada::setPrazoMs(int prazoMs) {
    prazoMs_ = prazoMs;
}

void ConexaoAccessIsolada::setDriverName(const QString& nome) {
    parametros_.setDriverName(nome);
}

QString ConexaoAccessIsolada::driverName() const {
    return parametros_.driverName();
}

void ConexaoAccessIsolada::limpaParametros() {
    parametros_.limpa();
}

// Parameters reach the reader only when it opens the file. A change made while open stays unseen
// until then, which may also be a count that has to replace the reader.
void ConexaoAccessIsolada::setParametro(const QString& nome, const QString& valor) {
    parametros_.define(nome, valor);
}

QString ConexaoAccessIsolada::parametro(const QString& nome) const {
    return parametros_.valor(nome);
}

QString ConexaoAccessIsolada::arquivo() const {
    return parametro(QStringLiteral("Database"));
}

void ConexaoAccessIsolada::abre() {
    if (aberta_) {
        return;
    }
    if (!leitorAtivo()) {
        iniciaLeitor();
    }
    // When this raises, aberta_ stays false. If the reader itself replied with the error it keeps
    // running, and the next abre reuses it.
    abreNoLeitor();
    aberta_ = true;
}

void ConexaoAccessIsolada::fecha() noexcept {
    aberta_ = false;
    encerraLeitor();
}

std::int64_t ConexaoAccessIsolada::contaLinhas(const QString& tabela, const QString& coluna,
                                               const QStringList& valores) {
    if (!aberta_) {
        throw EBancoDados(QStringLiteral("Conexão com o banco de dados Access não está aberta"),
                          EBancoDados::Tipo::Conexao);
    }
    // A reader that ended since the last call (killed from outside) is replaced before the request
    // is sent; one that dies while answering fails this call.
    if (!leitorAtivo()) {
        iniciaLeitor();
    }
    if (!arquivoNoLeitor_) {
        abreNoLeitor();
    }
    QStringList pedido{QString::fromLatin1(protocolo::PedidoConta), tabela, coluna};
    pedido += valores;
    const QStringList resposta = pede(pedido);
    bool numero = false;
    // A good reply has two fields, the OK mark and the count: "12" gives 12, while "abc", "-3" or
    // a missing field ends the reader and raises.
    const std::int64_t n = resposta.size() == 2 ? resposta.at(1).toLongLong(&numero) : 0;
    if (!numero || n < 0) {
        falhaLeitor(QStringLiteral("O leitor do banco de dados Access %1 respondeu de forma inválida")
                        .arg(arquivo()));
    }
    return n;
}

pid_t ConexaoAccessIsolada::pidLeitor() const {
    return leitor_ ? static_cast<pid_t>(leitor_->processId()) : 0;
}

bool ConexaoAccessIsolada::leitorAtivo() {
    if (!leitor_) {
        return false;
    }
    // Takes note of an end that happened meanwhile, without waiting.
    leitor_->waitForFinished(0);
    return leitor_->state() == QProcess::Running;
}

void ConexaoAccessIsolada::iniciaLeitor() {
    // Discards a reader that has already ended, along with its state, before another takes its
    // place.
    encerraLeitor();
    const QString programa = programa_.isEmpty() ? ProgramaPadrao() : programa_;
    auto leitor = std::make_unique<QProcess>();
    leitor->setProgram(programa);
    leitor->setProcessEnvironment(ambienteDoLeitor());
    // The reader writes nothing on standard error itself (the library's complaints are silenced
    // there as here); a report of a checking build reaches the caller's.
    leitor->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    leitor->start(QIODevice::ReadWrite);
    if (!leitor->waitForStarted(prazoMs_)) {
        const QString erro = leitor->errorString();
        leitor->kill();
        leitor->waitForFinished(PrazoEncerramentoMs);
        throw EBancoDados(
            QStringLiteral("Não foi possível iniciar o leitor do banco de dados Access (%1): %2")
                .arg(programa, erro),
            EBancoDados::Tipo::Conexao, CodigoLeitorFalhou);
    }
    leitor_ = std::move(leitor);
    // Bytes left by the former reader would otherwise be taken as the start of this one's first
    // reply.
    recebidos_.clear();
    arquivoNoLeitor_ = false;
}

void ConexaoAccessIsolada::abreNoLeitor() {
    QStringList pedido{QString::fromLatin1(protocolo::PedidoAbre), driverName()};
    // Names and values alternate after the first two fields, so two parameters make a request of
    // six fields.
    for (const auto& p : parametros_.lista()) {
        pedido << p.first << p.second;
    }
    if (pede(pedido).size() != 1) {
        falhaLeitor(QStringLiteral("O leitor do banco de dados Access %1 respondeu de forma inválida")
                        .arg(arquivo()));
    }
    arquivoNoLeitor_ = true;
}

QStringList ConexaoAccessIsolada::pede(const QStringList& pedido) {
    // One deadline covers the whole exchange: with 5000 ms, a partial reply after 3000 ms leaves
    // 2000 ms for the rest.
    const QDeadlineTimer prazo(prazoMs_);
    leitor_->write(protocolo::empacota(pedido));
    for (;;) {
        // Output is read before the process state is tested, so a reply sent just before the
        // reader ended still counts.
        recebidos_ += leitor_->readAllStandardOutput();
        QStringList resposta;
        const protocolo::Leitura leitura = protocolo::desempacota(recebidos_, resposta);
        if (leitura == protocolo::Leitura::Completa && recebidos_.isEmpty()) {
            if (resposta.value(0) == QLatin1String(protocolo::RespostaOk)) {
                return resposta;
            }
            // value() yields an empty string past the end, so a short reply fails the checks below
            // instead of reading out of range.
            bool tipoNumero = false;
            bool codigoNumero = false;
            const int tipo = resposta.value(1).toInt(&tipoNumero);
            const std::int64_t codigo = resposta.value(2).toLongLong(&codigoNumero);
            if (resposta.size() == 4 && resposta.at(0) == QLatin1String(protocolo::RespostaErro) &&
                tipoNumero && codigoNumero && tipoValido(tipo)) {
                // The reader is sound: its connection failed, and it stays for the next request.
                throw EBancoDados(resposta.at(3), static_cast<EBancoDados::Tipo>(tipo), codigo);
            }
        }
        if (leitura != protocolo::Leitura::Incompleta) {
            // Something else than one reply, or more than one.
            falhaLeitor(QStringLiteral("O leitor do banco de dados Access %1 respondeu de forma inválida")
                            .arg(arquivo()));
        }
        if (leitor_->state() != QProcess::Running) {
            falhaLeitor(
                QStringLiteral("O leitor do banco de dados Access %1 terminou sem responder; o arquivo pode "
                               "estar danificado")
                    .arg(arquivo()));
        }
        if (prazo.hasExpired()) {
            falhaLeitor(QStringLiteral("O leitor do banco de dados Access %1 não respondeu em %2 ms")
                            .arg(arquivo())
                            .arg(prazoMs_));
        }
        // A false result can also mean that time ran out or the reader ended; the next pass
        // reports those two.
        if (!leitor_->waitForReadyRead(static_cast<int>(prazo.remainingTime())) &&
            leitor_->state() == QProcess::Running && !prazo.hasExpired()) {
            // Running, but its output is gone: it can no longer answer.
            falhaLeitor(
                QStringLiteral("O leitor do banco de dados Access %1 terminou sem responder; o arquivo pode "
                               "estar danificado")
                    .arg(arquivo()));
        }
    }
}

// Never returns, and callers rely on that. The reader is killed so that a late answer cannot be
// taken for the reply to the next request. aberta_ is left alone, which lets the next count start
// a new reader.
void ConexaoAccessIsolada::falhaLeitor(const QString& motivo) {
    if (leitor_) {
        leitor_->kill();
        leitor_->waitForFinished(PrazoEncerramentoMs);
        leitor_.reset();
    }
    recebidos_.clear();
    arquivoNoLeitor_ = false;
    throw EBancoDados(motivo, EBancoDados::Tipo::Comando, CodigoLeitorFalhou);
}

void ConexaoAccessIsolada::encerraLeitor() noexcept {
    if (!leitor_) {
        return;
    }
    try {
        // End of input is the signal to finish. A reader that ignores it is killed, so this takes
        // about two seconds at worst.
        leitor_->closeWriteChannel();
        if (!leitor_->waitForFinished(PrazoEncerramentoMs)) {
            leitor_->kill();
            leitor_->waitForFinished(PrazoEncerramentoMs);
        }
        leitor_.reset();
    } catch (...) {
    }
    recebidos_.clear();
    arquivoNoLeitor_ = false;
}

} // namespace db
