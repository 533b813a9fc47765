// The cheque registry read in the reader process quelvano-ccf: the same answers and messages as the
// Access connection in-process; damaged registry files give a failure or an answer, never a crash
// of the caller; a reader that is killed, hangs, dies while answering or answers garbage fails
// that lookup only, within the time allowed, and the next lookup is answered by a fresh reader.
#include "platform/db/AccessMdb.h"
#include "platform/db/ConexaoAccessIsolada.h"
#include "platform/db/ProtocoloAccess.h"
#include "support/FixturesTeste.h"
#include "support/TempFolder.h"
#include "support/VariavelAmbiente.h"
#include "util/Erro.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>

namespace {

const QString Senha = QStringLiteral("Ccf#2026!");
const QString Tabela = QStringLiteral("CCF");
const QString Coluna = QStringLiteral("CGC_CPF_CCF");
// One CPF in two spellings, bare and zero-filled to 14 digits. The tests expect the pair to match
// a single row of the sound registry.
const QStringList Registrado = {QStringLiteral("52998224725"), QStringLiteral("00052998224725")};
constexpr int Pagina = db::CabecalhoJet::TamanhoPagina;

// A stand-in reader: a shell script in `pasta`.
QString script(const TempFolder& pasta, const QString& nome, const QByteArray& corpo) {
    const QString caminho = pasta.write(nome, "#!/bin/sh\n" + corpo + '\n');
    // The connection starts this file as a program, so it needs the execute permission.
    QFile::setPermissions(caminho, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return caminho;
}

// What one open and one count gave: the count, or the failure's kind and message.
struct Resultado {
    // abreEConta fills either `linhas` or `tipo`, never both; `mensagem` stays empty when there is
    // a count.
    std::optional<std::int64_t> linhas;
    std::optional<EBancoDados::Tipo> tipo;
    QString mensagem;
    bool operator==(const Resultado&) const = default;
};

// A template, so that the in-process and the isolated connection go through exactly the same
// steps. It closes first, which lets one connection serve many files in a row, and sets the
// parameters before opening. Only EBancoDados becomes a result; any other exception leaves the
// function and fails the test.
template <typename Conexao>
Resultado abreEConta(Conexao& cnx, const QString& arquivo, const QString& senha = Senha,
                     const QString& tabela = Tabela, const QString& coluna = Coluna) {
    cnx.fecha();
    cnx.setDriverName(QString::fromLatin1(db::ConexaoAccess::DriverMSacc));
    cnx.setParametro(QStringLiteral("Database"), arquivo);
    cnx.setParametro(QStringLiteral("Password"), senha);
    try {
        cnx.abre();
        return {cnx.contaLinhas(tabela, coluna, Registrado), std::nullopt, QString()};
    } catch (const EBancoDados& e) {
        return {std::nullopt, e.tipo(), e.mensagem()};
    }
}

// Whether process `pid` is gone or only waits to be reaped.
bool terminou(pid_t pid) {
    QFile estado(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!estado.open(QIODevice::ReadOnly)) {
        return true;
    }
    const QByteArray linha = estado.readAll();
    // The state letter follows the program name, which stands in parentheses and may itself
    // contain spaces or parentheses. Searching for the last ')' and skipping it and one space
    // finds the letter reliably; Z marks a process that has ended but was not reaped.
    const qsizetype fim = linha.lastIndexOf(')');
    return fim >= 0 && linha.mid(fim + 2, 1) == "Z";
}

// A signal sent with kill may take effect after the call has returned, hence the polling, for at
// most 10 seconds. The ASSERT at the end leaves only this helper: the calling test is marked as
// failed but goes on.
void esperaTerminar(pid_t pid) {
    const QDeadlineTimer prazo(10000);
    while (!terminou(pid) && !prazo.hasExpired()) {
        QThread::msleep(5);
    }
    ASSERT_TRUE(terminou(pid)) << pid;
}

TEST(ProtocoloLeitor, MessagesRoundTripArriveInPiecesAndGarbageIsToldApart) {
    namespace protocolo = db::protocolo_access;
    // The fields try what a length-prefixed format could get wrong: an empty text, characters
    // outside ASCII, a line break, an embedded NUL, and a length above 65,535 that a 16-bit count
    // could not hold.
    const QStringList campos = {QStringLiteral("abre"), QString(), QStringLiteral("Senha ção €\n\0x"),
                                QString(70000, u'Z')};
    const QByteArray duas = protocolo::empacota(campos) + protocolo::empacota({QStringLiteral("ok")});
    // Byte by byte, as a pipe may deliver it: incomplete until the last byte of each message.
    QByteArray buffer;
    QList<QStringList> lidas;
    // `buffer` lives across the rounds: desempacota has to leave an incomplete message in it and
    // take a complete one out. Otherwise the second message would not be read on its own and the
    // buffer would not end up empty.
    for (const char c : duas) {
        buffer.append(c);
        QStringList lida;
        const protocolo::Leitura l = protocolo::desempacota(buffer, lida);
        ASSERT_NE(l, protocolo::Leitura::Invalida);
        if (l == protocolo::Leitura::Completa) {
            lidas.append(lida);
        }
    }
    EXPECT_EQ(lidas, (QList<QStringList>{campos, {QStringLiteral("ok")}}));
    EXPECT_TRUE(buffer.isEmpty());

    struct Caso {
        const char* nome;
        QByteArray bytes;
    };
    // Lengths are four bytes, highest first. 0x00100001 announces 1,048,577 bytes. The second
    // message holds the 6 bytes it announces, but its text claims 5 with only 2 left after the
    // text's own length. The third has a body of 2 bytes, too short for a text length. Each must
    // be refused at once instead of being taken for a message still arriving.
    const Caso invalidas[] = {
        {"length beyond the limit", QByteArray::fromHex("00100001")},
        {"a text longer than its message", QByteArray::fromHex("00000006"
                                                               "00000005"
                                                               "6f6b")},
        {"a text length cut short", QByteArray::fromHex("00000002"
                                                        "0000")},
    };
    for (const Caso& c : invalidas) {
        QByteArray b = c.bytes;
        QStringList lida;
        EXPECT_EQ(protocolo::desempacota(b, lida), protocolo::Leitura::Invalida) << c.nome;
    }
}

class LeitorIsolado : public ::testing::Test {
protected:
    TempFolder pasta; // registry files of this test; the fixtures stay untouched
    // Declared after `pasta` and therefore destroyed before it, so the connection goes away before
    // the folder object whose files it reads.
    db::ConexaoAccessIsolada cnx;
};

// The expected results are not written down here: each case runs first on the in-process
// connection, and the isolated one must give the same count, kind of failure and message for the
// same file. Both connections are reused for all the cases, so a failure must not spoil the one
// after it.
TEST_F(LeitorIsolado, AnswersAndFailsWithTheMessagesOfTheConnectionInProcess) {
    const QByteArray bom = teste::conteudoFixture(QStringLiteral("ccf.mdb"));
    struct Caso {
        const char* nome;
        QString arquivo;
        QString senha;
        QString tabela;
        QString coluna;
    };
    // The header date case overwrites the eight bytes from 0x72 to 0x79 with 0xFF, which read as a
    // double is a NaN. The remaining bytes stay in place, so the file keeps its size.
    const Caso casos[] = {
        {"registered", pasta.write("a.mdb", bom), Senha, Tabela, Coluna},
        {"without password", pasta.write("b.mdb", teste::conteudoFixture("ccf_nopass.mdb")), QString(),
         Tabela, Coluna},
        {"wrong password", pasta.write("c.mdb", bom), "Ccf#2025!", Tabela, Coluna},
        {"missing file", pasta.filePath("nenhum.mdb"), Senha, Tabela, Coluna},
        {"not Access", pasta.write("d.mdb", teste::conteudoFixture("not_access.mdb")), Senha, Tabela, Coluna},
        {"cut at a page", pasta.write("e.mdb", bom.left(26 * Pagina)), Senha, Tabela, Coluna},
        {"cut inside a page", pasta.write("f.mdb", bom.left(50000)), Senha, Tabela, Coluna},
        {"header date not a number",
         pasta.write("g.mdb", bom.left(0x72) + QByteArray(8, '\xff') + bom.mid(0x7A)), Senha, Tabela, Coluna},
        {"without table CCF", pasta.write("h.mdb", teste::conteudoFixture("ccf_sem_tabela.mdb")), Senha,
         Tabela, Coluna},
        {"without the column", pasta.write("i.mdb", bom), Senha, Tabela, "CPF"},
        {"path not given", QString(), Senha, Tabela, Coluna},
    };
    db::ConexaoAccess local;
    for (const Caso& c : casos) {
        const Resultado esperado = abreEConta(local, c.arquivo, c.senha, c.tabela, c.coluna);
        const Resultado isolado = abreEConta(cnx, c.arquivo, c.senha, c.tabela, c.coluna);
        EXPECT_EQ(isolado.linhas, esperado.linhas) << c.nome;
        EXPECT_EQ(isolado.tipo, esperado.tipo) << c.nome;
        EXPECT_EQ(isolado.mensagem, esperado.mensagem) << c.nome;
    }
    // Comparing the two connections would also pass if both were wrong in the same way, so known
    // counts are checked too: one registered number, then two, then one that is not there.
    EXPECT_EQ(abreEConta(cnx, pasta.filePath("a.mdb")).linhas, 1);
    EXPECT_EQ(
        cnx.contaLinhas(Tabela, Coluna, {QStringLiteral("98765432100"), QStringLiteral("11222333000181")}),
        2);
    EXPECT_EQ(cnx.contaLinhas(Tabela, Coluna, {QStringLiteral("12345678909")}), 0);

    // After an explicit close no reader may remain, and a count must fail instead of quietly
    // starting a new one. This differs from a reader that was lost, which the connection replaces
    // by itself.
    cnx.fecha();
    EXPECT_EQ(cnx.pidLeitor(), 0);
    try {
        cnx.contaLinhas(Tabela, Coluna, Registrado);
        ADD_FAILURE() << "counted on a closed connection";
    } catch (const EBancoDados& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Conexão com o banco de dados Access não está aberta"));
    }
}

// Copies of the registry damaged in every part the library reads: cut short, page 0, the table
// definitions, the data pages and the other pages. Each gives an answer or a failure; the same
// connection then reads the sound file again. The copies are taken in PartesDanificadas parts of
// every kind each (copy i in part i % PartesDanificadas), so that the parts run side by side.
constexpr int PartesDanificadas = 4;

// The parameter is the index of the first copy to take. GoogleTest builds a new fixture object for
// each part, so each has its own folder and connection members.
class LeitorDanificado : public LeitorIsolado, public ::testing::WithParamInterface<int> {};

TEST_P(LeitorDanificado, DamagedRegistryGivesAFailureOrAnAnswerNeverACrash) {
    const QByteArray bom = teste::conteudoFixture(QStringLiteral("ccf.mdb"));
    // The sound file has a name of its own because every damaged copy is written over the same
    // danificado.mdb.
    const QString sao = pasta.write(QStringLiteral("sao.mdb"), bom);
    struct Caso {
        QString nome;
        QByteArray bytes;
    };
    QList<Caso> casos;
    // Empty, a single byte, whole numbers of pages, a cut inside a page and a file lacking only
    // its last byte.
    for (const qsizetype tamanho :
         {qsizetype(0), qsizetype(1), qsizetype(Pagina), qsizetype(2 * Pagina), qsizetype(5 * Pagina),
          qsizetype(13 * Pagina), qsizetype(27 * Pagina), qsizetype(50000), bom.size() - 1}) {
        casos.append({QStringLiteral("cut at %1 bytes").arg(tamanho), bom.left(tamanho)});
    }
    // Each case changes a single byte of a fresh copy. The name records the offset and the new
    // value in hexadecimal, enough to rebuild the damaged file when a case fails.
    const auto altera = [&](const QString& onde, qsizetype pos, char valor) {
        QByteArray b = bom;
        b[pos] = valor;
        casos.append({QStringLiteral("%1: byte 0x%2 = 0x%3")
                          .arg(onde)
                          .arg(pos, 0, 16)
                          .arg(static_cast<unsigned char>(valor), 2, 16, QLatin1Char('0')),
                      b});
    };
    for (const qsizetype pos : {0x00, 0x04, 0x14, 0x18, 0x3C, 0x42, 0x60, 0x72, 0x79, 0x97, 0x200, 0xFFF}) {
        // Flipping all eight bits guarantees a value different from the original, whatever the
        // byte was: 0x00 becomes 0xFF.
        altera(QStringLiteral("page 0"), pos, static_cast<char>(bom.at(pos) ^ 0xFF));
    }
    // Offsets within a page where the library finds counts, pointers and lengths, and a few more.
    const qsizetype posicoes[] = {0x01, 0x02, 0x04, 0x08, 0x0C, 0x0E, 0x10,
                                  0x14, 0x18, 0x2B, 0x2D, 0x3F, 0xFFE};
    const int paginas = static_cast<int>(bom.size() / Pagina);
    for (int p = 1; p < paginas; ++p) {
        // The first byte of a page gives its type, used here only for the case's name; the same
        // offsets are changed in every page. Page 0 has its own list above, so the loop starts at
        // 1.
        const auto tipo = static_cast<unsigned char>(bom.at(qsizetype(p) * Pagina));
        const QString onde = tipo == 0x02   ? QStringLiteral("table definition, page %1").arg(p)
                             : tipo == 0x01 ? QStringLiteral("data page %1").arg(p)
                                            : QStringLiteral("page %1 of type %2").arg(p).arg(tipo);
        for (const qsizetype pos : posicoes) {
            const qsizetype i = qsizetype(p) * Pagina + pos;
            altera(onde, i, static_cast<char>(bom.at(i) ^ 0xFF));
        }
    }
    // There are 9 cuts, 12 changes in page 0 and 13 in each further page, so more than 300 cases
    // need at least 23 pages. A much smaller fixture would stop the test here instead of thinning
    // it out.
    ASSERT_GT(casos.size(), 300);

    int respostas = 0;
    int falhas = 0;
    int leitoresPerdidos = 0;
    int lidas = 0;
    for (qsizetype i = GetParam(); i < casos.size(); i += PartesDanificadas) {
        const Caso& c = casos.at(i);
        const Resultado r = abreEConta(cnx, pasta.write(QStringLiteral("danificado.mdb"), c.bytes));
        if (r.linhas) {
            ++respostas;
            EXPECT_GE(*r.linhas, 0) << c.nome.toStdString();
        } else {
            ++falhas;
            EXPECT_FALSE(r.mensagem.isEmpty()) << c.nome.toStdString();
            // Failure messages must never show the registry's password, even for a file too
            // damaged to open.
            EXPECT_FALSE(r.mensagem.contains(Senha)) << c.nome.toStdString();
            leitoresPerdidos += r.mensagem.contains(QStringLiteral("terminou sem responder")) ? 1 : 0;
        }
        // The sound file is read after the first copy, then after every fifth one, and after each
        // lost reader. `lidas++` has to stay on the left of the ||: on the right it would be
        // skipped whenever the message matched, and the total printed below would be too low.
        if (lidas++ % 5 == 0 || r.mensagem.contains(QStringLiteral("terminou sem responder"))) {
            ASSERT_EQ(abreEConta(cnx, sao).linhas, 1) << "after " << c.nome.toStdString();
        }
    }
    // Each part has to see both outcomes; with only one of them, the damage would no longer be
    // exercising both paths.
    EXPECT_GT(falhas, 0);
    EXPECT_GT(respostas, 0);
    std::printf("%d of %lld damaged copies: %d answers, %d failures (%d readers lost)\n", lidas,
                static_cast<long long>(casos.size()), respostas, falhas, leitoresPerdidos);
}

// Range leaves out its end, so the parts are 0 to 3.
INSTANTIATE_TEST_SUITE_P(Partes, LeitorDanificado, ::testing::Range(0, PartesDanificadas));

// One byte of the definition page of table CCF (page 24) that makes the Access library of Debian 12
// (mdbtools 1.0) crash while counting: in-process, it would end the service.
TEST_F(LeitorIsolado, PageThatCrashesTheAccessLibraryCostsOneLookupOnly) {
    const QByteArray bom = teste::conteudoFixture(QStringLiteral("ccf.mdb"));
    QByteArray fatal = bom;
    // Ties the offset to the fixture it was found in: if the byte there is no longer zero, the
    // test stops instead of damaging something unrelated.
    ASSERT_EQ(fatal.at(24 * Pagina + 0x37), '\x00');
    fatal[24 * Pagina + 0x37] = '\x41';
    const Resultado r = abreEConta(cnx, pasta.write(QStringLiteral("fatal.mdb"), fatal));
    EXPECT_FALSE(r.linhas);
    EXPECT_TRUE(
        r.mensagem.contains(QStringLiteral("terminou sem responder; o arquivo pode estar danificado")))
        << r.mensagem.toStdString();
    // The lost reader is no longer held, so the next opening has to start another one.
    EXPECT_EQ(cnx.pidLeitor(), 0);
    EXPECT_EQ(abreEConta(cnx, pasta.write(QStringLiteral("sao.mdb"), bom)).linhas, 1);
}

TEST_F(LeitorIsolado, ReaderKilledBetweenLookupsIsReplacedAndTheLookupAnswered) {
    ASSERT_EQ(abreEConta(cnx, pasta.write(QStringLiteral("ccf.mdb"),
                                          teste::conteudoFixture(QStringLiteral("ccf.mdb"))))
                  .linhas,
              1);
    // Repeated so that a replacement reader is itself killed and replaced. There is no new call to
    // abre(): the connection must open the file again by itself and still report being open.
    for (int vez = 0; vez < 3; ++vez) {
        const pid_t antes = cnx.pidLeitor();
        ASSERT_GT(antes, 0);
        ASSERT_EQ(::kill(antes, SIGKILL), 0);
        // Without this wait the lookup could reach a reader that is still on its way out, and the
        // test would depend on timing.
        esperaTerminar(antes);
        EXPECT_EQ(cnx.contaLinhas(Tabela, Coluna, Registrado), 1) << vez;
        EXPECT_NE(cnx.pidLeitor(), antes) << vez;
        EXPECT_TRUE(cnx.aberta());
    }
}

TEST_F(LeitorIsolado, ReaderThatHangsFailsWithinTheTimeAllowedAndTheNextLookupIsAnswered) {
    cnx.setPrazoMs(300);
    ASSERT_EQ(abreEConta(cnx, pasta.write(QStringLiteral("ccf.mdb"),
                                          teste::conteudoFixture(QStringLiteral("ccf.mdb"))))
                  .linhas,
              1);
    const pid_t parado = cnx.pidLeitor();
    // SIGSTOP leaves the process alive with its descriptors open, so neither an exit nor an end of
    // file is seen and only the time limit can end the wait.
    ASSERT_EQ(::kill(parado, SIGSTOP), 0);
    QElapsedTimer relogio;
    relogio.start();
    try {
        cnx.contaLinhas(Tabela, Coluna, Registrado);
        ADD_FAILURE() << "a stopped reader answered";
    } catch (const EBancoDados& e) {
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("não respondeu em 300 ms")))
            << e.mensagem().toStdString();
    }
    // Ten times the limit, to leave room for a busy machine while still catching a wait that does
    // not end.
    EXPECT_LT(relogio.elapsed(), 3000);
    EXPECT_EQ(cnx.pidLeitor(), 0);
    // Checked without waiting, so the reader must already be dead when the failure reaches the
    // caller. SIGKILL also ends a stopped process.
    EXPECT_TRUE(terminou(parado)) << "the hung reader was killed";

