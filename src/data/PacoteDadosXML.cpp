/*
 * Turns a data packet file into an in-memory table of 8-bit column values. The bytes are decoded
 * to text, forbidden control references are swapped for private-use characters, and the XML is
 * then walked once to collect column names and the first row. The table is filled only after the
 * checks pass, and values are later answered from it alone, so the file is not needed once opening
 * returns. A reading that fails leaves the dataset closed and empty.
 */
#include "data/PacoteDadosXML.h"

#include "util/Cp1252.h"
#include "util/Erro.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

namespace {

// Control characters that XML 1.0 forbids even as references travel through the parser as
// private-use characters and are turned back into themselves when a value is read.
constexpr char16_t BaseControle = 0xE000;

// Tab, line feed and carriage return are excepted because XML 1.0 allows references to them, so
// the parser resolves those itself.
bool controleProibido(uint codigo) {
    return codigo < 0x20 && codigo != 0x09 && codigo != 0x0A && codigo != 0x0D;
}

// Must run on the text before parsing, since the parser would reject these references as an error.
// "&#016;" is decimal 16 and becomes U+E010, which paraOitoBits later turns into byte 0x10;
// "&#065;" is left for the parser.
QString trocaReferenciasDeControle(const QString& texto) {
    static const QRegularExpression referencia(QStringLiteral("&#(x[0-9A-Fa-f]+|[0-9]+);"));
    QString resultado;
    resultado.reserve(texto.size());
    qsizetype inicio = 0;
    auto it = referencia.globalMatch(texto);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString numero = m.captured(1);
        bool ok = false;
        const uint codigo = numero.startsWith(u'x') ? numero.mid(1).toUInt(&ok, 16) : numero.toUInt(&ok, 10);
        if (!ok || !controleProibido(codigo)) {
            // inicio does not move here, so the untouched reference is copied along with the next
            // stretch of text.
            continue;
        }
        resultado += QStringView(texto).mid(inicio, m.capturedStart() - inicio);
        resultado += QChar(static_cast<char16_t>(BaseControle + codigo));
        inicio = m.capturedEnd();
    }
    // Copies what follows the last replacement, or the whole text when nothing was replaced.
    resultado += QStringView(texto).mid(inicio);
    return resultado;
}

// The private-use characters must be turned back before the conversion, because Windows-1252 has
// no place for them. The width counts bytes after conversion, and a width of zero or less means no
// limit.
QByteArray paraOitoBits(QString valor, int largura) {
    for (QChar& c : valor) {
        if (c.unicode() >= BaseControle && c.unicode() < BaseControle + 0x20) {
            c = QChar(static_cast<char16_t>(c.unicode() - BaseControle));
        }
    }
    QByteArray bytes = paraCp1252(valor);
    if (largura > 0 && bytes.size() > largura) {
        bytes.truncate(largura);
    }
    return bytes;
}

[[noreturn]] void falha(const QString& arquivo, const QString& motivo) {
    throw EArquivo(QStringLiteral("Arquivo \"%1\" inválido: %2").arg(arquivo, motivo));
}

QString decodificaUtf(const QByteArray& conteudo, QStringConverter::Encoding codificacao,
                      const QString& arquivo) {
    QStringDecoder decodificador(codificacao);
    QString texto = decodificador(conteudo);
    // Bad sequences would otherwise stay in the text as replacement characters and corrupt a value
    // unnoticed.
    if (decodificador.hasError()) {
        falha(arquivo, QStringLiteral("o conteúdo não está na codificação declarada."));
    }
    return texto;
}

// The document as text: decoded as it declares, or as Windows-1252 when it declares no encoding
// or an 8-bit one.
QString decodifica(const QByteArray& conteudo, const QString& arquivo) {
    // A byte-order mark wins over whatever encoding the declaration names, and is removed before
    // decoding.
    if (conteudo.startsWith("\xEF\xBB\xBF")) {
        return decodificaUtf(conteudo.mid(3), QStringConverter::Utf8, arquivo);
    }
    if (conteudo.startsWith("\xFF\xFE")) {
        return decodificaUtf(conteudo.mid(2), QStringConverter::Utf16LE, arquivo);
    }
    if (conteudo.startsWith("\xFE\xFF")) {
        return decodificaUtf(conteudo.mid(2), QStringConverter::Utf16BE, arquivo);
    }
    static const QRegularExpression declaracao(
        QStringLiteral("^<\\?xml[^>]*?\\bencoding\\s*=\\s*[\"']([^\"']*)[\"']"));
    // The declaration must start at the first byte and end its encoding within 512 bytes; Latin-1
    // is enough to search it, as it accepts any byte.
    const QRegularExpressionMatch m = declaracao.match(QString::fromLatin1(conteudo.left(512)));
    const QString codificacao = m.hasMatch() ? m.captured(1).trimmed().toLower() : QString();
    if (codificacao == u"utf-8" || codificacao == u"utf8") {
        return decodificaUtf(conteudo, QStringConverter::Utf8, arquivo);
    }
    // The empty entry covers a document without a declared encoding.
    static const QStringList oitoBits = {QString(),
                                         QStringLiteral("windows-1252"),
                                         QStringLiteral("cp1252"),
                                         QStringLiteral("iso-8859-1"),
                                         QStringLiteral("iso8859-1"),
                                         QStringLiteral("latin1"),
                                         QStringLiteral("latin-1"),
                                         QStringLiteral("iso-8859-15"),
                                         QStringLiteral("us-ascii"),
                                         QStringLiteral("ascii")};
    if (!oitoBits.contains(codificacao)) {
        falha(arquivo, QStringLiteral("codificação \"%1\" não suportada.").arg(m.captured(1)));
    }
    return deCp1252(conteudo);
}

} // namespace

