#include "data/UUtilidades.h"

#include "util/Erro.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

// The one place where the platform's separators are chosen: the list separator of PATH and the
// folder separator used to cut the suite's folder out of its entry and to join file names.
#ifdef Q_OS_WIN
constexpr char16_t SeparadorPath = u';';
constexpr char16_t SeparadorPasta = u'\\';
#else
constexpr char16_t SeparadorPath = u':';
constexpr char16_t SeparadorPasta = u'/';
#endif

const QString NomeSuite = QStringLiteral("marvion");
const QString NomeArquivoSCONF = QStringLiteral("sconf.xml");

// Lower case of A to Z only, as the suite's folder names are compared.
QString minusculasAscii(const QString& texto) {
    QString resultado = texto;
    for (QChar& c : resultado) {
        if (c >= u'A' && c <= u'Z') {
            c = QChar(static_cast<char16_t>(c.unicode() + (u'a' - u'A')));
        }
    }
    return resultado;
}

QString semAspas(const QString& entrada) {
    if (entrada.size() >= 2 && entrada.startsWith(u'"') && entrada.endsWith(u'"')) {
        return entrada.mid(1, entrada.size() - 2);
    }
    return entrada;
}

} // namespace

AmbienteSistema AmbienteSistema::doProcesso() {
    return AmbienteSistema{
        QDir::toNativeSeparators(QCoreApplication::applicationDirPath()),
        [](const QString& nome) { return qEnvironmentVariable(nome.toLocal8Bit().constData()); }};
}

QString ObterVariavelDeSistema(const QString& Nome) {
    return ObterVariavelDeSistema(Nome, AmbienteSistema::doProcesso());
}

QString ObterVariavelDeSistema(const QString& Nome, const AmbienteSistema& ambiente) {
    return ambiente.variavel ? ambiente.variavel(Nome) : QString();
}

QString GetMarvionPath() {
    return GetMarvionPath(AmbienteSistema::doProcesso());
}

QString GetMarvionPath(const AmbienteSistema& ambiente) {
    const QStringList entradas =
        ObterVariavelDeSistema(QStringLiteral("PATH"), ambiente).split(QChar(SeparadorPath));
    for (const QString& bruta : entradas) {
        const QString entrada = semAspas(bruta);
        if (!minusculasAscii(entrada).contains(NomeSuite)) {
            continue;
        }
        // The folder ends at the first segment that is the suite's name itself; an entry where no
        // segment is keeps every segment, each followed by the separator.
        QString pasta;
        for (const QString& segmento : entrada.split(QChar(SeparadorPasta))) {
            pasta += segmento;
            if (minusculasAscii(segmento) == NomeSuite) {
                return pasta;
            }
            pasta += QChar(SeparadorPasta);
        }
        return pasta;
    }
    throw EArquivo(QStringLiteral("Não foi encontrado o caminho do Marvion no PATH do sistema."));
}

QString GetSCONFFileName() {
    return GetSCONFFileName(AmbienteSistema::doProcesso());
}

QString GetSCONFFileName(const AmbienteSistema& ambiente) {
    QString pasta = ambiente.pastaExecutavel;
    if (!pasta.endsWith(QChar(SeparadorPasta))) {
        pasta += QChar(SeparadorPasta);
    }
    // isFile() follows links: a link to an existing file counts, a dangling link does not.
    if (QFileInfo(pasta + NomeArquivoSCONF).isFile()) {
        return pasta + NomeArquivoSCONF;
    }
    return GetMarvionPath(ambiente) + QChar(SeparadorPasta) + NomeArquivoSCONF;
}
