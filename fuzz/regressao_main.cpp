// Runs saved inputs through a fuzz target without the fuzzing engine, so that the seed corpus and
// every input that once found a fault are checked by the normal test suite, with any compiler:
//   <alvo>_regressao FOLDER|FILE...
// A folder gives its files in name order. A finding aborts the program, which fails the test.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho);

namespace {

bool roda(const QString& arquivo) {
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(arquivo));
        return false;
    }
    const QByteArray bytes = f.readAll();
    std::fprintf(stderr, "%s\n", qPrintable(arquivo));
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                           static_cast<std::size_t>(bytes.size()));
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    int entradas = 0;
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        const QString caminho = QString::fromLocal8Bit(argv[i]);
        if (QFileInfo(caminho).isDir()) {
            const QDir pasta(caminho);
            for (const QString& nome : pasta.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
                ok = roda(pasta.filePath(nome)) && ok;
                ++entradas;
            }
        } else if (QFileInfo::exists(caminho)) {
            ok = roda(caminho) && ok;
            ++entradas;
        }
    }
    std::fprintf(stderr, "%d inputs\n", entradas);
    // A target with no inputs at all is a mistake in the test's set-up.
    return ok && entradas > 0 ? 0 : 1;
}
