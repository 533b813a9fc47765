// The Linux implementation of Arquivos.h (a port to another system brings its own file).
#include "platform/Arquivos.h"

#include "util/Erro.h"

#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The hidden name a new file is written under before it takes its own: the name it will take and
// a random tail, so two writes never meet and nothing planted there can be opened by mistake.
QString nomeProvisorio(const QString& nome) {
    return u'.' + nome + u'.' +
           QString::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, u'0');
}

// RENAME_NOREPLACE of <linux/fs.h>, spelled here so the header's other names stay out.
constexpr unsigned RenomeiaSemSubstituicao = 1U;

// The platform's error text, with the path it concerns, for the error list.
[[noreturn]] void falhaArquivo(int codigo, const QString& caminho) {
    throw EArquivo(QString::fromLocal8Bit(std::strerror(codigo)) + QStringLiteral(" (") + caminho + u')');
}

bool comecaCom(const char* nome, const QByteArray& prefixo) {
    for (qsizetype i = 0; i < prefixo.size(); ++i) {
        const char c = nome[i];
        if (c == '\0') {
            return false;
        }
        const auto minuscula = [](char x) { return (x >= 'A' && x <= 'Z') ? char(x - 'A' + 'a') : x; };
        if (minuscula(c) != minuscula(prefixo[i])) {
            return false;
        }
    }
    return true;
}

TipoEntrada tipoDoModo(mode_t modo) {
    if (S_ISREG(modo)) {
        return TipoEntrada::Arquivo;
    }
    if (S_ISDIR(modo)) {
        return TipoEntrada::Pasta;
    }
    if (S_ISLNK(modo)) {
        return TipoEntrada::Link;
    }
    if (S_ISFIFO(modo)) {
        return TipoEntrada::Pipe;
    }
    if (S_ISSOCK(modo)) {
        return TipoEntrada::Socket;
    }
    if (S_ISCHR(modo) || S_ISBLK(modo)) {
        return TipoEntrada::Dispositivo;
    }
    return TipoEntrada::Outro;
}

// The kind the listing tells, without a look at the entry; Ausente when the file system keeps it.
TipoEntrada tipoDaListagem(unsigned char tipo) {
    switch (tipo) {
    case DT_REG:
        return TipoEntrada::Arquivo;
    case DT_DIR:
        return TipoEntrada::Pasta;
    case DT_LNK:
        return TipoEntrada::Link;
    case DT_FIFO:
        return TipoEntrada::Pipe;
    case DT_SOCK:
        return TipoEntrada::Socket;
    case DT_CHR:
    case DT_BLK:
        return TipoEntrada::Dispositivo;
    default:
        return TipoEntrada::Ausente;
    }
}

class Descritor {
public:
    explicit Descritor(int fd) : fd_(fd) {}
    Descritor(const Descritor&) = delete;
    Descritor& operator=(const Descritor&) = delete;
    ~Descritor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int fd() const { return fd_; }
    // Closes now and reports the result: a write can still fail at the close (network folders).
    int fecha() {
        const int r = ::close(fd_);
        fd_ = -1;
        return r;
    }

private:
    int fd_;
};

QByteArray leDescritor(int fd, const QString& caminho) {
    QByteArray conteudo;
    char bloco[65536];
    for (;;) {
        const ssize_t lidos = ::read(fd, bloco, sizeof bloco);
        if (lidos < 0) {
            if (errno == EINTR) {
                continue;
            }
            falhaArquivo(errno, caminho);
        }
        if (lidos == 0) {
            break;
        }
        conteudo.append(bloco, lidos);
    }
    return conteudo;
}

// File systems whose files may be written from another machine, where this kernel cannot see
// every writer; on some of them (NFS without a delegation, CIFS without an oplock) a lease is
// refused whether or not anyone writes. The name is the file system's, for the operator.
QString sistemaRemoto(int fd) {
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0) {
        return {};
    }
    struct Sistema {
        std::uint32_t magico;
        const char* nome;
    };
    static constexpr Sistema remotos[] = {
        {0x6969U, "nfs"},       {0xFF534D42U, "cifs"},   {0xFE534D42U, "smb2"}, {0x517BU, "smb"},
        {0x65735546U, "fuse"},  {0x00C36400U, "ceph"},   {0x01021997U, "9p"},   {0x5346414FU, "afs"},
        {0x6B414653U, "afs"},   {0x73757245U, "coda"},   {0x564CU, "ncp"},      {0x01161970U, "gfs2"},
        {0x7461636FU, "ocfs2"}, {0x0BD00BD0U, "lustre"},
    };
    const auto magico = static_cast<std::uint32_t>(info.f_type);
    for (const Sistema& s : remotos) {
        if (s.magico == magico) {
            return QStringLiteral("sistema de arquivos %1").arg(QLatin1String(s.nome));
        }
    }
    return {};
}

