// Throughput, latency and memory of the running exchange. A copy of the headless program runs on
// a demo database of its own (embedded, or on the test server with --tcp) while this program drops
// request files into its send folder and takes the replies from its receive folder, as the
// terminals do. Next to it, the floors: the same tick run in this process over files dropped
// beforehand, one tick over all of them, with four rules for the connection before each file.
//
//   bench_troca [--quick] [--files N] [--floor-files F] [--rows R] [--tcp] [--latency M]
//               [--delay-ms D] [--window W] [--buffers P] [--idle S] [--quelvano PATH] [--no-floor]
//               [--no-service]
//
//   --files N     request files through the running program (default 1000; --quick: 200)
//   --floor-files F  files through each floor (default 500; --quick: 100). The floors: one
//                 connection kept, nothing checked, the statements of each file in one transaction
//                 (the floor the running program is held to); the
//                 tick as it runs (its own connection rule); the connection re-opened per file, the
//                 new session opened before the old one is closed (warm: what the tick did before
//                 it kept its connection); and closed before each file (cold: every re-open opens
//                 the database afresh)
//   --rows R      consultations registered today before anything starts (default 0)
//   --buffers P   page cache of the demo database, in pages (gfix -buffers, before it is copied);
//                 the service keeps the database open, so its memory grows with the pages it
//                 touches up to this cache (the engine's default when not given)
//   --tcp         database on the server of scripts/firebird-server.sh (the QUELVANO_FB_* variables
//                 of its .env file, which scripts/bench-troca.sh reads)
//   --latency M   single requests, one at a time, for the latency (default 100; --quick: 20); as
//                 many again of one found customer (the credit customer of the mix)
//   --delay-ms D  with --tcp: the relay holds every answer of the server back D ms, as a database
//                 D ms away would (default 0)
//   --window W    requests waiting in the send folder at most (default and limit 1000: one per
//                 extension 000-999)
//   --idle S      seconds the running program is left idle while its CPU is measured (default 5;
//                 --quick: 2)
//   --quelvano    the program to copy and run: the service program quelvanod, or the window program
//                 quelvano, run with --headless (default: the service program of this build)
//
// Printed: files per second over the whole run; the per-file cost inside ticks (the gaps between
// replies, the timer's pauses left out) and CPU per file (every thread), each next to the floor
// that keeps one connection; the status codes of the replies; VmHWM/VmRSS after start, after 1000
// files and at the end; the latency percentiles of single requests, each dropped at a random
// moment of the timer's period; the CPU of the idle program. With --tcp every client connection
// goes through a counting relay (ProxyContagem), and the exchanges with the server per file are
// printed for each floor and for the running program: over a WAN each one costs a network delay.
// The machine's load average is printed too: wall times follow it, CPU times much less.
//
// The closing sequence of the program ends every process with its executable's name, so the
// program runs as a copy under a unique name in a temporary folder and is ended by SIGTERM.
//
// Installation files, request lines, the publishing of a request and the test server are the
// product's and the tests' own (GravaSCONF, MontaLinhaConsulta, GravaArquivoNovo and
// RenomeiaSemSubstituir, teste::servidorTeste), so the benchmark drives the program exactly as they do.
#include "ProxyContagem.h"
#include "data/EscritaSCONF.h"
#include "data/UCrypto.h"
#include "data/UUtilidades.h"
#include "exchange/IConexaoGestao.h"
#include "exchange/IControlesTroca.h"
#include "exchange/IMonitor.h"
#include "exchange/TerminalPDV.h"
#include "exchange/TrocaPDV.h"
#include "monitor/LogAplicacao.h"
#include "platform/Arquivos.h"
#include "platform/InstanciaUnica.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "shell/Inicializacao.h"
#include "shell/MensagemConsole.h"
#include "shell/ServicoQuelvano.h"
#include "support/BaseGestaoTeste.h"
#include "support/FirebirdTeste.h"
#include "util/Cp1252.h"
#include "util/DateTime.h"
#include "util/Erro.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <pwd.h>
#include <stdexcept>
#include <string>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Relogio = std::chrono::steady_clock;

