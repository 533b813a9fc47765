/*
 * Lays out a disposable installation of the headless program and drives it as a child process.
 * Building an InstalacaoHeadless makes the folders, copies the executables and fills the settings
 * in memory only; usaServidor, when wanted, comes next, and gravaSconf must write the file before
 * a run. A test then drops requests with deixaPedido, while ProcessoHeadless gathers both output
 * streams and waits by polling through esperaAte. Results are read back from the exchange folders,
 * the collected output and the database.
 */
#include "support/HeadlessTeste.h"

#include "data/DM.h"
#include "platform/db/ConexaoAccessIsolada.h"
#include "platform/db/Consulta.h"
#include "support/FirebirdTeste.h"
#include "support/exchange_linhas.h"
#include "util/FormatoBR.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QThread>
#include <csignal>
#include <stdexcept>

bool esperaAte(const std::function<bool()>& condicao, int prazoMs) {
    QDeadlineTimer prazo(prazoMs);
    while (!condicao()) {
        if (prazo.hasExpired()) {
            // Asked once more after the deadline, so a condition that came true during the last
            // sleep still counts.
            return condicao();
        }
        // QProcess learns of new output and of the child's end through events; without this call a
        // condition on a process might never change.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

QString linhaClienteDemo(const QString& seq) {
    CamposConsulta campos;
    campos.seq = seq;
    // The customer's number is padded with zeros on the left; only the sequence number varies
    // between calls.
    campos.identificador = QStringLiteral("0000000052998224725");
    campos.loja = QStringLiteral("0001");
    return linhaConsulta(campos);
}

namespace {

void copiaExecutavel(const QString& origem, const QString& destino) {
    // QFile::copy refuses an existing destination, so copying twice to the same path throws.
    if (!QFile::copy(origem, destino) ||
        !QFile::setPermissions(destino, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadGroup | QFile::ExeGroup)) {
        throw std::runtime_error(("cannot copy " + origem + " to " + destino).toStdString());
    }
}

QString programaConstruido(ProgramaHeadless programa) {
    return programa == ProgramaHeadless::Quelvanod ? QStringLiteral(QUELVANOD_EXE)
                                                   : QStringLiteral(QUELVANO_EXE);
}

} // namespace

// gtest accepts only letters, digits and underscores in these names, and they must differ between
// the parameters.
std::string NomeProgramaHeadless(const ::testing::TestParamInfo<ProgramaHeadless>& info) {
    return info.param == ProgramaHeadless::Quelvanod ? "quelvanod" : "quelvano";
}

// gtest finds this overload by the argument's type and prints the program's name in failure
// messages instead of a raw enum value.
void PrintTo(ProgramaHeadless programa, std::ostream* os) {
    *os << (programa == ProgramaHeadless::Quelvanod ? "quelvanod" : "quelvano");
}

InstalacaoHeadless::InstalacaoHeadless(ProgramaHeadless aPrograma) : programa(aPrograma) {
    QDir raiz(base.pasta());
    if (!raiz.mkpath(QStringLiteral("exe")) || !raiz.mkpath(QStringLiteral("manda")) ||
        !raiz.mkpath(QStringLiteral("recebe"))) {
        throw std::runtime_error("cannot lay out the installation");
    }
    pastaExe = raiz.filePath(QStringLiteral("exe"));
    manda = raiz.filePath(QStringLiteral("manda"));
    recebe = raiz.filePath(QStringLiteral("recebe"));
    // A random 32-bit number in hexadecimal, padded to eight digits: 0x1a2b gives
    // "qvtest-00001a2b", and "qvtest-00001a2bd" for the service program.
    nomeExe = QStringLiteral("qvtest-") +
              QString::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, QLatin1Char('0'));
    if (programa == ProgramaHeadless::Quelvanod) {
        nomeExe += QLatin1Char('d');
    }
    exe = QDir(pastaExe).filePath(nomeExe);
    copiaExecutavel(programaConstruido(programa), exe);
    // The cheque registry reader, where the program looks for it: beside itself.
    copiaExecutavel(QStringLiteral(QUELVANO_CCF_EXE),
                    QDir(pastaExe).filePath(QString::fromLatin1(db::ConexaoAccessIsolada::NomePrograma)));

    sconf = SconfTeste::firebirdLocal(base.caminho());
    // Copied before the fields below are filled and before a test can edit sconf, so the queries
    // of this class keep reaching the database even when a test spoils the written settings.
    sconfBanco_ = sconf;
    sconf.campos[23] = manda;
    sconf.campos[24] = recebe;
    sconf.campos[29] = QStringLiteral("100");
}

QString InstalacaoHeadless::nomeMarca() const {
    // "qvtest-00001a2bd" gives "qvtest-00001a2b"; the window program's name is already the mark's.
    return programa == ProgramaHeadless::Quelvanod ? nomeExe.chopped(1) : nomeExe;
}

QString InstalacaoHeadless::copiaOutroPrograma() const {
    // Works in both directions: a service installation drops the final "d" and receives the window
    // program, a window installation adds it and receives the service. A second call throws,
    // because the sibling file already exists.
    const bool servico = programa == ProgramaHeadless::Quelvanod;
    const QString nome = servico ? nomeExe.chopped(1) : nomeExe + QLatin1Char('d');
    const QString caminho = QDir(pastaExe).filePath(nome);
    copiaExecutavel(programaConstruido(servico ? ProgramaHeadless::Quelvano : ProgramaHeadless::Quelvanod),
                    caminho);
    return caminho;
}

QStringList InstalacaoHeadless::argumentos(const QStringList& deQuelvano) const {
    QStringList r = deQuelvano;
    if (programa == ProgramaHeadless::Quelvanod) {
        r.removeAll(QStringLiteral("--headless"));
    }
    return r;
}

bool InstalacaoHeadless::usaServidor() {
    // Only the settings in memory change here, so this must come before gravaSconf for the program
    // to see the server.
    servidor_ = teste::servidorTeste();
    if (!servidor_) {
        return false;
    }
    baseServidor_ = std::make_unique<BaseServidorTeste>(*servidor_);
    // Both sets are redirected: sconf is what the program is told and sconfBanco_ is what the test
    // reads through. Changing only one would have them look at different databases.
    for (SconfTeste* s : {&sconf, &sconfBanco_}) {
        s->campos[1] = servidor_->endereco;
        s->campos[5] = baseServidor_->caminho();
        s->campos[8] = servidor_->usuario;
        s->campos[9] = servidor_->senha;
    }
    return true;
}

void InstalacaoHeadless::tiraBancoDoAr() const {
    // Filled only by usaServidor, once it has found a server; until then the database is an
    // embedded one with no server to shut it down.
    if (!baseServidor_) {
        throw std::runtime_error("the database is not on the test server");
    }
    teste::tiraBancoDoAr(*servidor_, baseServidor_->caminho());
}

void InstalacaoHeadless::voltaBancoAoAr() const {
    if (!baseServidor_) {
        throw std::runtime_error("the database is not on the test server");
    }
    teste::voltaBancoAoAr(*servidor_, baseServidor_->caminho());
}

void InstalacaoHeadless::gravaSconf() const {
    // Writes the fields as they stand now; a later change to sconf needs another call before the
    // next run.
    sconf.grava(sconfXml());
}

QString InstalacaoHeadless::sconfXml() const {
    return QDir(pastaExe).filePath(QStringLiteral("sconf.xml"));
}

QString InstalacaoHeadless::caminhoIni() const {
    return QDir(pastaExe).filePath(QStringLiteral("QUELVANO.ini"));
}

void InstalacaoHeadless::gravaIni(const QMap<QString, QString>& chaves) const {
    // Builds the file with CRLF line ends and Latin-1 text, keys in the map's sorted order: A -> 1
    // gives the section line and then A=1. Characters outside Latin-1 do not survive.
    QByteArray texto = "[COMPORTAMENTO]\r\n";
    for (auto it = chaves.cbegin(); it != chaves.cend(); ++it) {
        texto += (it.key() + QLatin1Char('=') + it.value()).toLatin1() + "\r\n";
    }
    QFile f(caminhoIni());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(texto) != texto.size()) {
        throw std::runtime_error("cannot write QUELVANO.ini");
    }
}