// A read lease on a descriptor open for reading: the kernel grants it only while no process has
// the file open for writing, and a writer that opens the file while it is held waits until it is
// released. Held from the check through the rename and the read of a claim.
class LeaseLeitura {
public:
    explicit LeaseLeitura(int fd) : fd_(fd) {
        if (::fcntl(fd_, F_SETLEASE, F_RDLCK) != 0) {
            erro_ = errno;
        }
    }
    LeaseLeitura(const LeaseLeitura&) = delete;
    LeaseLeitura& operator=(const LeaseLeitura&) = delete;
    ~LeaseLeitura() {
        if (erro_ == 0) {
            ::fcntl(fd_, F_SETLEASE, F_UNLCK);
        }
    }
    // 0 when held; EAGAIN while another process has the file open for writing.
    int erro() const { return erro_; }

private:
    int fd_;
    int erro_ = 0;
};

// Why a lease could not tell, for the operator: the same text for the same cause.
QString motivoSemLease(int codigo) {
    if (codigo == EACCES || codigo == EPERM) {
        return QStringLiteral("arquivo de outro usuário, sem CAP_LEASE");
    }
    return QStringLiteral("sistema de arquivos não permite: ") +
           QString::fromLocal8Bit(std::strerror(codigo));
}

// A writer that opens a file while this process holds a lease on it makes the kernel send SIGIO,
// whose default action would end the program. Ignored, unless some code installed a handler.
void protegeDoAvisoDeLease() {
    static const bool feito = [] {
        struct sigaction atual {};
        if (::sigaction(SIGIO, nullptr, &atual) == 0 && atual.sa_handler == SIG_DFL) {
            struct sigaction acao {};
            acao.sa_handler = SIG_IGN;
            sigemptyset(&acao.sa_mask);
            ::sigaction(SIGIO, &acao, nullptr);
        }
        return true;
    }();
    (void)feito;
}

} // namespace

QString CaminhoArquivo(const QString& pasta, const QString& nome) {
    return pasta + SeparadorPasta + nome;
}

QString DescreveTipoEntrada(TipoEntrada tipo) {
    switch (tipo) {
    case TipoEntrada::Ausente:
        return QStringLiteral("ausente");
    case TipoEntrada::Arquivo:
        return QStringLiteral("arquivo comum");
    case TipoEntrada::Pasta:
        return QStringLiteral("pasta");
    case TipoEntrada::Link:
        return QStringLiteral("link simbólico");
    case TipoEntrada::Pipe:
        return QStringLiteral("pipe nomeado");
    case TipoEntrada::Socket:
        return QStringLiteral("socket");
    case TipoEntrada::Dispositivo:
        return QStringLiteral("dispositivo");
    case TipoEntrada::Outro:
        break;
    }
    return QStringLiteral("tipo desconhecido");
}

QStringList ListaArquivos(const QString& pasta, const QString& prefixo) {
    QStringList nomes;
    for (const EntradaPasta& e : ListaEntradas(pasta, prefixo)) {
        nomes.append(e.nome);
    }
    return nomes;
}

PedidoTomado TomaPedido(const QString& pasta, const QString& nome, const QString& nomeTomado) {
    return arquivos_detalhe::TomaPedido(pasta, nome, nomeTomado, arquivos_detalhe::GanchosTomada{});
}

TipoEntrada TipoDaEntrada(const QString& caminho) {
    struct stat info {};
    if (::lstat(QFile::encodeName(caminho).constData(), &info) != 0) {
        return TipoEntrada::Ausente;
    }
    return tipoDoModo(info.st_mode);
}

