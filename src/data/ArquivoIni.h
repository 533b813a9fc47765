#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// An ini file held in memory: read once, changed key by key, written back at once.
//
// Section and key names match without regard to case; where a section or a key appears twice, the
// first one counts, for reading and for writing. Values are read without the blanks around them
// (and without one pair of enclosing quotes). Lines the reader does not understand, comments and
// other sections are kept as they were, byte for byte, line ends included. The file is
// Windows-1252; a file that begins with a UTF-8 or UTF-16 byte-order mark is read in that encoding
// and written back as Windows-1252.
class TArquivoIni {
public:
    explicit TArquivoIni(QString aCaminho);

    const QString& caminho() const { return caminho_; }

    // Reads the file; returns whether there was one. No file by that name reads as empty, and so
    // does one too large to be a settings file (it is replaced on saving). Raises EArquivo, naming
    // the file, when something else has that name (a folder, a pipe or a device: never opened) or
    // when the file cannot be read (with the platform's message).
    bool carrega();

    std::optional<QString> valor(const QString& aSecao, const QString& aChave) const;
    QString lerTexto(const QString& aSecao, const QString& aChave, const QString& aPadrao) const;
    // A whole number in decimal, or hexadecimal after 0x or $; missing, empty or anything else gives
    // the default.
    int lerInteiro(const QString& aSecao, const QString& aChave, int aPadrao) const;
    // A whole number, any value but 0 meaning yes; not a whole number gives the default.
    bool lerSimNao(const QString& aSecao, const QString& aChave, bool aPadrao) const;

    // Changes the first such key of the first such section, or adds it (and the section) at the end.
    void gravaTexto(const QString& aSecao, const QString& aChave, const QString& aValor);
    void gravaInteiro(const QString& aSecao, const QString& aChave, int aValor);
    void gravaSimNao(const QString& aSecao, const QString& aChave, bool aValor);

    // Writes a new file beside the old one and renames it over it, so that the file on disk is
    // always either the old one or the new one. Raises EArquivo naming the file, with the platform's
    // message.
    void salva() const;

    // Files larger than this are not settings files.
    static constexpr qsizetype TamanhoMaximo = 16 * 1024 * 1024;

private:
    struct Faixa {
        qsizetype cabecalho = -1; // line of the section's header; -1 when there is no such section
        qsizetype fim = 0;        // one past the section's last line
    };

    Faixa secao(const QString& aSecao) const;
    qsizetype linhaDaChave(const Faixa& aFaixa, const QString& aChave) const;
    void insere(qsizetype aPosicao, const QString& aTexto);

    QString caminho_;
    QStringList linhas_; // without the '\n'; a line that ended in CR LF keeps its '\r'
    bool terminaComQuebra_ = true;
    bool crlf_ = true; // line end of the lines this class adds
};