void InstalacaoHeadless::deixaPedido(const QString& nome, const QStringList& linhas) const {
    // Written under another name and renamed, as a terminal that is done writing.
    const QByteArray bytes = arquivoPedido(linhas);
    // Kept outside the send folder, so the service cannot pick up a half-written request, yet
    // under the same base folder, so placing it is a plain rename.
    const QString provisorio = QDir(base.pasta()).filePath(QStringLiteral("pedido.tmp"));
    QFile f(provisorio);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write a request");
    }
    // Closing flushes the buffered bytes; the file has to be complete before it gets its final
    // name.
    f.close();
    // QFile::rename does not overwrite, so a request of the same name still waiting in the folder
    // makes this throw.
    if (!QFile::rename(provisorio, QDir(manda).filePath(nome))) {
        throw std::runtime_error(("cannot place the request " + nome).toStdString());
    }
}

QByteArray InstalacaoHeadless::conteudo(const QString& pasta, const QString& nome) const {
    QFile f(QDir(pasta).filePath(nome));
    // Empty also stands for a file that exists but is empty or cannot be opened; existe tells a
    // missing one apart.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool InstalacaoHeadless::existe(const QString& pasta, const QString& nome) const {
    return QFile::exists(QDir(pasta).filePath(nome));
}

QStringList InstalacaoHeadless::arquivos(const QString& pasta) const {
    // Hidden and system entries are listed too, so that a leftover with a leading dot shows up in
    // a test's comparison.
    return QDir(pasta).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QList<QStringList> InstalacaoHeadless::linhasLog() const {
    // Declared before the query, so the query is destroyed first, while its connection still
    // exists.
    auto dm = base.conectaDM(sconfBanco_);
    db::Consulta q(dm->FCnxGestao);
    q.setTexto(QStringLiteral("SELECT COD_LOJA, DES_LOG, CAMINHO_MANDA, CAMINHO_RECEBE "
                              "FROM TAB_LOG_ONLINE_QUELVANO ORDER BY NUM_REGISTRO"));
    q.abre();
    QList<QStringList> r;
    for (; !q.eof(); q.proximo()) {
        r.append({QString::number(q.campoInteiro(QStringLiteral("COD_LOJA"))),
                  q.campoTexto(QStringLiteral("DES_LOG")), q.campoTexto(QStringLiteral("CAMINHO_MANDA")),
                  q.campoTexto(QStringLiteral("CAMINHO_RECEBE"))});
    }
    return r;
}

QStringList InstalacaoHeadless::descricoesLog() const {
    QStringList r;
    for (const QStringList& l : linhasLog()) {
        // Index 1 is DES_LOG in the rows that linhasLog builds.
        r << l[1];
    }
    return r;
}

std::unique_ptr<TDM> InstalacaoHeadless::conectaBanco() const {
    return base.conectaDM(sconfBanco_);
}

int InstalacaoHeadless::linhasRegistro() const {
    auto dm = base.conectaDM(sconfBanco_);
    db::Consulta q(dm->FCnxGestao);
    q.setTexto(QStringLiteral("SELECT COUNT(*) AS N FROM TAB_QUELVANO"));
    q.abre();
    // COUNT gives one row even for an empty table, so no end-of-data check is needed.
    return int(q.campoInteiro(QStringLiteral("N")));
}

QList<QStringList> InstalacaoHeadless::registro() const {
    auto dm = base.conectaDM(sconfBanco_);
    db::Consulta q(dm->FCnxGestao);
    // No ORDER BY: with several rows, a test must not rely on their order.
    q.setTexto(QStringLiteral("SELECT FINALIZADORA, VAL_VENDA, MENSAGEM FROM TAB_QUELVANO"));
    q.abre();
    QList<QStringList> r;
    for (; !q.eof(); q.proximo()) {
        r.append({q.campoTexto(QStringLiteral("FINALIZADORA")),
                  formatoGeral(q.campoMoeda(QStringLiteral("VAL_VENDA"))),
                  q.campoTexto(QStringLiteral("MENSAGEM"))});
    }
    return r;
}

QStringList InstalacaoHeadless::ambiente() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Replaces the inherited value entirely, so programs on the developer's own PATH cannot
    // influence a run.
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), marcas_.path());
    // No figures in the machine's node-exporter folder: a test that wants them names its own file.
    env.insert(QStringLiteral("QUELVANO_METRICS_FILE"), QString());
    // systemd sets this for processes whose output goes to the journal. Inherited from such a
    // session it would mislead the child, whose output goes to a pipe.
    env.remove(QStringLiteral("JOURNAL_STREAM"));
    return env.toStringList();
}

