#include "platform/InstanciaUnica.h"

#include "platform/ExePath.h"
#include "platform/PastaEstado.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

struct LocalMarcas {
    QString pasta;
    bool compartilhada; // every user's: one mark per user
};

LocalMarcas localMarcas() {
    const QString estado = PastaEstadoEscolhida();
    if (!estado.isEmpty()) {
        return {estado, false};
    }
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(QString::fromLocal8Bit(runtime)).exists()) {
        return {QString::fromLocal8Bit(runtime), false};
    }
    return {QStringLiteral("/tmp"), true};
}

} // namespace

QString PastaInstanciaUnica() {
    return localMarcas().pasta;
}

TInstanciaUnica::TInstanciaUnica(const QString& aNome, const QString& aPasta) {
    const LocalMarcas local = aPasta.isEmpty() ? localMarcas() : LocalMarcas{aPasta, false};
    QString arquivo = aNome + QStringLiteral(".lock");
    if (local.compartilhada) {
        // /tmp is shared by every user: one mark per user keeps another user's file from
        // blocking (or being opened by) this one.
        arquivo = aNome + QLatin1Char('-') + QString::number(::getuid()) + QStringLiteral(".lock");
    }
    const QByteArray caminho = QFile::encodeName(QDir(local.pasta).filePath(arquivo));
    // O_NOFOLLOW: a link planted in a shared folder must not redirect the mark.
    const int fd = ::open(caminho.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return;
    }
    int r;
    do {
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        ocupada_ = errno == EWOULDBLOCK;
        ::close(fd);
        return;
    }
    fd_ = fd;
}

TInstanciaUnica::~TInstanciaUnica() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool MarcaInstanciaOcupada(const QString& aNomeMarca) {
    // Held, never released: the lock goes with the process.
    static TInstanciaUnica* marca = new TInstanciaUnica(aNomeMarca);
    return marca->ocupada();
}

bool ProgramaEstaRodando(const QString& Prog) {
    Q_UNUSED(Prog);
    return MarcaInstanciaOcupada(NomeExecutavel());
}
