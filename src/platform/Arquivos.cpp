#include "platform/Arquivos.h"

#include "util/Erro.h"

#include <QFile>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <QDir>
#include <QDirIterator>
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

#ifndef Q_OS_WIN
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
#endif

} // namespace

QString CaminhoArquivo(const QString& pasta, const QString& nome) {
    return pasta + SeparadorPasta + nome;
}

#ifndef Q_OS_WIN

QStringList ListaArquivos(const QString& pasta, const QString& prefixo) {
    QStringList nomes;
    DIR* dir = ::opendir(QFile::encodeName(CaminhoArquivo(pasta, QString())).constData());
    if (dir == nullptr) {
        return nomes;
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
        nomes.append(nome);
    }
    ::closedir(dir);
    return nomes;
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

void arquivos_detalhe::RenomeiaPorVinculo(const QString& origem, const QString& destino) {
    const QByteArray de = QFile::encodeName(origem);
    const QByteArray para = QFile::encodeName(destino);
    if (::link(de.constData(), para.constData()) != 0) {
        falhaArquivo(errno, origem);
    }
    if (::unlink(de.constData()) != 0) {
        // Leave the file under its old name only, as a refused rename would.
        const int codigo = errno;
        ::unlink(para.constData());
        falhaArquivo(codigo, origem);
    }
}

bool ApagaArquivo(const QString& caminho) {
    return ::unlink(QFile::encodeName(caminho).constData()) == 0;
}

QByteArray LeArquivo(const QString& caminho) {
    Descritor arquivo(::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_CLOEXEC));
    if (arquivo.fd() < 0) {
        falhaArquivo(errno, caminho);
    }
    QByteArray conteudo;
    char bloco[65536];
    for (;;) {
        const ssize_t lidos = ::read(arquivo.fd(), bloco, sizeof bloco);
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

void GravaArquivo(const QString& caminho, const QByteArray& conteudo) {
    Descritor arquivo(
        ::open(QFile::encodeName(caminho).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (arquivo.fd() < 0) {
        falhaArquivo(errno, caminho);
    }
    const char* dados = conteudo.constData();
    qsizetype falta = conteudo.size();
    while (falta > 0) {
        const ssize_t escritos = ::write(arquivo.fd(), dados, static_cast<size_t>(falta));
        if (escritos < 0) {
            if (errno == EINTR) {
                continue;
            }
            falhaArquivo(errno, caminho);
        }
        dados += escritos;
        falta -= escritos;
    }
    if (arquivo.fecha() != 0) {
        falhaArquivo(errno, caminho);
    }
}

#else

namespace {
[[noreturn]] void falhaArquivoWin(const QString& caminho) {
    const DWORD codigo = GetLastError();
    wchar_t* texto = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, codigo, 0, reinterpret_cast<wchar_t*>(&texto), 0, nullptr);
    const QString mensagem = QString::fromWCharArray(texto ? texto : L"").trimmed();
    LocalFree(texto);
    throw EArquivo(mensagem + QStringLiteral(" (") + caminho + u')');
}
} // namespace

QStringList ListaArquivos(const QString& pasta, const QString& prefixo) {
    QStringList nomes;
    QDirIterator it(pasta, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        if (it.fileName().startsWith(prefixo, Qt::CaseInsensitive)) {
            nomes.append(it.fileName());
        }
    }
    return nomes;
}

void RenomeiaSemSubstituir(const QString& origem, const QString& destino) {
    if (!MoveFileExW(reinterpret_cast<LPCWSTR>(origem.utf16()), reinterpret_cast<LPCWSTR>(destino.utf16()),
                     0)) {
        falhaArquivoWin(origem);
    }
}

void arquivos_detalhe::RenomeiaPorVinculo(const QString& origem, const QString& destino) {
    RenomeiaSemSubstituir(origem, destino);
}

bool ApagaArquivo(const QString& caminho) {
    return DeleteFileW(reinterpret_cast<LPCWSTR>(caminho.utf16())) != 0;
}

QByteArray LeArquivo(const QString& caminho) {
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        throw EArquivo(arquivo.errorString() + QStringLiteral(" (") + caminho + u')');
    }
    return arquivo.readAll();
}

void GravaArquivo(const QString& caminho, const QByteArray& conteudo) {
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        arquivo.write(conteudo) != conteudo.size() || !arquivo.flush()) {
        throw EArquivo(arquivo.errorString() + QStringLiteral(" (") + caminho + u')');
    }
}

#endif
