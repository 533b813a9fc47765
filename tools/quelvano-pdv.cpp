// quelvano-pdv: plays a POS terminal. Writes one consultation or password-check request into the
// send folder the way a terminal does (a temporary name, then a rename into RETAG.<ext> that never
// replaces a request still waiting), waits for the reply in the receive folder, takes it away and
// prints it field by field.

#include "data/EscritaSCONF.h"
#include "data/UCrypto.h"
#include "exchange/SenhaCliente.h"
#include "exchange/TerminalPDV.h"
#include "platform/Arquivos.h"
#include "platform/VersaoExe.h"
#include "util/Cp1252.h"
#include "util/Erro.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>
#include <cstdio>

namespace {

// The defaults and limits that main applies are repeated here by hand, so a change to one must be
// made in the other. The text is decoded as UTF-8 before printing, which keeps its accents on a
// console with another encoding that has them.
const char* const Ajuda = R"(Uso:
  quelvano-pdv consulta --cliente ID [opções]
  quelvano-pdv senha --cliente ID --senha DIGITOS [opções]

Faz o papel de um PDV: deposita um pedido RETAG.<ext> na pasta PDV Manda, espera a resposta
RETAG.<ext> na pasta PDV Recebe, retira-a e mostra seus campos.

Pastas (uma das formas):
  --manda PASTA --recebe PASTA   as pastas de troca
  --sconf ARQUIVO                as pastas do arquivo de instalação (CAMPO_23 e CAMPO_24)

Pedido:
  --cliente ID         CPF, CNPJ ou código do cliente (só algarismos)
  --loja N             código da loja (padrão 1; até 999 na verificação de senha)
  --pdv N              número do PDV (padrão 1)
  --registro RR        consulta: 01 ou 02 (crediário), 03 (convênio); padrão 01
  --finalizadora XXX   consulta: finalizadora, 3 caracteres (padrão 001: tecla 01)
  --venda CENTAVOS     consulta: valor da venda em centavos (padrão 0)
  --operador TEXTO     consulta: operador de caixa (até 9 caracteres)
  --fiscal TEXTO       consulta: fiscal de caixa (até 16 caracteres)
  --senha DIGITOS      senha: os algarismos digitados no PinPad (obscurecidos com o alfabeto
                       de QUELVANO_PINPAD_ALPHABET, o mesmo do serviço)
  --seq N              sequência do pedido (padrão 1)
  --ext EXT            extensão dos arquivos (padrão: o número do PDV com 3 algarismos)

Resposta:
  --timeout SEGUNDOS   quanto esperar (padrão 30); esgotado, o pedido ainda não tomado é retirado
  --raw                mostra a linha da resposta como veio, sem separar os campos

Outras:
  --help, -h           mostra este uso
  --version            mostra a versão

Saída: 0 respondido, 1 tempo esgotado, 2 uso incorreto, 3 falha de arquivo ou pasta,
4 resposta ilegível (mostrada como veio).
)";

// Process exit codes, which the end of the help text documents for scripts; renumbering them
// changes what callers see. UsoIncorreto also makes falha add the hint about --help.
enum Saida { Respondido = 0, TempoEsgotado = 1, UsoIncorreto = 2, FalhaArquivo = 3, RespostaIlegivel = 4 };

// Converts to the encoding of the local system and writes by byte count. Flushing at once keeps
// stdout and stderr in the order written when both go to the same place.
void escreve(std::FILE* destino, const QString& texto) {
    const QByteArray bytes = texto.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), destino);
    std::fflush(destino);
}

// Returns the code it receives, so a caller can report and leave in one statement.
int falha(int codigo, const QString& motivo) {
    escreve(stderr, QStringLiteral("quelvano-pdv: %1\n").arg(motivo));
    if (codigo == UsoIncorreto) {
        escreve(stderr, QStringLiteral("Use --help para ver o uso.\n"));
    }
    return codigo;
}

