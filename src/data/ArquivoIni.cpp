/*
 * Keeps a settings file as a list of text lines and edits single lines of it, so comments, blank
 * lines and unknown keys survive a save. Reads go from the section's range to the key's line and
 * then to its parsed value, and writes use the same search to choose between replacing a line and
 * inserting one. Writes change only the list in memory until salva puts it on disk. carrega has to
 * come first when the file's existing content is to be kept, because salva writes just the lines
 * held, with the line-end flags that loading set.
 */
#include "data/ArquivoIni.h"

#include "util/Cp1252.h"
#include "util/Erro.h"
#include "util/Leitura.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>
#include <utility>

namespace {

// Lines are split at LF alone, so those of a CRLF file still carry their CR.
QString semCr(const QString& linha) {
    return linha.endsWith(QLatin1Char('\r')) ? linha.chopped(1) : linha;
}

// The name of a section header line "[name]".
std::optional<QString> nomeSecao(const QString& linha) {
    const QString t = linha.trimmed();
    if (!t.startsWith(QLatin1Char('['))) {
        return std::nullopt;
    }
    // Text after the bracket is ignored: "[ Geral ] x" names the section "Geral". Without a
    // closing bracket the line is no header and does not end the section before it.
    const qsizetype fecha = t.indexOf(QLatin1Char(']'));
    if (fecha < 0) {
        return std::nullopt;
    }
    return t.mid(1, fecha - 1).trimmed();
}

struct ChaveValor {
    QString chave;
    QString valor;
};

std::optional<ChaveValor> chaveValor(const QString& linha) {
    const QString t = semCr(linha);
    // The first equals sign divides the line, so a value may hold more of them: "a = b=c" gives
    // key "a" and value "b=c".
    const qsizetype igual = t.indexOf(QLatin1Char('='));
    if (igual < 0) {
        return std::nullopt;
    }
    ChaveValor cv{t.left(igual).trimmed(), t.mid(igual + 1).trimmed()};
    if (cv.chave.isEmpty()) {
        return std::nullopt;
    }
    // One matching pair of quotes is dropped after trimming, which lets a quoted value keep its
    // outer spaces. The size check stops a lone quote from counting as both ends.
    if (cv.valor.size() >= 2 && cv.valor.front() == cv.valor.back() &&
        (cv.valor.front() == QLatin1Char('"') || cv.valor.front() == QLatin1Char('\''))) {
        cv.valor = cv.valor.mid(1, cv.valor.size() - 2);
    }
    return cv;
}

// A byte order mark selects UTF-8 or UTF-16LE and is cut off, or it would become part of the first
// line; bytes without one are read as Windows-1252.
QString decodifica(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        return QString::fromUtf8(bytes.mid(3));
    }
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder utf16(QStringDecoder::Utf16LE);
        return utf16.decode(bytes.mid(2));
    }
    return deCp1252(bytes);
}

QString falhaLeitura(const QString& caminho, const QString& erro) {
    return QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(caminho, erro);
}

QString falhaGravacao(const QString& caminho, const QString& erro) {
    return QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(caminho, erro);
}

// A value is one line: a line break in it would make keys of the rest.
QString umaLinha(QString valor) {
    valor.remove(QLatin1Char('\r'));
    valor.remove(QLatin1Char('\n'));
    return valor;
}

} // namespace

TArquivoIni::TArquivoIni(QString aCaminho) : caminho_(std::move(aCaminho)) {}

// Returns false only when the path does not exist, and throws EArquivo when it cannot be read. The
// state is reset first, so a new file starts with no lines and gets CRLF line ends.
bool TArquivoIni::carrega() {
    linhas_.clear();
    terminaComQuebra_ = true;
    crlf_ = true;
    const QFileInfo info(caminho_);
    if (!info.exists()) {
        return false;
    }
    // Only a regular file is read: a pipe would hang the reader, and a folder, a pipe or a device
    // by that name is no settings file that saving may replace.
    if (!info.isFile()) {
        throw EArquivo(QStringLiteral("%1 não é um arquivo").arg(caminho_));
    }
    QFile arquivo(caminho_);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        throw EArquivo(falhaLeitura(caminho_, arquivo.errorString()));
    }
    // One byte beyond the limit tells a file too large, without reserving the limit's worth of
    // memory for every small file.
    const QByteArray bytes = arquivo.read(std::min<qint64>(arquivo.size(), TamanhoMaximo) + 1);
    if (arquivo.error() != QFileDevice::NoError) {
        throw EArquivo(falhaLeitura(caminho_, arquivo.errorString()));
    }
    // An empty or oversized file counts as present but yields no lines, so lookups return their
    // defaults.
    if (bytes.size() > TamanhoMaximo || bytes.isEmpty()) {
        return true;
    }
    QString texto = decodifica(bytes);
    // The final line end is remembered and removed before the split, which would otherwise add an
    // empty last line: "a=1\n" becomes one line, and salva puts the end back.
    terminaComQuebra_ = texto.endsWith(QLatin1Char('\n'));
    if (terminaComQuebra_) {
        texto.chop(1);
    }
    linhas_ = texto.split(QLatin1Char('\n'));
    // A single CRLF line is enough for inserted lines to get CRLF too.
    crlf_ = false;
    for (const QString& linha : std::as_const(linhas_)) {
        if (linha.endsWith(QLatin1Char('\r'))) {
            crlf_ = true;
            break;
        }
    }
    return true;
}

