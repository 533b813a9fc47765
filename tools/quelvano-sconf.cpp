// quelvano-sconf: lists the values of an installation file (sconf.xml) in clear text, or writes
// one from CAMPO_NN=valor pairs, obscured with the installation key as the back-office suite does.

#include "data/EscritaSCONF.h"
#include "data/UCrypto.h"
#include "platform/VersaoExe.h"
#include "util/Erro.h"

#include <QCoreApplication>
#include <QMap>
#include <QStringList>
#include <cstdio>

namespace {

// The raw string keeps \xHH as literal text, and the sequence )" would end it early. main decodes
// it with fromUtf8, so this source must stay in UTF-8. The exit codes in its last line must match
// what usoIncorreto and main return.
const char* const Ajuda = R"(Uso:
  quelvano-sconf [--show-secrets] ARQUIVO
      Lista os valores do arquivo de instalação, sem o obscurecimento, um por linha:
      CAMPO_NN=valor (só os não vazios). A senha do banco (CAMPO_09) aparece como ********,
      a menos que --show-secrets seja dado. Caracteres de controle aparecem como \xHH.
  quelvano-sconf --write ARQUIVO [--replace] CAMPO_NN=valor...
      Grava o arquivo com os valores dados, obscurecidos. Um arquivo existente só é
      substituído com --replace, e mantém o modo, o dono e o grupo. Um arquivo novo tem o
      modo 0640: guarda a senha do banco, e só o grupo do usuário do serviço deve lê-lo
      (chgrp quelvano ARQUIVO).
  quelvano-sconf --help | --version
      Mostra este uso, ou a versão.

A chave do obscurecimento vem da variável QUELVANO_SCONF_KEY (a mesma do serviço), em decimal ou
0x hexadecimal, até 65535; sem ela, a chave padrão. Com outro valor nada é lido nem gravado.
O serviço instalado lê a sua de /etc/default/quelvano: rode a ferramenta com esse ambiente,
  sh -c 'set -a; . /etc/default/quelvano; exec quelvano-sconf ...'
senão o arquivo sai obscurecido com outra chave e o serviço o lê ilegível.

Colunas que o Quelvano lê:
  CAMPO_01 servidor (localhost: banco local)    CAMPO_03 tipo do banco: 0 Firebird, 3 Oracle
  CAMPO_05 caminho do banco                     CAMPO_06 nome da biblioteca (só registrado)
  CAMPO_07 biblioteca cliente do banco          CAMPO_08 usuário do banco
  CAMPO_09 senha do banco                       CAMPO_15 banco do CheqSAT
  CAMPO_20 crédito de cliente não cadastrado    CAMPO_21 status de cliente não cadastrado
  CAMPO_23 pasta PDV Manda                      CAMPO_24 pasta PDV Recebe
  CAMPO_25 mensagem padrão (DEFAULT: descrição) CAMPO_26 mensagem do CheqSAT
  CAMPO_29 intervalo da troca, em ms

Saída: 0 sucesso, 1 falha ao ler ou gravar, 2 uso incorreto.
)";

// Converts to the locale's encoding and writes by length, so a percent sign in the text is never
// taken as a format.
void escreve(std::FILE* destino, const QString& texto) {
    const QByteArray bytes = texto.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), destino);
}

// Returns the exit code 2, so main and grava can report and leave in a single return statement.
// The message goes to stderr, apart from the listing on stdout.
int usoIncorreto(const QString& motivo) {
    escreve(stderr, QStringLiteral("quelvano-sconf: %1\nUse --help para ver o uso.\n").arg(motivo));
    return 2;
}

// Control characters would break the one-value-per-line listing.
QString visivel(const QString& valor) {
    QString saida;
    for (const QChar c : valor) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            // Padding keeps two digits for each code: a tab gives "9", then "09", and prints as
            // \x09; a line feed gives "a", then "0A". toUpper applies to the digits alone, so the
            // x stays lowercase.
            saida +=
                QStringLiteral("\\x") + QString::number(c.unicode(), 16).rightJustified(2, u'0').toUpper();
        } else {
            saida += c;
        }
    }
    return saida;
}

int lista(const QString& arquivo, bool mostraSegredos) {
    // QMap iterates in ascending key order, so the lines come out by field number.
    const QMap<int, QString> valores = LeCamposSCONF(arquivo, ChaveSCONF());
    for (auto it = valores.cbegin(); it != valores.cend(); ++it) {
        // Tested before masking, so an empty password prints no line at all instead of asterisks
        // that would suggest one is set.
        if (it.value().isEmpty()) {
            continue;
        }
        // The mask has a fixed width, so it does not give away the length of the password.
        const bool segredo = it.key() == CampoSenhaBancoSCONF && !mostraSegredos;
        escreve(stdout, NomeCampoSCONF(it.key()) + u'=' +
                            (segredo ? QStringLiteral("********") : visivel(it.value())) + u'\n');
    }
    return 0;
}