ProcessoHeadless::ProcessoHeadless(const InstalacaoHeadless& instalacao, const QStringList& argumentos)
    : ProcessoHeadless(instalacao.exe, instalacao.argumentos(argumentos), instalacao.ambiente()) {}

ProcessoHeadless::ProcessoHeadless(const QString& programa, const QStringList& argumentos,
                                   const QStringList& ambiente) {
    processo_.setProgram(programa);
    processo_.setArguments(argumentos);
    processo_.setEnvironment(ambiente);
}

ProcessoHeadless::~ProcessoHeadless() {
    // The child has to be gone before the installation's folders are removed, so a test declares
    // the InstalacaoHeadless first and the ProcessoHeadless after it.
    if (processo_.state() != QProcess::NotRunning) {
        processo_.kill();
        processo_.waitForFinished(10000);
    }
}

bool ProcessoHeadless::inicia(int prazoMs) {
    processo_.start();
    return processo_.waitForStarted(prazoMs);
}

void ProcessoHeadless::coleta() {
    // Reading empties QProcess's buffers, so the bytes are appended to the members. They stay
    // undecoded until asked for, which keeps a UTF-8 character split between two reads intact.
    saida_ += processo_.readAllStandardOutput();
    erros_ += processo_.readAllStandardError();
}

