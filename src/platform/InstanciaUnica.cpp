/*
 * Tells whether another copy of the program is running by taking an exclusive lock on a file and
 * keeping it for the life of the process. The folder is chosen and checked first, then the file is
 * opened and checked through its descriptor, and only then is the lock tried. The constructor
 * throws nothing of its own: it ends with the descriptor kept, the mark busy or an error text set,
 * and callers read which.
 */
#include "platform/InstanciaUnica.h"

#include "platform/ExePath.h"
#include "platform/PastaEstado.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder only this user (or the system) can put entries in: owned by this user or root, and not
// writable by every user. A folder writable by the group is the administrator's choice and stays.
bool pastaPrivada(const struct stat& info) {
    return S_ISDIR(info.st_mode) && (info.st_uid == ::geteuid() || info.st_uid == 0) &&
           (info.st_mode & S_IWOTH) == 0;
}

bool runtimePrivado(const QString& pasta) {
    struct stat info {};
    // stat follows links, so the folder judged is the one the mark would really lie in. A folder
    // that cannot be examined counts as not private, and the choice moves on.
    return ::stat(QFile::encodeName(pasta).constData(), &info) == 0 && pastaPrivada(info);
}

QString textoErro(int codigo) {
    return QString::fromLocal8Bit(std::strerror(codigo));
}

} // namespace

QString PastaInstanciaUnica() {
    const QString estado = PastaEstadoEscolhida();
    // A chosen folder is not tested here. The constructor tests whichever folder comes out and
    // reports an error instead of falling back to another.
    if (!estado.isEmpty()) {
        return estado;
    }
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && runtimePrivado(runtime)) {
        return runtime;
    }
    return PastaEstado();
}

TInstanciaUnica::TInstanciaUnica(const QString& aNome, const QString& aPasta) {
    const QString pasta = aPasta.isEmpty() ? PastaInstanciaUnica() : aPasta;
    const QString arquivo = QDir(pasta).filePath(aNome + QStringLiteral(".lock"));
    struct stat infoPasta {};
    if (::stat(QFile::encodeName(pasta).constData(), &infoPasta) != 0) {
        erro_ = QStringLiteral("Não foi possível abrir a marca de instância única %1: %2")
                    .arg(arquivo, textoErro(errno));
        return;
    }
    if (!pastaPrivada(infoPasta)) {
        erro_ =
            QStringLiteral("A marca de instância única não pode ficar em %1: outros usuários gravam nessa "
                           "pasta (use QUELVANO_STATE_DIR)")
                .arg(pasta);
        return;
    }
    // O_NOFOLLOW: a link must not redirect the mark.
    const int fd =
        ::open(QFile::encodeName(arquivo).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        erro_ = QStringLiteral("Não foi possível abrir a marca de instância única %1: %2")
                    .arg(arquivo, textoErro(errno));
        return;
    }
    // O_CREAT leaves an existing file as it is, so its type and owner must be checked. fstat
    // judges the file that was opened, not whatever the path names by now.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        erro_ = QStringLiteral("A marca de instância única %1 não é um arquivo deste usuário").arg(arquivo);
        ::close(fd);
        return;
    }
    int r;
    // LOCK_NB makes a held mark answer at once; only an interruption by a signal is tried again.
    do {
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        // Kept aside because the calls that follow may change errno.
        const int codigo = errno;
        ocupada_ = codigo == EWOULDBLOCK;
        if (!ocupada_) {
            erro_ = QStringLiteral("Não foi possível travar a marca de instância única %1: %2")
                        .arg(arquivo, textoErro(codigo));
        }
        ::close(fd);
        return;
    }
    // Set only once the lock is held, so every earlier return leaves -1 and the destructor has
    // nothing to close.
    fd_ = fd;
}

TInstanciaUnica::~TInstanciaUnica() {
    // Closing drops the lock, but the file stays: if it were removed, two processes could each
    // lock a different file under the same name.
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool MarcaInstanciaOcupada(const QString& aNomeMarca, QString& erro) {
    // Held, never released: the lock goes with the process.
    static TInstanciaUnica* marca = new TInstanciaUnica(aNomeMarca);
    erro = marca->erro();
    return marca->ocupada();
}

bool ProgramaEstaRodando(const QString& Prog, QString& erro) {
    Q_UNUSED(Prog);
    return MarcaInstanciaOcupada(NomeExecutavel(), erro);
}