QList<EntradaPasta> ListaEntradas(const QString& pasta, const QString& prefixo) {
    QList<EntradaPasta> entradas;
    DIR* dir = ::opendir(QFile::encodeName(CaminhoArquivo(pasta, QString())).constData());
    if (dir == nullptr) {
        return entradas;
    }
    const QByteArray prefixoBytes = QFile::encodeName(prefixo);
    while (const dirent* entrada = ::readdir(dir)) {
        if (!comecaCom(entrada->d_name, prefixoBytes)) {
            continue;
        }
        const QByteArray bytes(entrada->d_name);
        const QString nome = QFile::decodeName(bytes);
        if (QFile::encodeName(nome) != bytes) {
            continue;
        }
        TipoEntrada tipo = tipoDaListagem(entrada->d_type);
        if (tipo == TipoEntrada::Ausente) {
            struct stat info {};
            if (::fstatat(::dirfd(dir), entrada->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
                continue; // gone since the listing
            }
            tipo = tipoDoModo(info.st_mode);
        }
        entradas.append({nome, tipo});
    }
    ::closedir(dir);
    return entradas;
}

PedidoTomado arquivos_detalhe::TomaPedido(const QString& pasta, const QString& nome,
                                          const QString& nomeTomado, const GanchosTomada& ganchos) {
    protegeDoAvisoDeLease();
    const QString caminho = CaminhoArquivo(pasta, nome);
    const QString caminhoTomado = CaminhoArquivo(pasta, nomeTomado);
    const QByteArray bytes = QFile::encodeName(caminho);
    PedidoTomado pedido;

    // A first look opens nothing: a pipe would wake a writer waiting for a reader, a device may act
    // on being opened.
    struct stat visto {};
    if (::lstat(bytes.constData(), &visto) != 0) {
        falhaArquivo(errno, caminho);
    }
    pedido.tipo = tipoDoModo(visto.st_mode);
    if (pedido.tipo != TipoEntrada::Arquivo) {
        return pedido;
    }
    // The entry may have changed since: the open follows no link and never waits, and the open
    // file is what is checked.
    Descritor arquivo(::open(bytes.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (arquivo.fd() < 0) {
        const int codigo = errno;
        if (codigo == ELOOP) {
            pedido.tipo = TipoEntrada::Link;
            return pedido;
        }
        if (codigo == EWOULDBLOCK) {
            // Another process holds a lease on it (a file server caching it for a client that may
            // still write): as good as open for writing.
            pedido.emEscrita = true;
            return pedido;
        }
        falhaArquivo(codigo, caminho);
    }
    struct stat aberto {};
    if (::fstat(arquivo.fd(), &aberto) != 0) {
        falhaArquivo(errno, caminho);
    }
    pedido.tipo = tipoDoModo(aberto.st_mode);
    if (pedido.tipo != TipoEntrada::Arquivo) {
        return pedido;
    }

    std::optional<LeaseLeitura> lease;
    pedido.semVerificacao = sistemaRemoto(arquivo.fd());
    if (pedido.semVerificacao.isEmpty()) {
        lease.emplace(arquivo.fd());
        if (lease->erro() == EAGAIN) {
            pedido.emEscrita = true;
            return pedido;
        }
        if (lease->erro() != 0) {
            pedido.semVerificacao = motivoSemLease(lease->erro());
        }
    }

    if (ganchos.antesDeRenomear) {
        ganchos.antesDeRenomear();
    }
    RenomeiaSemSubstituir(caminho, caminhoTomado);
    if (ganchos.aposRenomear) {
        ganchos.aposRenomear();
    }
    // The claim must have taken the file that was checked: another entry may have taken the
    // request's name in between. It is put back for a later tick; when its name is taken once
    // more, it goes under a hidden name of its own, out of the clean-up's way, since nobody checked
    // whether its writer is done with it.
    struct stat tomado {};
    if (::lstat(QFile::encodeName(caminhoTomado).constData(), &tomado) != 0 ||
        tomado.st_dev != aberto.st_dev || tomado.st_ino != aberto.st_ino) {
        QString guardado;
        try {
            RenomeiaSemSubstituir(caminhoTomado, caminho);
        } catch (const EArquivo&) {
            const QString oculto = CaminhoArquivo(pasta, nomeProvisorio(nome));
            if (::rename(QFile::encodeName(caminhoTomado).constData(),
                         QFile::encodeName(oculto).constData()) == 0) {
                guardado = QStringLiteral("; guardado como ") + oculto;
            }
        }
        throw EArquivo(QStringLiteral("Arquivo substituído durante a tomada (") + caminho + u')' + guardado);
    }
    pedido.conteudo = leDescritor(arquivo.fd(), caminhoTomado);
    return pedido;
}

void RenomeiaSemSubstituir(const QString& origem, const QString& destino) {
    const QByteArray de = QFile::encodeName(origem);
    const QByteArray para = QFile::encodeName(destino);
    if (::syscall(SYS_renameat2, AT_FDCWD, de.constData(), AT_FDCWD, para.constData(),
                  RenomeiaSemSubstituicao) == 0) {
        return;
    }
    const int codigo = errno;
    if (codigo == EINVAL || codigo == ENOSYS) {
        arquivos_detalhe::RenomeiaPorVinculo(origem, destino);
        return;
    }
    falhaArquivo(codigo, origem);
}

void arquivos_detalhe::RenomeiaPorVinculo(const QString& origem, const QString& destino,
                                          const std::function<void()>& entreVinculoERemocao) {
    const QByteArray de = QFile::encodeName(origem);
    const QByteArray para = QFile::encodeName(destino);
    if (::link(de.constData(), para.constData()) != 0) {
        falhaArquivo(errno, origem);
    }
    if (entreVinculoERemocao) {
        entreVinculoERemocao();
    }
    // The old name is taken away whole, whatever stands there now, to a name nobody else uses;
    // an unlink by name could delete a file that took it since the link.
    const QString nomeOrigem = origem.mid(origem.lastIndexOf(SeparadorPasta) + 1);
    const QByteArray oculto =
        QFile::encodeName(origem.left(origem.size() - nomeOrigem.size()) + nomeProvisorio(nomeOrigem));
    if (::rename(de.constData(), oculto.constData()) != 0) {
        // Leave the file under its old name only, as a refused rename would.
        const int codigo = errno;
        ::unlink(para.constData());
        falhaArquivo(codigo, origem);
    }
    struct stat vinculado {};
    struct stat retirado {};
    const bool mesmo = ::lstat(para.constData(), &vinculado) == 0 &&
                       ::lstat(oculto.constData(), &retirado) == 0 && vinculado.st_dev == retirado.st_dev &&
                       vinculado.st_ino == retirado.st_ino;
    // Another file took the old name after the link: it goes back, never replacing.
    if (!mesmo && ::link(oculto.constData(), de.constData()) != 0) {
        return;
    }
    ::unlink(oculto.constData());
}

bool ApagaArquivo(const QString& caminho) {
    return ::unlink(QFile::encodeName(caminho).constData()) == 0;
}

QByteArray LeArquivo(const QString& caminho) {
    Descritor arquivo(::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_CLOEXEC));
    if (arquivo.fd() < 0) {
        falhaArquivo(errno, caminho);
    }
    return leDescritor(arquivo.fd(), caminho);
}

TipoEntrada GravaArquivoNovo(const QString& pasta, const QString& nome, const QByteArray& conteudo) {
    const QString destino = CaminhoArquivo(pasta, nome);
    // Created here and now: O_EXCL refuses any entry already there, a link included.
    QByteArray provisorio;
    int fd = -1;
    for (int tentativa = 0; fd < 0; ++tentativa) {
        provisorio = QFile::encodeName(CaminhoArquivo(pasta, nomeProvisorio(nome)));
        fd = ::open(provisorio.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || tentativa == 20)) {
            falhaArquivo(errno, destino);
        }
    }
    Descritor arquivo(fd);
    const auto falha = [&](int codigo) {
        ::unlink(provisorio.constData());
        falhaArquivo(codigo, destino);
    };
    const char* dados = conteudo.constData();
    qsizetype falta = conteudo.size();
    while (falta > 0) {
        const ssize_t escritos = ::write(arquivo.fd(), dados, static_cast<size_t>(falta));
        if (escritos < 0) {
            if (errno == EINTR) {
                continue;
            }
            falha(errno);
        }
        dados += escritos;
        falta -= escritos;
    }
    if (arquivo.fecha() != 0) {
        falha(errno);
    }
    const TipoEntrada anterior = TipoDaEntrada(destino);
    if (anterior == TipoEntrada::Pasta) {
        falha(EISDIR);
    }
    if (::rename(provisorio.constData(), QFile::encodeName(destino).constData()) != 0) {
        falha(errno);
    }
    return anterior;
}