bool ProcessoHeadless::esperaAtivo(int prazoMs) {
    // The wait also stops when the process ends, so an early failure does not use up the time
    // limit; the state check after it turns that case into false.
    return esperaAte(
               [this] {
                   coleta();
                   return saida_.contains(QStringLiteral("Não Encontrou Arquivo").toUtf8()) ||
                          processo_.state() == QProcess::NotRunning;
               },
               prazoMs) &&
           processo_.state() == QProcess::Running;
}

bool ProcessoHeadless::esperaFim(int prazoMs) {
    const bool fim = esperaAte([this] { return processo_.state() == QProcess::NotRunning; }, prazoMs);
    // Picks up what the child wrote before ending, and is done on a timeout too, so that relato
    // can show it.
    coleta();
    return fim;
}

bool ProcessoHeadless::esperaErro(const QString& trecho, int prazoMs) {
    // Does not look at the process state: text written just before the exit is still found, but a
    // process that ends without it costs the whole time limit.
    return esperaAte(
        [this, &trecho] {
            coleta();
            return QString::fromUtf8(erros_).contains(trecho);
        },
        prazoMs);
}

void ProcessoHeadless::sinal(int numero) {
    const qint64 p = processo_.processId();
    // processId is 0 when nothing runs, and kill with 0 would signal the test's own process group.
    if (p > 0) {
        ::kill(static_cast<pid_t>(p), numero);
    }
}

bool ProcessoHeadless::rodando() const {
    return processo_.state() == QProcess::Running;
}

qint64 ProcessoHeadless::pid() const {
    return processo_.processId();
}