    EXPECT_EQ(cnx.contaLinhas(Tabela, Coluna, Registrado), 1);
    EXPECT_GT(cnx.pidLeitor(), 0);
}

// Stand-in readers that do what a broken one could: each lookup fails with a clear message within
// the time allowed, no reader is left running, and the real reader then answers.
TEST_F(LeitorIsolado, ReaderThatDiesOrAnswersGarbageFailsThatLookupOnly) {
    const QString arquivo =
        pasta.write(QStringLiteral("ccf.mdb"), teste::conteudoFixture(QStringLiteral("ccf.mdb")));
    struct Caso {
        const char* nome;
        QString programa;
        // A fragment that the failure's message must contain.
        QString mensagem;
    };
    // The printf escapes are octal. \012 announces 10 bytes: a length of 6 and "talvez". \026
    // announces 22: "erro", "9", "0" and an empty text, each after its four-byte length. Both are
    // well formed as messages, so it is their content that must be refused. `exec sleep` replaces
    // the shell under the same pid, so killing the reader leaves no sleep behind. A closed output
    // with the process still alive counts as no answer in time, not as an ended reader.
    const Caso casos[] = {
        {"missing program", pasta.filePath("nenhum"), "Não foi possível iniciar o leitor"},
        {"ends at once", script(pasta, "sai", "exit 0"), "terminou sem responder"},
        {"crashes on the request", script(pasta, "cai", "head -c 4 >/dev/null; kill -SEGV $$"),
         "terminou sem responder"},
        {"closes its output", script(pasta, "fecha", "exec >&-; exec sleep 30"), "não respondeu em 500 ms"},
        {"length beyond any message", script(pasta, "longo", "printf '\\377\\377\\377\\377'; exec sleep 30"),
         "respondeu de forma inválida"},
        {"a message that is no reply",
         script(pasta, "outra", "printf '\\000\\000\\000\\012\\000\\000\\000\\006talvez'; exec sleep 30"),
         "respondeu de forma inválida"},
        {"a failure of no known kind",
         script(pasta, "tipo",
                "printf '\\000\\000\\000\\026\\000\\000\\000\\004erro\\000\\000\\000\\0019"
                "\\000\\000\\000\\0010\\000\\000\\000\\000'; exec sleep 30"),
         "respondeu de forma inválida"},
        {"says nothing", script(pasta, "mudo", "exec sleep 30"), "não respondeu em 500 ms"},
    };
    cnx.setPrazoMs(500);
    for (const Caso& c : casos) {
        cnx.setPrograma(c.programa);
        QElapsedTimer relogio;
        relogio.start();
        const Resultado r = abreEConta(cnx, arquivo);
        EXPECT_FALSE(r.linhas) << c.nome;
        EXPECT_TRUE(r.mensagem.contains(c.mensagem)) << c.nome << ": " << r.mensagem.toStdString();
        EXPECT_LT(relogio.elapsed(), 5000) << c.nome;
        EXPECT_EQ(cnx.pidLeitor(), 0) << c.nome;
    }
    // Clearing the program brings back the real reader, on the same connection object that has
    // just failed eight times.
    cnx.setPrograma(QString());
    EXPECT_EQ(abreEConta(cnx, arquivo).linhas, 1);
}