double msEntre(Relogio::time_point a, Relogio::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

[[noreturn]] void falha(const QString& texto) {
    throw std::runtime_error(texto.toStdString());
}

constexpr int IntervaloMs = 500; // the exchange timer of the installation file (CAMPO_29)
constexpr int MaxExtensoes = 1000;
constexpr int EsperaRespostaMs = 60000;

struct Opcoes {
    int arquivos = 1000;
    int arquivosPiso = 500; // for each of the two floors
    int buffers = 0;        // gfix -buffers on the demo database; 0 leaves the engine's default
    int linhas = 0;
    bool tcp = false;
    int latencia = 100;
    int atrasoMs = 0;
    int ociosoS = 5;
    int janela = MaxExtensoes;
    bool piso = true;
    bool servico = true;
    QString quelvano = QStringLiteral(QUELVANOD_EXE);
};

// ---- database ---------------------------------------------------------------------------------

// `quantas` consultations of today from midnight on, one second apart, and the page cache of the
// database when `buffers` is more than 0; embedded.
void preparaBase(const QString& arquivo, int quantas, int buffers) {
    if (quantas > 0) {
        db::Conexao c;
        abreBaseEmbutida(c, arquivo);
        preencheRegistroDoDia(c, QDate::currentDate(), quantas);
    }
    if (buffers > 0) {
        QProcess gfix;
        gfix.setProcessEnvironment(teste::ambienteFerramentas());
        gfix.setProcessChannelMode(QProcess::MergedChannels);
        gfix.start(QStringLiteral("gfix"), {QStringLiteral("-buffers"), QString::number(buffers), arquivo});
        if (!gfix.waitForFinished(60000) || gfix.exitStatus() != QProcess::NormalExit ||
            gfix.exitCode() != 0) {
            falha(QStringLiteral("gfix -buffers failed: ") + QString::fromLocal8Bit(gfix.readAll()));
        }
    }
}

// ---- requests ---------------------------------------------------------------------------------

// A mix of what terminals ask, one of every outcome of the demo database.
struct Pedido {
    const char* identificador;
    const char* loja;
    const char* finalizadora;
    const char* oQue;
};
constexpr Pedido Mix[] = {
    {"52998224725", "0001", "A01", "credit customer"},
    {"52998224725", "0002", "A01", "credit customer, store 2"},
    {"52998224725", "0001", "A01", "credit customer (again)"},
    {"11144477735", "0001", "A03", "agreement customer"},
    {"39053344705", "0001", "A09", "web-agreement customer"},
    {"13579246828", "0002", "A01", "loyalty member"},
    {"71460238001", "0001", "A01", "customer with authorised person"},
    {"86121749024", "0001", "A01", "authorised person"},
    {"98765432000198", "0001", "A01", "company on credit"},
    {"12345678909", "0001", "A01", "CPF stored with leading zeros"},
    {"1234", "0001", "A01", "customer by code"},
    {"03141592667", "0001", "A01", "blocked"},
    {"16180339805", "0001", "A03", "in arrears, agreement suspended"},
    {"24681357928", "0001", "A01", "inactive in the store"},
    {"27182818205", "0001", "A01", "customer of another store"},
    {"98765432100", "0001", "A01", "blacklisted"},
    {"01234567890", "0001", "A01", "blacklisted, leading zero"},
    {"11222333000181", "0001", "A01", "blacklisted CNPJ"},
    {"22233344405", "0001", "A01", "not registered"},
    {"55566677720", "0001", "A01", "not registered"},
};
constexpr int TamanhoMix = static_cast<int>(std::size(Mix));

// The request file of the i-th request: one consultation line as a terminal writes it,
// Windows-1252, CR LF.
QByteArray conteudoPedido(int i) {
    const Pedido& p = Mix[i % TamanhoMix];
    PedidoConsultaPDV pedido;
    pedido.seq = i % 1000000;
    // The agreement tender asks for the agreement account.
    pedido.codigo = p.finalizadora[2] == '3' ? QStringLiteral("03") : QStringLiteral("01");
    pedido.identificador = QString::fromLatin1(p.identificador);
    pedido.loja = QString::fromLatin1(p.loja).toInt();
    pedido.pdv = 1 + i % 8;
    pedido.finalizadora = QString::fromLatin1(p.finalizadora);
    pedido.vendaCentavos = 1000 + (i * 7919) % 90000;
    pedido.operador = QStringLiteral("OPERADOR1");
    pedido.fiscal = QStringLiteral("FISCAL0000000001");
    return paraCp1252(MontaLinhaConsulta(pedido)) + "\r\n";
}

QString extensao(int e) {
    return QString::number(e).rightJustified(3, u'0');
}

// Written under another name and renamed into place, as a terminal publishes a request; the
// rename never replaces.
void depoePedido(const QString& manda, int ext, const QByteArray& conteudo) {
    const QString temporario = QStringLiteral("BENCH.") + extensao(ext);
    GravaArquivoNovo(manda, temporario, conteudo);
    RenomeiaSemSubstituir(CaminhoArquivo(manda, temporario),
                          CaminhoArquivo(manda, QStringLiteral("RETAG.") + extensao(ext)));
}

// Reads and removes a reply; its text.
QByteArray tomaResposta(const QString& recebe, int ext) {
    const QString caminho = recebe + QStringLiteral("/RETAG.") + extensao(ext);
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) {
        falha(QStringLiteral("cannot read reply ") + caminho);
    }
    const QByteArray texto = f.readAll();
    f.close();
    if (!QFile::remove(caminho)) {
        falha(QStringLiteral("cannot remove reply ") + caminho);
    }
    return texto;
}

// Replies appearing in the receive folder (published by rename, or by a hard link where the file
// system refuses the atomic rename), told by inotify as they appear.
class ObservaRespostas {
public:
    explicit ObservaRespostas(const QString& pasta) : pasta_(pasta) {
        fd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (fd_ < 0 ||
            ::inotify_add_watch(fd_, QFile::encodeName(pasta).constData(), IN_MOVED_TO | IN_CREATE) < 0) {
            falha(QStringLiteral("inotify: ") + QString::fromLocal8Bit(std::strerror(errno)));
        }
    }
    ~ObservaRespostas() { ::close(fd_); }
    ObservaRespostas(const ObservaRespostas&) = delete;
    ObservaRespostas& operator=(const ObservaRespostas&) = delete;