QString ProcessoHeadless::saida() {
    // Returns everything since the start, not just what is new, so repeated calls lose nothing.
    coleta();
    return QString::fromUtf8(saida_);
}

QString ProcessoHeadless::erros() {
    coleta();
    return QString::fromUtf8(erros_);
}

namespace {
// The priority prefix of the journal's informational lines.
const QString PrefixoInformacao = QStringLiteral("<6>");
} // namespace

namespace {

// The journal's priority of a line of standard error ("<3>..." is 3), -1 when it carries none.
int prioridadeDaLinha(const QString& linha) {
    // Accepts exactly one digit between the brackets: "<3>falha" gives 3, while "<12>x" gives -1
    // because its third character is not a bracket.
    if (linha.size() >= 3 && linha.at(0) == u'<' && linha.at(2) == u'>' && linha.at(1).isDigit()) {
        return linha.at(1).digitValue();
    }
    return -1;
}

QString semPrioridade(const QString& linha) {
    return prioridadeDaLinha(linha) >= 0 ? linha.mid(3) : linha;
}

} // namespace

QStringList ProcessoHeadless::linhasErro() {
    QStringList r;
    for (const QString& l : erros().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Of "<6>a", "<3>b" and "c", this leaves "b" and "c".
        if (!l.startsWith(PrefixoInformacao)) {
            r << semPrioridade(l);
        }
    }
    return r;
}

QStringList ProcessoHeadless::linhasJornal() {
    return linhasPrioridade(6);
}

QStringList ProcessoHeadless::linhasPrioridade(int prioridade) {
    QStringList r;
    for (const QString& l : erros().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Expects a single digit from 0 to 9. The value -1 would select the unmarked lines and cut
        // three characters of their text.
        if (prioridadeDaLinha(l) == prioridade) {
            r << l.mid(3);
        }
    }
    return r;
}

QStringList ProcessoHeadless::caixas() {
    QStringList r;
    // The priority is already stripped here, so a box line matches with or without one; those
    // marked "<6>" were left out before.
    for (const QString& l : linhasErro()) {
        if (l.startsWith(QStringLiteral("Quelvano - ")) || l.startsWith(QStringLiteral("Informação: "))) {
            r << l;
        }
    }
    return r;
}

QString ProcessoHeadless::relato() {
    // Standard error is given whole, standard output only by its last 2000 characters, since a
    // debug trace can grow long.
    return QStringLiteral("--- stderr:\n") + erros() + QStringLiteral("--- stdout (end):\n") +
           saida().right(2000);
}

int ProcessoHeadless::codigoSaida() const {
    return processo_.exitCode();
}

bool ProcessoHeadless::terminouNormalmente() const {
    // The state comes first because exitStatus says nothing useful about a process that is still
    // running.
    return processo_.state() == QProcess::NotRunning && processo_.exitStatus() == QProcess::NormalExit;
}

std::unique_ptr<QProcess> iniciaAuxiliar(const QString& pasta, const QString& nome,
                                         const QString& pastaEstado) {
    QDir().mkpath(pasta);
    const QString caminho = QDir(pasta).filePath(nome);
    copiaExecutavel(QStringLiteral("/bin/sleep"), caminho);
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    // Dropped first, so that a state folder set for the test run itself does not reach the helper
    // when pastaEstado is empty.
    ambiente.remove(QStringLiteral("QUELVANO_STATE_DIR"));
    if (!pastaEstado.isEmpty()) {
        ambiente.insert(QStringLiteral("QUELVANO_STATE_DIR"), pastaEstado);
    }
    p->setProcessEnvironment(ambiente);
    // The helper lives at most 60 seconds, and less if the caller lets go of the pointer:
    // destroying a QProcess kills its running child.
    p->start(caminho, {QStringLiteral("60")});
    if (!p->waitForStarted(10000)) {
        throw std::runtime_error(("cannot start " + caminho).toStdString());
    }
    return p;
}