TEST_F(LeitorIsolado, PasswordAndQuelvanoSettingsStayOutOfTheReadersCommandLineAndEnvironment) {
    const QString senhaAmbiente = QStringLiteral("Segredo-Cheques-7311");
    // The variables must be set before abreEConta starts the reader, because /proc shows the
    // environment a process was started with.
    const VariavelAmbiente senha("QUELVANO_CHEQSAT_PASSWORD", senhaAmbiente);
    const VariavelAmbiente chave("QUELVANO_SCONF_KEY", QStringLiteral("Chave-Instalacao-5521"));
    // The counterpart that must get through: finding it shows that the environment is passed on
    // and was really read, so the absences checked below mean something.
    const VariavelAmbiente outra("PATH_DO_TESTE_LEITOR", QStringLiteral("fica"));
    ASSERT_EQ(abreEConta(cnx, pasta.write(QStringLiteral("ccf.mdb"),
                                          teste::conteudoFixture(QStringLiteral("ccf.mdb"))))
                  .linhas,
              1);
    // Reads from /proc while the reader is still running. EXPECT is used because ASSERT cannot
    // stand in a function that returns a value.
    const auto le = [&](const char* nome) {
        QFile f(QStringLiteral("/proc/%1/%2").arg(cnx.pidLeitor()).arg(QLatin1String(nome)));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << nome;
        return f.readAll();
    };
    const QByteArray linhaComando = le("cmdline");
    const QByteArray ambiente = le("environ");
    // Looks for the values as well as the QUELVANO_ prefix, so a secret passed on under another
    // name would also be found.
    for (const QByteArray& texto : {linhaComando, ambiente}) {
        EXPECT_FALSE(texto.contains(Senha.toUtf8()));
        EXPECT_FALSE(texto.contains(senhaAmbiente.toUtf8()));
        EXPECT_FALSE(texto.contains("QUELVANO_"));
        EXPECT_FALSE(texto.contains("Chave-Instalacao-5521"));
    }
    EXPECT_TRUE(ambiente.contains("PATH_DO_TESTE_LEITOR=fica"));
}

} // namespace