// A whole number option; `ok` false when it is given and is not one.
qint64 numero(const QCommandLineParser& p, const QString& nome, qint64 padrao, bool& ok) {
    // An option that was not given leaves ok untouched, so one flag can collect several calls and
    // be tested once.
    if (!p.isSet(nome)) {
        return padrao;
    }
    bool lido = false;
    const qint64 valor = p.value(nome).toLongLong(&lido);
    // Once false, ok stays false: a later good option must not hide an earlier bad one. The value
    // of a failed conversion is 0, so callers test ok before using it.
    ok = ok && lido;
    return valor;
}

// Accepts 1 to 16 ASCII letters and digits. The text becomes part of a file name, and this rule
// keeps out dots and path separators, which could lead outside the exchange folder. QChar's own
// letter test would also admit accented letters.
bool extensaoValida(const QString& ext) {
    if (ext.isEmpty() || ext.size() > 16) {
        return false;
    }
    for (const QChar c : ext) {
        const bool letraOuDigito =
            (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
        if (!letraOuDigito) {
            return false;
        }
    }
    return true;
}

// Drops the request under a temporary name the service does not look at, closes it, then renames
// it into place; the rename refuses to replace a request of the same name that is still waiting.
// The file is really closed before the rename: a request that arrives still open for writing is
// passed over by the service until its writer lets go.
void depositaPedido(const QString& manda, const QString& nome, const QByteArray& conteudo) {
    QFile temporario;
    // Leaves by break once a file has been created, or by an exception.
    for (int tentativa = 0;; ++tentativa) {
        temporario.setFileName(QDir(manda).filePath(
            QStringLiteral("PDVNOVO.") + QString::number(QRandomGenerator::global()->generate(), 16)));
        // NewOnly makes the open fail when the name exists, so two terminals that draw the same
        // number cannot write into one file.
        if (temporario.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            break;
        }
        // A failure with the file present is a name clash and worth another random name. A failure
        // without it, such as a missing folder, would only repeat, so it raises at once. Counting
        // starts at 0, so the limit allows twenty-one attempts.
        if (!temporario.exists() || tentativa == 20) {
            throw EArquivo(QStringLiteral("Não foi possível gravar o pedido em \"%1\": %2")
                               .arg(manda, temporario.errorString()));
        }
    }
    // Ends in a throw, so the code after a call to it is not reached. The error text comes in as
    // an argument because remove could change the file's error state before it was read.
    const auto falha = [&temporario, &manda](const QString& erro) {
        temporario.remove();
        throw EArquivo(QStringLiteral("Não foi possível gravar o pedido em \"%1\": %2").arg(manda, erro));
    };
    // A partial write counts as a failure. The flush brings out errors on buffered data while the
    // file can still be discarded under its temporary name.
    if (temporario.write(conteudo) != conteudo.size() || !temporario.flush()) {
        falha(temporario.errorString());
    }
    // The service may run as another user.
    temporario.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                              QFileDevice::ReadOther);
    temporario.close();
    // close returns nothing, so a failure while closing shows only in the error state.
    if (temporario.error() != QFileDevice::NoError) {
        falha(temporario.errorString());
    }
    try {
        RenomeiaSemSubstituir(temporario.fileName(), CaminhoArquivo(manda, nome));
    } catch (...) {
        // Removes the temporary file whatever the rename threw, then passes the same exception on
        // to main, which works out whether the name was taken.
        temporario.remove();
        throw;
    }
}

// Prints one field per line with the colons aligned: a first pass finds the widest label and a
// second pads the others to it. The text is built whole before it is written, so when
// DescreveRetornoPDV raises, nothing has been printed and main can show the raw line instead.
void mostraResposta(const QString& linha) {
    const QList<CampoRetornoPDV> campos = DescreveRetornoPDV(linha);
    qsizetype largura = 0;
    for (const CampoRetornoPDV& c : campos) {
        largura = std::max(largura, c.rotulo.size());
    }
    QString texto;
    for (const CampoRetornoPDV& c : campos) {
        texto += c.rotulo.leftJustified(largura) + QStringLiteral(" : ") + c.valor + u'\n';
    }
    escreve(stdout, texto);
}

} // namespace