PacoteDadosXML::PacoteDadosXML(QList<Coluna> colunas) : colunas_(std::move(colunas)) {}

void PacoteDadosXML::abre(const QString& arquivo) {
    fecha();
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) {
        throw EArquivo(
            QStringLiteral("Não foi possível abrir o arquivo \"%1\": %2").arg(arquivo, f.errorString()));
    }
    const QByteArray conteudo = f.readAll();
    // readAll reports no failure itself and may return only part of the file, so the error state
    // is checked before parsing.
    if (f.error() != QFileDevice::NoError) {
        throw EArquivo(
            QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(arquivo, f.errorString()));
    }
    le(conteudo, arquivo);
}

// The declared columns stay, so the same object can open a file again.
void PacoteDadosXML::fecha() {
    valores_.clear();
    temLinha_ = false;
    aberto_ = false;
}

void PacoteDadosXML::le(const QByteArray& conteudo, const QString& arquivo) {
    QXmlStreamReader xml(trocaReferenciasDeControle(decodifica(conteudo, arquivo)));

    QStringList caminho;                   // open elements, outermost first
    QHash<QString, QString> camposArquivo; // upper-case column name -> attrname as written
    QHash<QString, QString> primeiraLinha; // ROW attribute name -> value
    bool temMetadata = false;
    bool temFields = false;
    bool temLinha = false;

    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            caminho.append(xml.name().toString());
            // The depth includes the element just opened. Matching depth and names together keeps
            // a FIELD nested deeper, or under another parent, from being taken for a column.
            const qsizetype nivel = caminho.size();
            if (nivel == 1 && caminho[0] != u"DATAPACKET") {
                falha(arquivo, QStringLiteral("o elemento raiz é <%1>, e não <DATAPACKET>.").arg(caminho[0]));
            }
            if (nivel == 2 && caminho[1] == u"METADATA") {
                temMetadata = true;
            } else if (nivel == 3 && caminho[1] == u"METADATA" && caminho[2] == u"FIELDS") {
                temFields = true;
            } else if (nivel == 4 && caminho[1] == u"METADATA" && caminho[2] == u"FIELDS" &&
                       caminho[3] == u"FIELD") {
                const QString nome = xml.attributes().value(QLatin1String("attrname")).toString();
                if (!nome.isEmpty()) {
                    // Column names match in any case, but XML attribute names do not. A column
                    // written "Campo_05" is found as CAMPO_05, and its value is then fetched from
                    // the row under "Campo_05".
                    camposArquivo.insert(nome.toUpper(), nome);
                }
            } else if (nivel == 3 && caminho[1] == u"ROWDATA" && caminho[2] == u"ROW" && !temLinha) {
                // Set at the first ROW, even one without attributes, so later rows are ignored.
                temLinha = true;
                for (const QXmlStreamAttribute& a : xml.attributes()) {
                    primeiraLinha.insert(a.name().toString(), a.value().toString());
                }
            }
        } else if (xml.isEndElement()) {
            caminho.removeLast();
        }
    }
    // The loop also ends on a parsing error, so this comes before the structure checks, which
    // would otherwise judge a half-read document.
    if (xml.hasError()) {
        falha(arquivo, QStringLiteral("XML mal formado: %1 (linha %2, coluna %3).")
                           .arg(xml.errorString())
                           .arg(xml.lineNumber())
                           .arg(xml.columnNumber()));
    }
    if (!temMetadata || !temFields) {
        falha(arquivo, QStringLiteral("não é um pacote de dados (faltam METADATA e FIELDS)."));
    }
    // All columns are checked before any value is stored, so a missing one leaves valores_ empty.
    for (const Coluna& coluna : colunas_) {
        if (!camposArquivo.contains(coluna.nome.toUpper())) {
            throw EArquivo(
                QStringLiteral("Campo '%1' não encontrado no arquivo \"%2\".").arg(coluna.nome, arquivo));
        }
    }

    for (const Coluna& coluna : colunas_) {
        const QString nomeArquivo = camposArquivo.value(coluna.nome.toUpper());
        // A column the row lacks, or a packet without rows, still gets an entry with empty text;
        // valor relies on this to tell an empty column from an undeclared one.
        valores_.insert(coluna.nome.toUpper(),
                        paraOitoBits(primeiraLinha.value(nomeArquivo), coluna.largura));
    }
    temLinha_ = temLinha;
    // Set last, once nothing more can raise.
    aberto_ = true;
}

QByteArray PacoteDadosXML::valor(const QString& coluna) const {
    const auto it = valores_.constFind(coluna.toUpper());
    if (it == valores_.cend()) {
        // A successful reading enters every declared column, so a miss while open means an
        // undeclared name, and otherwise a closed dataset.
        if (aberto_) {
            throw EArquivo(QStringLiteral("Campo '%1' não encontrado.").arg(coluna));
        }
        throw EArquivo(QStringLiteral("O arquivo de instalação não está aberto."));
    }
    return *it;
}