// Every pair is checked before GravaSCONF is called, so one bad or repeated pair returns 2 with
// nothing written.
int grava(const QString& arquivo, const QStringList& pares, bool substitui) {
    QMap<int, QString> campos;
    for (const QString& par : pares) {
        // Only the first equals sign splits the pair: CAMPO_09=a=b gives the value "a=b", and
        // CAMPO_07= gives an empty value.
        const qsizetype igual = par.indexOf(u'=');
        // Zero stands for both a missing equals sign and a name that NumeroCampoSCONF does not
        // accept.
        const int numero = igual < 0 ? 0 : NumeroCampoSCONF(par.left(igual));
        if (numero == 0) {
            return usoIncorreto(
                QStringLiteral("\"%1\" não é um par CAMPO_NN=valor (NN de 01 a 80).").arg(par));
        }
        // QMap::insert would silently replace the earlier value, so a repeated field is refused
        // instead.
        if (campos.contains(numero)) {
            return usoIncorreto(QStringLiteral("%1 foi dado mais de uma vez.").arg(NomeCampoSCONF(numero)));
        }
        campos.insert(numero, par.mid(igual + 1));
    }
    const GravacaoSCONF gravacao = GravaSCONF(arquivo, campos, ChaveSCONF(), substitui);
    // The file holds the database password: a mode that lets anybody read it is kept, and said.
    if (gravacao.legivelPorTodos) {
        // A warning only: the file is already written and the exit code stays 0. The mode is shown
        // in octal, padded to four digits, so 0644 appears as "0644" and not as 420.
        escreve(stderr, QStringLiteral("quelvano-sconf: atenção: \"%1\" pode ser lido por qualquer usuário "
                                       "(modo %2) e guarda a senha do banco; só o usuário do serviço precisa "
                                       "lê-lo (chmod 0640 e o grupo do serviço).\n")
                            .arg(arquivo)
                            .arg(gravacao.modo, 4, 8, QChar(u'0')));
    }
    if (!gravacao.grupoMantido) {
        escreve(stderr, QStringLiteral("quelvano-sconf: atenção: \"%1\" ficou com o grupo de quem o gravou; "
                                       "o usuário do serviço precisa lê-lo.\n")
                            .arg(arquivo));
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // QCoreApplication must exist before arguments() is called; mid(1) drops the program name.
    const QStringList argumentos = QCoreApplication::arguments().mid(1);

    bool gravar = false;
    bool substitui = false;
    bool mostraSegredos = false;
    QStringList livres;
    // Options may come anywhere among the arguments. They are handled left to right, so --help or
    // --version wins over an error only if it comes before it.
    for (const QString& a : argumentos) {
        if (a == u"--help" || a == u"-h") {
            escreve(stdout, QString::fromUtf8(Ajuda));
            return 0;
        }
        if (a == u"--version") {
            escreve(stdout, QStringLiteral("quelvano-sconf ") + BuscaVersaoExe() + u'\n');
            return 0;
        }
        if (a == u"--write") {
            gravar = true;
        } else if (a == u"--replace") {
            substitui = true;
        } else if (a == u"--show-secrets") {
            mostraSegredos = true;
        } else if (a.startsWith(u"--")) {
            return usoIncorreto(QStringLiteral("opção desconhecida: %1").arg(a));
        } else {
            // Order matters here: the first free argument becomes the file and the rest become the
            // pairs.
            livres.append(a);
        }
    }
    if (livres.isEmpty()) {
        return usoIncorreto(QStringLiteral("falta o ARQUIVO."));
    }
    if (gravar && mostraSegredos) {
        return usoIncorreto(QStringLiteral("--show-secrets só vale para a listagem."));
    }
    // A listing takes exactly one free argument, so a forgotten --write is reported instead of the
    // pairs being ignored.
    if (!gravar && (substitui || livres.size() > 1)) {
        return usoIncorreto(QStringLiteral("pares CAMPO_NN=valor e --replace só valem com --write."));
    }

    // The service would fall back to the default key; here the operator is told at once, before a
    // file is written with a key other than the one meant.
    if (chaveSCONFIlegivel(
            [](const QString& nome) { return qEnvironmentVariable(nome.toLatin1().constData()); })) {
        return usoIncorreto(
            QStringLiteral("QUELVANO_SCONF_KEY inválida (decimal ou 0x hexadecimal, até 65535)."));
    }

    try {
        // An EQuelvano thrown while reading or writing ends up in the catch below and becomes exit
        // code 1; usage errors inside grava return 2 without throwing.
        return gravar ? grava(livres.first(), livres.mid(1), substitui)
                      : lista(livres.first(), mostraSegredos);
    } catch (const EQuelvano& e) {
        escreve(stderr, QStringLiteral("quelvano-sconf: %1\n").arg(e.mensagem()));
        return 1;
    }
}