    // Extensions of the replies that appeared, waiting up to `ms` for the first; empty on timeout.
    std::vector<int> espera(int ms) {
        const auto limite = Relogio::now() + std::chrono::milliseconds(ms);
        std::vector<int> exts;
        while (exts.empty()) {
            const auto resta =
                std::chrono::duration_cast<std::chrono::milliseconds>(limite - Relogio::now()).count();
            pollfd p{fd_, POLLIN, 0};
            if (resta <= 0 || ::poll(&p, 1, static_cast<int>(resta)) <= 0) {
                break;
            }
            le(exts);
        }
        return exts;
    }

private:
    // Every pending event; only the temporary names of replies (RETTMP) are left out.
    void le(std::vector<int>& exts) {
        alignas(inotify_event) char buf[65536];
        for (;;) {
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0) {
                break;
            }
            for (ssize_t pos = 0; pos < n;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(buf + pos);
                if (ev->mask & IN_Q_OVERFLOW) {
                    // Events lost: the folder itself says which replies are there.
                    for (const QString& nome :
                         QDir(pasta_).entryList({QStringLiteral("RETAG.*")}, QDir::Files)) {
                        anota(nome, exts);
                    }
                } else if (ev->len > 0) {
                    anota(QFile::decodeName(ev->name), exts);
                }
                pos += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            }
        }
    }

    static void anota(const QString& nome, std::vector<int>& exts) {
        if (nome.startsWith(QStringLiteral("RETAG.")) && nome.size() == 9) {
            bool ok = false;
            const int e = nome.mid(6).toInt(&ok);
            if (ok) {
                exts.push_back(e);
            }
        }
    }

    QString pasta_;
    int fd_ = -1;
};

// ---- process figures --------------------------------------------------------------------------

struct Memoria {
    long hwmKb = 0;
    long rssKb = 0;
};