// The range runs from the header to the next header, with fim excluded. The first section of that
// name wins, later duplicates are not searched, and a negative cabecalho means it was not found.
TArquivoIni::Faixa TArquivoIni::secao(const QString& aSecao) const {
    Faixa f;
    for (qsizetype i = 0; i < linhas_.size(); ++i) {
        const auto nome = nomeSecao(linhas_.at(i));
        if (!nome) {
            continue;
        }
        if (f.cabecalho >= 0) {
            f.fim = i;
            return f;
        }
        if (nome->compare(aSecao, Qt::CaseInsensitive) == 0) {
            f.cabecalho = i;
        }
    }
    f.fim = linhas_.size();
    return f;
}

// With a repeated key the first line counts, for reading and writing alike, so a write changes the
// line that a later read finds.
qsizetype TArquivoIni::linhaDaChave(const Faixa& aFaixa, const QString& aChave) const {
    if (aFaixa.cabecalho < 0) {
        return -1;
    }
    for (qsizetype i = aFaixa.cabecalho + 1; i < aFaixa.fim; ++i) {
        const auto cv = chaveValor(linhas_.at(i));
        if (cv && cv->chave.compare(aChave, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

std::optional<QString> TArquivoIni::valor(const QString& aSecao, const QString& aChave) const {
    const qsizetype i = linhaDaChave(secao(aSecao), aChave);
    if (i < 0) {
        return std::nullopt;
    }
    // The dereference relies on linhaDaChave returning only lines that chaveValor could parse.
    return chaveValor(linhas_.at(i))->valor;
}

// The default stands in for a missing key only: "key=" gives an empty text, whereas lerInteiro
// treats that as missing.
QString TArquivoIni::lerTexto(const QString& aSecao, const QString& aChave, const QString& aPadrao) const {
    return valor(aSecao, aChave).value_or(aPadrao);
}

int TArquivoIni::lerInteiro(const QString& aSecao, const QString& aChave, int aPadrao) const {
    const auto texto = valor(aSecao, aChave);
    if (!texto || texto->isEmpty()) {
        return aPadrao;
    }
    return inteiroOuPadrao(*texto, aPadrao);
}

bool TArquivoIni::lerSimNao(const QString& aSecao, const QString& aChave, bool aPadrao) const {
    return lerInteiro(aSecao, aChave, aPadrao ? 1 : 0) != 0;
}

void TArquivoIni::insere(qsizetype aPosicao, const QString& aTexto) {
    const QString fimDeLinha = crlf_ ? QStringLiteral("\r") : QString();
    if (aPosicao == linhas_.size()) {
        // Lines added at the end of a file that had no final line end: the old last line gets one.
        if (!terminaComQuebra_ && crlf_ && !linhas_.isEmpty() &&
            !linhas_.constLast().endsWith(QLatin1Char('\r'))) {
            linhas_.last().append(QLatin1Char('\r'));
        }
        terminaComQuebra_ = true;
    }
    // The CR is stored with the line because salva joins lines with LF alone.
    linhas_.insert(aPosicao, aTexto + fimDeLinha);
}

void TArquivoIni::gravaTexto(const QString& aSecao, const QString& aChave, const QString& aValor) {
    const QString linhaNova = aChave + QLatin1Char('=') + umaLinha(aValor);
    const Faixa f = secao(aSecao);
    if (f.cabecalho < 0) {
        insere(linhas_.size(), QLatin1Char('[') + aSecao + QLatin1Char(']'));
        insere(linhas_.size(), linhaNova);
        return;
    }
    const qsizetype i = linhaDaChave(f, aChave);
    if (i >= 0) {
        // A replaced line keeps its own kind of line end, even in a file that mixes them.
        const bool tinhaCr = linhas_.at(i).endsWith(QLatin1Char('\r'));
        linhas_[i] = linhaNova + (tinhaCr ? QStringLiteral("\r") : QString());
        return;
    }
    // After the section's last non-blank line, so that blank lines keep separating the sections.
    qsizetype posicao = f.cabecalho + 1;
    // With the header at 0, a key at 1, a blank at 2 and the next header at 3, the search steps
    // back from 3 to 2 and inserts there, before the blank. A section without any filled line
    // takes the key right below its header.
    for (qsizetype j = f.fim; j > f.cabecalho + 1; --j) {
        if (!linhas_.at(j - 1).trimmed().isEmpty()) {
            posicao = j;
            break;
        }
    }
    insere(posicao, linhaNova);
}

void TArquivoIni::gravaInteiro(const QString& aSecao, const QString& aChave, int aValor) {
    gravaTexto(aSecao, aChave, QString::number(aValor));
}

void TArquivoIni::gravaSimNao(const QString& aSecao, const QString& aChave, bool aValor) {
    gravaInteiro(aSecao, aChave, aValor ? 1 : 0);
}

void TArquivoIni::salva() const {
    QString texto = linhas_.join(QLatin1Char('\n'));
    if (terminaComQuebra_ && !linhas_.isEmpty()) {
        texto.append(QLatin1Char('\n'));
    }
    const QByteArray bytes = paraCp1252(texto);
    // QSaveFile writes to a temporary file and commit renames it over the target, so a failed save
    // leaves the previous settings in place.
    QSaveFile arquivo(caminho_);
    if (!arquivo.open(QIODevice::WriteOnly)) {
        throw EArquivo(falhaGravacao(caminho_, arquivo.errorString()));
    }
    if (arquivo.write(bytes) != bytes.size()) {
        const QString erro = arquivo.errorString();
        arquivo.cancelWriting();
        throw EArquivo(falhaGravacao(caminho_, erro));
    }
    if (!arquivo.commit()) {
        throw EArquivo(falhaGravacao(caminho_, arquivo.errorString()));
    }
}
