#include "data/EscritaSCONF.h"

#include "data/PacoteDadosXML.h"
#include "data/UCrypto.h"
#include "util/Cp1252.h"
#include "util/Erro.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr int PrimeiroCampo = 1;
constexpr int UltimoCampo = 80;
constexpr int CampoIgnorado = 59; // written by the suite, never declared by the system
constexpr int LarguraCampo = 255;

// An attribute value as 8-bit text: markup characters as entities, and every control character
// as a three-digit reference, because obscuring turns ordinary characters into them and a literal
// tab or line break in an attribute would be read back as a blank.
} // namespace

QByteArray EscapaAtributoSCONF(const QByteArray& bytes) {
    QByteArray saida;
    for (const char c : bytes) {
        switch (c) {
        case '&':
            saida += "&amp;";
            break;
        case '<':
            saida += "&lt;";
            break;
        case '>':
            saida += "&gt;";
            break;
        case '"':
            saida += "&quot;";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                saida +=
                    "&#" + QByteArray::number(static_cast<unsigned char>(c)).rightJustified(3, '0') + ';';
            } else {
                saida += c;
            }
        }
    }
    return saida;
}

namespace {

// The suite's obscuring: the value's Windows-1252 bytes, each XOR the key's high byte. It is the
// de-obscuring of the reader run the other way, so the reader's own Decrypt does it.
QByteArray obscurece(int numero, const QString& claro, quint16 chave) {
    const QByteArray bytes = paraCp1252(claro);
    if (deCp1252(bytes) != claro) {
        throw EConversao(
            QStringLiteral("%1: o valor tem caracteres fora do Windows-1252.").arg(NomeCampoSCONF(numero)));
    }
    if (bytes.size() > LarguraCampo) {
        throw EConversao(QStringLiteral("%1: o valor tem mais de %2 caracteres.")
                             .arg(NomeCampoSCONF(numero))
                             .arg(LarguraCampo));
    }
    return Decrypt(QString::fromLatin1(bytes), chave).toLatin1();
}

} // namespace

QString NomeCampoSCONF(int numero) {
    return QStringLiteral("CAMPO_%1").arg(numero, 2, 10, QChar(u'0'));
}

int NumeroCampoSCONF(const QString& nome) {
    static const QRegularExpression formato(QStringLiteral("^CAMPO_([0-9]{2})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = formato.match(nome);
    if (!m.hasMatch()) {
        return 0;
    }
    const int numero = m.captured(1).toInt();
    return numero >= PrimeiroCampo && numero <= UltimoCampo ? numero : 0;
}

QByteArray MontaSCONF(const QMap<int, QString>& campos, quint16 chave) {
    QByteArray linha;
    for (auto it = campos.cbegin(); it != campos.cend(); ++it) {
        if (it.key() < PrimeiroCampo || it.key() > UltimoCampo) {
            throw EConversao(QStringLiteral("Coluna %1 inexistente: as colunas vão de CAMPO_01 a CAMPO_80.")
                                 .arg(it.key()));
        }
        linha += ' ' + NomeCampoSCONF(it.key()).toLatin1() + "=\"" +
                 EscapaAtributoSCONF(obscurece(it.key(), it.value(), chave)) + '"';
    }

    QByteArray doc =
        "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
    for (int i = PrimeiroCampo; i <= UltimoCampo; ++i) {
        doc += "<FIELD attrname=\"" + NomeCampoSCONF(i).toLatin1() + "\" fieldtype=\"string\" WIDTH=\"" +
               QByteArray::number(LarguraCampo) + "\"/>";
    }
    doc +=
        "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW RowState=\"4\"" + linha + "/></ROWDATA></DATAPACKET>\r\n";
    return doc;
}

GravacaoSCONF GravaSCONF(const QString& arquivo, const QMap<int, QString>& campos, quint16 chave,
                         bool substitui) {
    const QByteArray conteudo = MontaSCONF(campos, chave);
    if (!substitui && QFileInfo::exists(arquivo)) {
        throw EArquivo(QStringLiteral("O arquivo \"%1\" já existe.").arg(arquivo));
    }
    GravacaoSCONF gravacao;
    QSaveFile f(arquivo);
    const auto falha = [&] {
        return EArquivo(
            QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(arquivo, f.errorString()));
    };
    if (!f.open(QIODevice::WriteOnly)) {
        throw falha();
    }
#ifndef Q_OS_WIN
    // Set on the new file before it takes the name, so the password is never readable by others.
    struct stat anterior {};
    if (::stat(QFile::encodeName(arquivo).constData(), &anterior) == 0) {
        gravacao.modo = static_cast<int>(anterior.st_mode & 07777);
        gravacao.legivelPorTodos = (anterior.st_mode & S_IROTH) != 0;
        // Only root may give the file back to another owner. Anyone else keeps at least the group
        // when a member of it; otherwise the file is the writer's, group included.
        if (::fchown(f.handle(), anterior.st_uid, anterior.st_gid) != 0 &&
            ::fchown(f.handle(), static_cast<uid_t>(-1), anterior.st_gid) != 0) {
            gravacao.grupoMantido = false;
        }
    }
    if (::fchmod(f.handle(), static_cast<mode_t>(gravacao.modo)) != 0) {
        throw falha();
    }
#endif
    if (f.write(conteudo) != conteudo.size() || !f.commit()) {
        throw falha();
    }
    return gravacao;
}

QMap<int, QString> LeCamposSCONF(const QString& arquivo, quint16 chave) {
    QList<PacoteDadosXML::Coluna> colunas;
    for (int i = PrimeiroCampo; i <= UltimoCampo; ++i) {
        if (i != CampoIgnorado) {
            colunas.append({NomeCampoSCONF(i), LarguraCampo});
        }
    }
    PacoteDadosXML pacote(colunas);
    pacote.abre(arquivo);
    QMap<int, QString> valores;
    for (const PacoteDadosXML::Coluna& coluna : colunas) {
        // As the reader does: de-obscured as the 8-bit text the suite stored, then Windows-1252.
        const QByteArray obscuro = pacote.valor(coluna.nome);
        valores.insert(NumeroCampoSCONF(coluna.nome),
                       deCp1252(Decrypt(QString::fromLatin1(obscuro), chave).toLatin1()));
    }
    return valores;
}