Memoria memoriaDe(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    Memoria m;
    if (!f.open(QIODevice::ReadOnly)) {
        return m;
    }
    for (const QByteArray& linha : f.readAll().split('\n')) {
        if (linha.startsWith("VmHWM:")) {
            m.hwmKb = linha.mid(6).trimmed().split(' ').value(0).toLong();
        } else if (linha.startsWith("VmRSS:")) {
            m.rssKb = linha.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    return m;
}

// CPU time (user + system, every thread) of a process, in ms.
double cpuMsDe(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray s = f.readAll();
    const QList<QByteArray> campos = s.mid(s.lastIndexOf(')') + 2).split(' ');
    const double ticks = campos.value(11).toDouble() + campos.value(12).toDouble();
    return ticks * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double cpuMsProprio() {
    rusage r{};
    ::getrusage(RUSAGE_SELF, &r);
    auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(r.ru_utime) + ms(r.ru_stime);
}

// The load average of the machine: the benchmark shares it.
QByteArray cargaMaquina() {
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray("?");
}

double percentil(std::vector<double> v, double p) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// ---- one installation: database copy, folders, sconf.xml ---------------------------------------

struct Instalacao {
    QString bin;
    QString manda;
    QString recebe;
    QString banco; // the database file
    bool bancoNoServidor = false;

    Instalacao(const QString& raiz, const QString& nome, const QString& base,
               const std::optional<teste::ServidorTeste>& srv) {
        bin = raiz + u'/' + nome + QStringLiteral("/bin");
        manda = raiz + u'/' + nome + QStringLiteral("/manda");
        recebe = raiz + u'/' + nome + QStringLiteral("/recebe");
        for (const QString& p : {bin, manda, recebe}) {
            if (!QDir().mkpath(p)) {
                falha(QStringLiteral("cannot create ") + p);
            }
        }
        QMap<int, QString> campos{
            {3, QStringLiteral("0")},
            {6, QStringLiteral("gds32.dll")},
            {7, QString()},
            {15, QStringLiteral("C:\\CheqSAT\\ccf.mdb")},
            {20, QStringLiteral("300,00")},
            {21, QStringLiteral("1")},
            {23, manda},
            {24, recebe},
            {25, QStringLiteral("DEFAULT")},
            {26, QStringLiteral("CONSULTAR CHEQUES")},
            {29, QString::number(IntervaloMs)},
        };
        if (srv) {
            // The server reads the file as its own user.
            banco = srv->pastaDados + QStringLiteral("/qvbench-%1-%2.fdb").arg(::getpid()).arg(nome);
            copia(base, banco);
            const passwd* fb = ::getpwnam("firebird");
            if (fb == nullptr || ::chown(QFile::encodeName(banco).constData(), fb->pw_uid, fb->pw_gid) != 0) {
                falha(QStringLiteral("cannot hand ") + banco + QStringLiteral(" to user firebird"));
            }
            bancoNoServidor = true;
            campos[1] = srv->endereco;
            campos[8] = srv->usuario;
            campos[9] = srv->senha;
        } else {
            banco = raiz + u'/' + nome + QStringLiteral("/GESTAO.FDB");
            copia(base, banco);
            campos[1] = QStringLiteral("localhost");
            campos[8] = QStringLiteral("SYSDBA");
            campos[9] = QStringLiteral("masterkey");
        }
        campos[5] = banco;
        // As the back-office suite writes it, obscured with this environment's key.
        GravaSCONF(bin + QStringLiteral("/sconf.xml"), campos, ChaveSCONF(), true);
    }
    ~Instalacao() {
        if (bancoNoServidor) {
            QFile::remove(banco);
        }
    }
    Instalacao(const Instalacao&) = delete;
    Instalacao& operator=(const Instalacao&) = delete;

    void limpaRespostas() const {
        for (const QString& n : QDir(recebe).entryList({QStringLiteral("RETAG.*")}, QDir::Files)) {
            QFile::remove(recebe + u'/' + n);
        }
    }

private:
    static void copia(const QString& de, const QString& para) {
        QFile::remove(para);
        if (!QFile::copy(de, para)) {
            falha(QStringLiteral("cannot copy the database to ") + para);
        }
        QFile::setPermissions(para, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ReadGroup | QFileDevice::WriteGroup);
    }
};

// ---- the floors: the tick in this process ------------------------------------------------------

// The exchanges with the server so far; zero without the relay (embedded).
std::uint64_t idasAte(const ProxyContagem* proxy) {
    return proxy != nullptr ? proxy->contagem().idas : 0;
}

struct Resultado {
    int arquivos = 0;
    double wallMs = 0;
    double cpuMs = 0;
    std::uint64_t idas = 0; // exchanges with the server (through the relay)
};

// The connection before each file, for the floors that do not use the service's own rule. Kept,
// the file's statements run in one transaction, as the service runs them, with no check of the
// session besides.
class ConexaoPiso : public IConexaoGestao {
public:
    enum class Regra { Mantida, Reaberta };
    ConexaoPiso(db::Conexao& conexao, Regra regra) : conexao_(conexao), regra_(regra) {}
    bool Conectar(QString& erro, bool) override {
        try {
            if (regra_ == Regra::Reaberta) {
                conexao_.reabre();
            } else {
                if (!conexao_.aberta()) {
                    conexao_.abre();
                }
                conexao_.iniciaTransacaoMantendoSessao();
            }
            return true;
        } catch (const EQuelvano& e) {
            erro = e.mensagem();
            return false;
        }
    }
    void ConfirmaArquivo() override {
        if (conexao_.emTransacao()) {
            conexao_.confirmaTransacao();
        }
    }
    void DesfazArquivo() noexcept override { conexao_.desfazTransacao(); }

private:
    db::Conexao& conexao_;
    Regra regra_;
};

// The folders, the switch and the monitor of the service, for a tick built here.
class ControlesPiso : public IControlesTroca, public IMonitor {
public:
    ControlesPiso(const Instalacao& inst, TErrosDepuracao& erros) : inst_(inst), erros_(erros) {}
    bool tsPrincipalLigado() const override { return true; }
    QString PathManda() const override { return inst_.manda; }
    QString PathRecebe() const override { return inst_.recebe; }
    void GravaMTabErro(const QString& DesErro) override { erros_.GravaMTabErro(DesErro); }
    void PR_ModoDepuracao(const QString& pValor) override { erros_.PR_ModoDepuracao(pValor); }
    void appevPrincipalException(const QString& m) override { erros_.appevPrincipalException(m); }

private:
    const Instalacao& inst_;
    TErrosDepuracao& erros_;
};

struct Piso {
    Resultado mantida;  // one connection kept, nothing checked: the floor
    Resultado tick;     // the tick as it runs, with the service's own connection rule
    Resultado reaberta; // re-opened per file, new session first (warm)
    Resultado fria;     // closed before each file: every re-open opens the database afresh
    // One file per tick, each a consultation of a customer that is found (the mix's first).
    Resultado mantidaEncontrado;
    Resultado tickEncontrado;
};

// The floors take turns in batches, so that the machine's load weighs on all of them alike.
Piso medePiso(const Instalacao& inst, int arquivos, const ProxyContagem* proxy) {
    TMensagemConsole mensagens;
    AmbienteSistema ambiente{
        inst.bin, [](const QString& nome) { return qEnvironmentVariable(nome.toLocal8Bit().constData()); }};
    TServicoQuelvano servico(mensagens, ambiente);
    TLogAplicacao log(servico.dm);
    if (ExecutaInicializacao(servico, mensagens, log).encerrar) {
        falha(QStringLiteral("floor: the start-up asked to end"));
    }
    // As the headless program does: a service has no switch to click.
    servico.setTsPrincipal(true);
    // The ticks are called here; the timer never fires without an event loop.
    servico.troca.tmStatusSaldoCli.stop();

    // The same steps as the service's tick, with another connection rule.
    ControlesPiso controles(inst, servico.errosDepuracao);
    ConexaoPiso mantida(servico.dm.FCnxGestao, ConexaoPiso::Regra::Mantida);
    ConexaoPiso reaberta(servico.dm.FCnxGestao, ConexaoPiso::Regra::Reaberta);
    auto troca = [&](IConexaoGestao& conexao) {
        return std::make_unique<TrocaPDV>(
            TrocaPDV::Dependencias{controles, conexao, servico.avaliacao, servico.retorno, servico.senha,
                                   servico.registro, controles, servico.fechamento});
    };
    const std::unique_ptr<TrocaPDV> trocaMantida = troca(mantida);
    const std::unique_ptr<TrocaPDV> trocaReaberta = troca(reaberta);

    // One tick over `quantos` files; cold: one tick per file, the connection closed before each.
    auto lote = [&](int inicio, int quantos, Resultado& r, TrocaPDV& t, bool frio, bool encontrado = false) {
        const auto tick = [&] {
            const double cpu0 = cpuMsProprio();
            const std::uint64_t idas0 = idasAte(proxy);
            const auto t0 = Relogio::now();
            if (frio) {
                servico.dm.FCnxGestao.fecha();
            }
            t.tmStatusSaldoCliTimer();
            t.tmStatusSaldoCli.stop();
            const auto t1 = Relogio::now();
            r.cpuMs += cpuMsProprio() - cpu0;
            r.wallMs += msEntre(t0, t1);
            r.idas += idasAte(proxy) - idas0;
        };
        for (int k = 0; k < quantos; ++k) {
            depoePedido(inst.manda, k, conteudoPedido(encontrado ? (inicio + k) * TamanhoMix : inicio + k));
            if (frio || encontrado) {
                tick();
            }
        }
        if (!frio && !encontrado) {
            tick();
        }
        r.arquivos += quantos;
        const int respostas =
            static_cast<int>(QDir(inst.recebe).entryList({QStringLiteral("RETAG.*")}, QDir::Files).size());
        if (respostas != quantos) {
            falha(QStringLiteral("floor: %1 replies for %2 requests; errors: %3")
                      .arg(respostas)
                      .arg(quantos)
                      .arg(servico.dm.MTabErro.quantidade()));
        }
        inst.limpaRespostas();
    };
    Resultado aquecimento;
    lote(0, 2 * TamanhoMix, aquecimento, servico.troca, false);
    Piso piso;
    constexpr int Lote = 50;
    for (int feitos = 0; feitos < arquivos; feitos += Lote) {
        const int n = std::min(Lote, arquivos - feitos);
        lote(feitos, n, piso.mantida, *trocaMantida, false);
        lote(feitos, n, piso.tick, servico.troca, false);
        lote(feitos, n, piso.reaberta, *trocaReaberta, false);
        lote(feitos, n, piso.fria, *trocaReaberta, true);
        lote(feitos, std::min(n, 10), piso.mantidaEncontrado, *trocaMantida, false, true);
        lote(feitos, std::min(n, 10), piso.tickEncontrado, servico.troca, false, true);
    }
    servico.troca.tmStatusSaldoCli.stop();
    return piso;
}

// ---- the running program ----------------------------------------------------------------------

class ProgramaRodando {
public:
    ProgramaRodando(const Instalacao& inst, const QString& original) : inst_(inst) {
        nome_ = QStringLiteral("qvbench-%1")
                    .arg(QRandomGenerator::system()->generate() & 0xFFFFFF, 6, 16, QChar(u'0'));
        exe_ = inst.bin + u'/' + nome_;
        if (!QFile::copy(original, exe_)) {
            falha(QStringLiteral("cannot copy ") + original);
        }
        QFile::setPermissions(exe_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        proc_.setWorkingDirectory(inst.bin);
        proc_.setStandardOutputFile(inst.bin + QStringLiteral("/stdout.txt"));
        proc_.setStandardErrorFile(inst.bin + QStringLiteral("/stderr.txt"));
        // The figures go to a file of the run's own, written as a service writes them, never into the
        // machine's node-exporter folder.
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("QUELVANO_METRICS_FILE"), inst.bin + QStringLiteral("/quelvano.prom"));
        proc_.setProcessEnvironment(ambiente);
        // The service program is always headless; the window program is told to be.
        const bool servico = QFileInfo(original).fileName().endsWith(u'd');
        proc_.start(exe_, servico ? QStringList{} : QStringList{QStringLiteral("--headless")});
        if (!proc_.waitForStarted(30000)) {
            falha(QStringLiteral("cannot start ") + exe_);
        }
    }
    ~ProgramaRodando() { termina(); }
    ProgramaRodando(const ProgramaRodando&) = delete;
    ProgramaRodando& operator=(const ProgramaRodando&) = delete;

    qint64 pid() const { return proc_.processId(); }
    QString nome() const { return nome_; }
    bool vivo() const { return proc_.state() != QProcess::NotRunning; }

    // SIGTERM to this process only; the closing sequence then ends it.
    void termina() {
        if (proc_.state() == QProcess::NotRunning) {
            return;
        }
        ::kill(static_cast<pid_t>(proc_.processId()), SIGTERM);
        if (!proc_.waitForFinished(30000)) {
            ::kill(static_cast<pid_t>(proc_.processId()), SIGKILL);
            proc_.waitForFinished(5000);
        }
        // The program's single-instance mark stays behind by design; its name is this copy's own.
        const QString pasta = PastaInstanciaUnica();
        QFile::remove(pasta + u'/' + nome_ + QStringLiteral(".lock"));
    }

    QByteArray erros() const {
        QFile f(inst_.bin + QStringLiteral("/stderr.txt"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    const Instalacao& inst_;
    QString nome_;
    QString exe_;
    QProcess proc_;
};

__attribute__((format(printf, 1, 2))) void imprime(const char* formato, ...) {
    va_list args;
    va_start(args, formato);
    std::vprintf(formato, args);
    va_end(args);
    std::fflush(stdout);
}

// One request at a time: the reply, and how long it took, in ms.
std::pair<QByteArray, double> umPedido(const Instalacao& inst, ObservaRespostas& obs, ProgramaRodando& prog,
                                       int i, int ext) {
    const QByteArray conteudo = conteudoPedido(i);
    const auto t0 = Relogio::now();
    depoePedido(inst.manda, ext, conteudo);
    for (;;) {
        const std::vector<int> exts = obs.espera(EsperaRespostaMs);
        if (exts.empty()) {
            falha((prog.vivo() ? QStringLiteral("no reply within %1 ms").arg(EsperaRespostaMs)
                               : QStringLiteral("the program ended")) +
                  QStringLiteral("; its errors:\n") + QString::fromLocal8Bit(prog.erros()) +
                  QStringLiteral("\nsend folder: ") + QDir(inst.manda).entryList(QDir::Files).join(u' ') +
                  QStringLiteral("; receive folder: ") + QDir(inst.recebe).entryList(QDir::Files).join(u' '));
        }
        if (std::find(exts.begin(), exts.end(), ext) != exts.end()) {
            const double ms = msEntre(t0, Relogio::now());
            return {tomaResposta(inst.recebe, ext), ms};
        }
    }
}

void medeServico(const Opcoes& o, const Instalacao& inst, const std::optional<Resultado>& piso,
                 const ProxyContagem* proxy) {
    ObservaRespostas obs(inst.recebe);
    ProgramaRodando prog(inst, o.quelvano);
    imprime("service: %s (pid %lld) started\n", prog.nome().toLocal8Bit().constData(),
            static_cast<long long>(prog.pid()));

    // The mix, one request of each, which also waits until the program answers at all.
    imprime("request mix (one file each, reply shown):\n");
    for (int i = 0; i < TamanhoMix; ++i) {
        const auto [resposta, ms] = umPedido(inst, obs, prog, i, i);
        imprime("  %-14s %-32s -> %s\n", Mix[i].identificador, Mix[i].oQue,
                deCp1252(resposta).simplified().left(70).toUtf8().constData());
    }
    const Memoria memInicio = memoriaDe(prog.pid());

    // Throughput: up to `janela` requests wait in the send folder; each reply taken frees its
    // extension for the next request.
    const int janela = std::min({o.janela, MaxExtensoes, o.arquivos});
    std::vector<Relogio::time_point> chegadas;
    chegadas.reserve(static_cast<std::size_t>(o.arquivos));
    std::optional<Memoria> mem1000;
    std::map<QByteArray, int> porResposta;
    int enviados = 0;
    int feitos = 0;
    const double cpu0 = cpuMsDe(prog.pid());
    const std::uint64_t idas0 = idasAte(proxy);
    const auto t0 = Relogio::now();
    for (; enviados < janela; ++enviados) {
        depoePedido(inst.manda, enviados, conteudoPedido(enviados));
    }
    while (feitos < o.arquivos) {
        const std::vector<int> exts = obs.espera(EsperaRespostaMs);
        if (exts.empty()) {
            falha(prog.vivo() ? QStringLiteral("no reply within %1 ms (%2 of %3 done)")
                                    .arg(EsperaRespostaMs)
                                    .arg(feitos)
                                    .arg(o.arquivos)
                              : QStringLiteral("the program ended: ") + QString::fromLocal8Bit(prog.erros()));
        }
        const auto agora = Relogio::now();
        for (const int ext : exts) {
            const QByteArray resposta = tomaResposta(inst.recebe, ext);
            ++porResposta[deCp1252(resposta).simplified().section(u' ', 1, 1).left(3).toLatin1()];
            chegadas.push_back(agora);
            ++feitos;
            if (feitos == 1000) {
                mem1000 = memoriaDe(prog.pid());
            }
            if (enviados < o.arquivos) {
                depoePedido(inst.manda, ext, conteudoPedido(enviados++));
            }
        }
    }
    const auto t1 = Relogio::now();
    const double cpuServico = cpuMsDe(prog.pid()) - cpu0;
    const std::uint64_t idasServico = idasAte(proxy) - idas0;
    const Memoria memFim = memoriaDe(prog.pid());

    // Per-file cost while a tick runs: the gaps between replies, leaving out the timer's pauses
    // between ticks.
    double ativo = 0;
    int gaps = 0;
    for (std::size_t k = 1; k < chegadas.size(); ++k) {
        const double g = msEntre(chegadas[k - 1], chegadas[k]);
        if (g < IntervaloMs / 2.0) {
            ativo += g;
            ++gaps;
        }
    }
    const double wall = msEntre(t0, t1);
    const double custo = gaps > 0 ? ativo / gaps : 0;
    imprime("service: %d files in %.2f s = %.1f files/s (window %d, timer %d ms)\n", o.arquivos, wall / 1e3,
            o.arquivos * 1e3 / wall, janela, IntervaloMs);
    imprime("service: per-file cost inside ticks %.2f ms (%d gaps), CPU %.2f ms/file\n", custo, gaps,
            cpuServico / o.arquivos);
    if (piso) {
        const double custoPiso = piso->wallMs / piso->arquivos;
        imprime("service / kept-connection floor: files/s %.2f (whole run), %.2f (inside ticks); CPU per "
                "file %.2f\n",
                custoPiso / (wall / o.arquivos), custoPiso / custo,
                (cpuServico / o.arquivos) / (piso->cpuMs / piso->arquivos));
    }
    if (proxy != nullptr) {
        imprime("service: %.1f exchanges with the server per file\n",
                static_cast<double>(idasServico) / o.arquivos);
    }
    imprime("replies by status code:");
    for (const auto& [k, n] : porResposta) {
        imprime(" [%s]:%d", deCp1252(k).toUtf8().constData(), n);
    }
    imprime("\n");
    imprime("memory kB: after start VmHWM %ld VmRSS %ld", memInicio.hwmKb, memInicio.rssKb);
    if (mem1000) {
        imprime("; after 1000 files VmHWM %ld VmRSS %ld", mem1000->hwmKb, mem1000->rssKb);
    }
    if (o.arquivos != 1000) {
        imprime("; after %d files VmHWM %ld VmRSS %ld", o.arquivos, memFim.hwmKb, memFim.rssKb);
    }
    if (mem1000 && o.arquivos > 1000 && mem1000->hwmKb > 0) {
        imprime(" (VmHWM %d / 1000: %.3f)", o.arquivos,
                static_cast<double>(memFim.hwmKb) / static_cast<double>(mem1000->hwmKb));
    }
    imprime("\n");

    // Latency: one request at a time, each dropped at a random moment of the timer's period.
    if (o.latencia > 0) {
        std::vector<double> lat;
        const std::uint64_t idasLat0 = idasAte(proxy);
        for (int i = 0; i < o.latencia; ++i) {
            std::this_thread::sleep_for(
                std::chrono::microseconds(QRandomGenerator::global()->bounded(IntervaloMs * 1000)));
            lat.push_back(umPedido(inst, obs, prog, i, i % MaxExtensoes).second);
        }
        imprime("latency (%d single requests, timer %d ms, rename into place -> reply): p50 %.1f ms, p99 "
                "%.1f ms, "
                "min %.1f, max %.1f",
                o.latencia, IntervaloMs, percentil(lat, 0.5), percentil(lat, 0.99),
                *std::min_element(lat.begin(), lat.end()), *std::max_element(lat.begin(), lat.end()));
        if (proxy != nullptr) {
            imprime("; %.1f exchanges with the server per request",
                    static_cast<double>(idasAte(proxy) - idasLat0) / o.latencia);
        }
        imprime("\n");

        // The same, for one customer that is found: the exchanges of one consultation.
        std::vector<double> latEncontrado;
        const std::uint64_t idasEnc0 = idasAte(proxy);
        for (int i = 0; i < o.latencia; ++i) {
            std::this_thread::sleep_for(
                std::chrono::microseconds(QRandomGenerator::global()->bounded(IntervaloMs * 1000)));
            latEncontrado.push_back(umPedido(inst, obs, prog, i * TamanhoMix, i % MaxExtensoes).second);
        }
        imprime("found customer (%d single requests): p50 %.1f ms, p99 %.1f ms", o.latencia,
                percentil(latEncontrado, 0.5), percentil(latEncontrado, 0.99));
        if (proxy != nullptr) {
            imprime("; %.1f exchanges with the server per request",
                    static_cast<double>(idasAte(proxy) - idasEnc0) / o.latencia);
        }
        imprime("\n");
    }

    // Idle: nothing arrives; the timer still lists the send folder at every tick.
    if (o.ociosoS > 0) {
        const double cpuOcioso0 = cpuMsDe(prog.pid());
        const std::uint64_t idasOcioso0 = idasAte(proxy);
        std::this_thread::sleep_for(std::chrono::seconds(o.ociosoS));
        imprime("idle for %d s: CPU %.2f ms per second", o.ociosoS,
                (cpuMsDe(prog.pid()) - cpuOcioso0) / o.ociosoS);
        if (proxy != nullptr) {
            imprime(", %llu exchanges with the server",
                    static_cast<unsigned long long>(idasAte(proxy) - idasOcioso0));
        }
        imprime("\n");
    }

    // Standard error is the journal: one informational line ("<6>") per reply, the rest errors.
    QByteArray erros;
    long long linhasJornal = 0;
    for (const QByteArray& linha : prog.erros().split('\n')) {
        if (linha.startsWith("<6>")) {
            ++linhasJornal;
        } else if (!linha.isEmpty()) {
            erros += linha + '\n';
        }
    }
    imprime("journal lines of published replies: %lld\n", linhasJornal);
    imprime("error lines written by the service: %lld\n", static_cast<long long>(erros.count('\n')));
    if (!erros.isEmpty()) {
        imprime("first error lines:\n%s\n", erros.left(600).constData());
    }
    prog.termina();
    imprime("load average at the end: %s\n", cargaMaquina().constData());
}

int executa(const Opcoes& o) {
    QTemporaryDir raiz(QDir::tempPath() + QStringLiteral("/qvbench-XXXXXX"));
    if (!raiz.isValid()) {
        falha(QStringLiteral("no temporary folder"));
    }
    // The installations name the counting relay; the server's own address is printed.
    std::optional<teste::ServidorTeste> srv;
    std::unique_ptr<ProxyContagem> proxy;
    QString enderecoServidor;
    if (o.tcp) {
        srv = teste::servidorTeste();
        if (!srv || srv->pastaDados.isEmpty()) {
            falha(QStringLiteral("--tcp: ") + teste::motivoSemServidor());
        }
        enderecoServidor = srv->endereco;
        bool ok = false;
        const int porta = srv->endereco.section(u'/', 1, 1).toInt(&ok);
        proxy =
            std::make_unique<ProxyContagem>(srv->endereco.section(u'/', 0, 0), ok ? porta : 3050, o.atrasoMs);
        srv->endereco = QStringLiteral("127.0.0.1/%1").arg(proxy->porta());
    }
    imprime("database: %s; rows already today: %d; files: %d; page buffers: %d; load average: %s\n",
            srv ? ("TCP " + enderecoServidor.toStdString() + " through a counting relay, answers held " +
                   std::to_string(o.atrasoMs) + " ms")
                      .c_str()
                : "embedded",
            o.linhas, o.arquivos, o.buffers, cargaMaquina().constData());
    const QString base = raiz.filePath(QStringLiteral("base.fdb"));
    criaBaseGestao(base, ConteudoBase::Demo);
    if (o.linhas > 0 || o.buffers > 0) {
        preparaBase(base, o.linhas, o.buffers);
    }

    std::optional<Resultado> piso;
    if (o.piso) {
        Instalacao inst(raiz.path(), QStringLiteral("piso"), base, srv);
        const Piso p = medePiso(inst, o.arquivosPiso, proxy.get());
        for (const auto& [nome, r] :
             {std::pair{"kept connection", p.mantida}, std::pair{"the tick as it runs", p.tick},
              std::pair{"warm re-open per file", p.reaberta}, std::pair{"cold re-open per file", p.fria},
              std::pair{"kept, found customer", p.mantidaEncontrado},
              std::pair{"tick, found customer", p.tickEncontrado}}) {
            imprime("floor, %-22s %d files in %.2f s = %7.1f files/s; per file %.2f ms wall, %.2f ms CPU",
                    nome, r.arquivos, r.wallMs / 1e3, r.arquivos * 1e3 / r.wallMs, r.wallMs / r.arquivos,
                    r.cpuMs / r.arquivos);
            if (proxy) {
                imprime(", %.1f exchanges", static_cast<double>(r.idas) / r.arquivos);
            }
            imprime("\n");
        }
        piso = p.mantida;
    }
    if (o.servico) {
        Instalacao inst(raiz.path(), QStringLiteral("servico"), base, srv);
        medeServico(o, inst, piso, proxy.get());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    Opcoes o;
    bool ok = true;
    auto numero = [&](int& i) {
        bool lido = false;
        const int v = i + 1 < a.size() ? a.at(++i).toInt(&lido) : 0;
        ok = ok && lido && v >= 0;
        return v;
    };
    for (int i = 1; i < a.size(); ++i) {
        const QString& x = a.at(i);
        if (x == u"--quick") {
            o.arquivos = 200;
            o.arquivosPiso = 100;
            o.latencia = 20;
            o.ociosoS = 2;
        } else if (x == u"--files") {
            o.arquivos = numero(i);
        } else if (x == u"--floor-files") {
            o.arquivosPiso = numero(i);
        } else if (x == u"--buffers") {
            o.buffers = numero(i);
        } else if (x == u"--rows") {
            o.linhas = numero(i);
        } else if (x == u"--idle") {
            o.ociosoS = numero(i);
        } else if (x == u"--latency") {
            o.latencia = numero(i);
        } else if (x == u"--delay-ms") {
            o.atrasoMs = numero(i);
        } else if (x == u"--window") {
            o.janela = numero(i);
        } else if (x == u"--tcp") {
            o.tcp = true;
        } else if (x == u"--no-floor") {
            o.piso = false;
        } else if (x == u"--no-service") {
            o.servico = false;
        } else if (x == u"--quelvano" && i + 1 < a.size()) {
            o.quelvano = a.at(++i);
        } else {
            ok = false;
        }
    }
    if (!ok || o.arquivos <= 0 || o.janela <= 0) {
        std::fprintf(stderr,
                     "usage: bench_troca [--quick] [--files N] [--floor-files F] [--rows R] [--tcp] "
                     "[--latency M] [--delay-ms D] [--window W] [--buffers P] [--idle S] [--quelvano PATH] "
                     "[--no-floor] "
                     "[--no-service]\n");
        return 2;
    }
    try {
        return executa(o);
    } catch (const EQuelvano& e) {
        std::fprintf(stderr, "bench_troca: %s\n", e.mensagem().toLocal8Bit().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_troca: %s\n", e.what());
    }
    return 1;
}