// Goes through options, checks, building of the line, deposit, wait and printing. The option and
// folder checks come before depositaPedido, so a command refused for them puts nothing in the send
// folder. Failures return through falha with the matching Saida code. Once the request is
// deposited, the run ends with a reply, a file failure or a timeout, and the timeout tries to take
// the request back.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);

    QCommandLineParser p;
    // Lets -cliente be read as --cliente instead of as a cluster of one-letter options. -h still
    // works because it is registered as a name.
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // An option that takes a value must be listed here, or the parser refuses it as unknown.
    const QStringList comValor = {
        QStringLiteral("manda"),    QStringLiteral("recebe"),       QStringLiteral("sconf"),
        QStringLiteral("cliente"),  QStringLiteral("loja"),         QStringLiteral("pdv"),
        QStringLiteral("registro"), QStringLiteral("finalizadora"), QStringLiteral("venda"),
        QStringLiteral("operador"), QStringLiteral("fiscal"),       QStringLiteral("senha"),
        QStringLiteral("seq"),      QStringLiteral("ext"),          QStringLiteral("timeout")};
    for (const QString& nome : comValor) {
        // The description stays empty because the help shown is Ajuda and not the text the parser
        // would generate.
        p.addOption(QCommandLineOption(nome, QString(), QStringLiteral("valor")));
    }
    p.addOption(QCommandLineOption(QStringLiteral("raw")));
    p.addOption(QCommandLineOption(QStringList{QStringLiteral("help"), QStringLiteral("h")}));
    p.addOption(QCommandLineOption(QStringLiteral("version")));
    // parse is used instead of process, which would print its own message and end the program with
    // its own exit code.
    if (!p.parse(QCoreApplication::arguments())) {
        return falha(UsoIncorreto, p.errorText());
    }
    // Help and version are answered before the command is checked, so they work without consulta
    // or senha.
    if (p.isSet(QStringLiteral("help"))) {
        escreve(stdout, QString::fromUtf8(Ajuda));
        return Respondido;
    }
    if (p.isSet(QStringLiteral("version"))) {
        escreve(stdout, QStringLiteral("quelvano-pdv ") + BuscaVersaoExe() + u'\n');
        return Respondido;
    }
    const QStringList posicionais = p.positionalArguments();
    if (posicionais.size() != 1 || (posicionais[0] != u"consulta" && posicionais[0] != u"senha")) {
        return falha(UsoIncorreto, QStringLiteral("diga consulta ou senha."));
    }
    const bool senha = posicionais[0] == u"senha";
    if (!p.isSet(QStringLiteral("cliente"))) {
        return falha(UsoIncorreto, QStringLiteral("falta --cliente."));
    }
    // The two conditions must agree, so this one test catches both a password check without digits
    // and a consultation that was given them.
    if (senha != p.isSet(QStringLiteral("senha"))) {
        return falha(UsoIncorreto, QStringLiteral("--senha é dada na verificação de senha, e só nela."));
    }

    bool ok = true;
    const qint64 seq = numero(p, QStringLiteral("seq"), 1, ok);
    const qint64 loja = numero(p, QStringLiteral("loja"), 1, ok);
    const qint64 pdv = numero(p, QStringLiteral("pdv"), 1, ok);
    const qint64 venda = numero(p, QStringLiteral("venda"), 0, ok);
    bool tempoOk = true;
    // Fractions are accepted: 0.5 waits 500 milliseconds.
    const double segundos =
        p.isSet(QStringLiteral("timeout")) ? p.value(QStringLiteral("timeout")).toDouble(&tempoOk) : 30.0;
    // The upper limits apply to the 64-bit values, so a sequence of 4294967297 is refused here
    // instead of being narrowed to 1 further down. The longest wait, 86400 seconds, is one day.
    if (!ok || !tempoOk || segundos < 0 || segundos > 86400 || seq > 999999 || loja > 9999 || pdv > 999) {
        return falha(UsoIncorreto, QStringLiteral("--seq, --loja, --pdv, --venda e --timeout levam números "
                                                  "(sequência até 999999, loja até 9999, PDV até 999)."));
    }
    // Terminal 7 gives "007", so its request and its reply are both named RETAG.007.
    const QString ext = p.isSet(QStringLiteral("ext")) ? p.value(QStringLiteral("ext"))
                                                       : QString::number(pdv).rightJustified(3, u'0');
    // Covers the derived extension too: a terminal number of -5 would give "0-5" and stop here.
    if (!extensaoValida(ext)) {
        return falha(UsoIncorreto, QStringLiteral("--ext leva de 1 a 16 letras ou algarismos."));
    }

    // An option that was not given reads as an empty text, which the emptiness check below
    // reports.
    QString manda = p.value(QStringLiteral("manda"));
    QString recebe = p.value(QStringLiteral("recebe"));
    if (p.isSet(QStringLiteral("sconf"))) {
        // Giving both sources is refused, so that neither silently overrides the other.
        if (p.isSet(QStringLiteral("manda")) || p.isSet(QStringLiteral("recebe"))) {
            return falha(UsoIncorreto, QStringLiteral("dê --sconf ou --manda e --recebe, não ambos."));
        }
        try {
            const QMap<int, QString> campos = LeCamposSCONF(p.value(QStringLiteral("sconf")), ChaveSCONF());
            // A field absent from the file comes back as an empty text and falls into the same
            // check as a missing option.
            manda = campos.value(23);
            recebe = campos.value(24);
        } catch (const EQuelvano& e) {
            return falha(FalhaArquivo, e.mensagem());
        }
    }
    if (manda.isEmpty() || recebe.isEmpty()) {
        return falha(UsoIncorreto, QStringLiteral("faltam as pastas: --manda e --recebe, ou --sconf."));
    }

    // Kept outside the try because its sequence is compared with that of the reply at the end.
    QString linha;
    try {
        if (senha) {
            // The braces fill the request by position: sequence, customer, store and digits.
            // Reordering the fields of that type would change what is sent.
            linha = MontaLinhaSenha({static_cast<int>(seq), p.value(QStringLiteral("cliente")),
                                     static_cast<int>(loja), p.value(QStringLiteral("senha"))},
                                    LetrasPinPad());
        } else {
            PedidoConsultaPDV c;
            c.seq = static_cast<int>(seq);
            c.identificador = p.value(QStringLiteral("cliente"));
            c.loja = static_cast<int>(loja);
            c.pdv = static_cast<int>(pdv);
            c.vendaCentavos = venda;
            // Assigned only when given, because an absent option reads as empty and would
            // overwrite the value the structure starts with. The operator and the supervisor text
            // below are passed on even when empty.
            if (p.isSet(QStringLiteral("registro"))) {
                c.codigo = p.value(QStringLiteral("registro"));
            }
            if (p.isSet(QStringLiteral("finalizadora"))) {
                c.finalizadora = p.value(QStringLiteral("finalizadora"));
            }
            c.operador = p.value(QStringLiteral("operador"));
            c.fiscal = p.value(QStringLiteral("fiscal"));
            linha = MontaLinhaConsulta(c);
        }
    } catch (const EQuelvano& e) {
        return falha(UsoIncorreto, e.mensagem());
    }

    // The receive folder is checked before the deposit as well; without it the request would go
    // out and the wait could only time out.
    for (const QString& pasta : {manda, recebe}) {
        if (!QFileInfo(pasta).isDir()) {
            return falha(FalhaArquivo, QStringLiteral("a pasta \"%1\" não existe.").arg(pasta));
        }
    }
    // Request and reply have the same name in different folders, and that name is the only thing
    // that pairs them while waiting.
    const QString nome = QStringLiteral("RETAG.") + ext;
    const QString pedido = CaminhoArquivo(manda, nome);
    const QString resposta = CaminhoArquivo(recebe, nome);
    // A reply of the same name that nobody took would be read as the answer to this request, and
    // the service could not publish the real one over it.
    if (QFileInfo::exists(resposta)) {
        return falha(FalhaArquivo, QStringLiteral("há uma resposta não retirada em \"%1\"; retire-a antes "
                                                  "ou use outra --ext.")
                                       .arg(resposta));
    }
    try {
        // The line goes out in Windows-1252, one byte per character, ended by CR and LF. A
        // character outside that code page is sent as a question mark.
        depositaPedido(manda, nome, paraCp1252(linha) + "\r\n");
    } catch (const EArquivo& e) {
        // The exception does not say why the deposit failed, so a request present under the final
        // name is taken as the cause.
        if (QFileInfo::exists(pedido)) {
            return falha(FalhaArquivo, QStringLiteral("já há um pedido esperando em \"%1\".").arg(pedido));
        }
        return falha(FalhaArquivo, e.mensagem());
    }

    // Starts after the deposit, so the time spent preparing the request does not shorten the wait.
    const QDeadlineTimer prazo(static_cast<qint64>(segundos * 1000));
    QByteArray bruto;
    bool respondido = false;
    for (;;) {
        // The service publishes the reply by renaming it into place, so once it exists it is whole.
        if (QFileInfo::exists(resposta)) {
            try {
                bruto = LeArquivo(resposta);
            } catch (const EArquivo& e) {
                return falha(FalhaArquivo, e.mensagem());
            }
            // A failed removal only warns, since the reply has been read and can still be shown.
            // The file left behind would make the next run with the same extension stop at the
            // check for an untaken reply.
            if (!ApagaArquivo(resposta)) {
                escreve(stderr,
                        QStringLiteral("quelvano-pdv: não foi possível retirar \"%1\".\n").arg(resposta));
            }
            respondido = true;
            break;
        }
        // Tested after the look for the reply, so even a timeout of 0 checks the folder once, and
        // a reply that lands during the last sleep is still found.
        if (prazo.hasExpired()) {
            break;
        }
        // Polls twenty times a second at most, which limits both the load on the folder and the
        // delay in noticing the reply.
        QThread::msleep(50);
    }

    if (!respondido) {
        // A request left behind would be answered later into a reply nobody takes.
        const bool retirado = ApagaArquivo(pedido);
        // If the request had already been taken, a reply that arrives later stays in the receive
        // folder and blocks the next run with this extension until someone removes it.
        return falha(TempoEsgotado,
                     QStringLiteral("tempo esgotado: nenhuma resposta em %1 s em \"%2\"; %3")
                         .arg(segundos)
                         .arg(recebe)
                         .arg(retirado ? QStringLiteral("o pedido foi retirado.")
                                       : QStringLiteral("o pedido já tinha sido tomado pelo serviço.")));
    }

    const QString texto = deCp1252(bruto);
    // Raw output skips both the splitting into fields and the sequence check, so it ends with
    // Respondido whatever the reply holds.
    if (p.isSet(QStringLiteral("raw"))) {
        escreve(stdout, texto + u'\n');
        return Respondido;
    }
    try {
        mostraResposta(texto);
    } catch (const EQuelvano& e) {
        // The removal of the reply file has already been attempted, so this output may be the only
        // copy left of a reply that could not be split.
        escreve(stdout, texto + u'\n');
        return falha(RespostaIlegivel, e.mensagem());
    }
    // Compares the six characters after the first one, where both lines hold the sequence; its
    // limit of 999999 fits that width. A difference is only a warning, because the fields were
    // already printed, and the exit code stays Respondido.
    if (texto.mid(1, 6) != linha.mid(1, 6)) {
        escreve(stderr, QStringLiteral("quelvano-pdv: atenção: a sequência da resposta (%1) não é a do "
                                       "pedido (%2).\n")
                            .arg(texto.mid(1, 6), linha.mid(1, 6)));
    }
    return Respondido;
}
