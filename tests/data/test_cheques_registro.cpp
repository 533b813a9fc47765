// The bad-cheque registry: the Jet 4 password of page 0, the Access connection and its count on
// copies of the registry fixtures (good, damaged, foreign and locked files), the link's reaction
// to the CheqSAT choice, and the registry check of a real consultation (assessment, reply and
// register on an embedded back-office database).
#include "data/DM.h"
#include "data/ParametrosComportamento.h"
#include "data/RegistroCheques.h"
#include "exchange/AvaliacaoCliente.h"
#include "exchange/IMonitor.h"
#include "exchange/RegistroConsulta.h"
#include "exchange/RetornoConsulta.h"
#include "monitor/HistoricoConsultas.h"
#include "platform/db/AccessMdb.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "shell/ChequeSat.h"
#include "support/BaseGestaoTeste.h"
#include "support/FixturesTeste.h"
#include "support/ImpressaoQt.h"
#include "support/TempFolder.h"
#include "support/exchange_linhas.h"
#include "util/Erro.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Serves two ends: it opens the ccf.mdb fixture, and it is what SenhaRegistroCheques returns when
// the environment gives an empty value. A test that passes an empty environment therefore connects
// with it, so changing the default or the fixture's password alone breaks the link tests below.
const QString Senha = QStringLiteral("Ccf#2026!");
const QString AvisoSemCaminho = QStringLiteral("Caminho PATH_CHEQSAT deve ser informado no SCONF (campo 15)");

// `bytes` with page 0's creation date (masked at 0x72) decoded to `data` instead of the fixture's.
QByteArray comDataCriacao(QByteArray bytes, const QByteArray& novaDecodificada) {
    // Must be the date held by the file passed in, or the result decodes to something other than
    // novaDecodificada. The file has to reach at least offset 0x79, the last of the eight bytes.
    const QByteArray original = QByteArray::fromHex("bc721f7df19fe240"); // the fixtures' decoded date
    for (int i = 0; i < 8; ++i) {
        // The mask never has to be known: the stored byte is date XOR mask, so XOR with the old
        // date leaves the mask, and XOR with the new date masks that one. A new byte 00 thus
        // leaves the bare mask byte in the file. The cast brings the int that XOR yields back to
        // one byte.
        bytes[0x72 + i] = static_cast<char>(bytes.at(0x72 + i) ^ original.at(i) ^ novaDecodificada.at(i));
    }
    return bytes;
}

// ---------------------------------------------------------------------------------------------
// Page 0

TEST(ChequesCabecalho, PasswordOfTheProtectedFixture) {
    const db::CabecalhoJet c(teste::conteudoFixture(QStringLiteral("ccf.mdb")));
    ASSERT_EQ(c.situacao(), db::CabecalhoJet::Situacao::Valido);
    EXPECT_EQ(c.versao(), 1u);
    EXPECT_TRUE(c.temSenha());
    EXPECT_TRUE(c.senhaConfere(Senha));
    // Near misses around the right password: nothing, another case, one character short, one too
    // many, a trailing space, and the password three times over. The last has 27 characters, more
    // than the 20 a Jet 4 password can have, so an overlong candidate must be refused too, not cut
    // to fit or compared in part.
    for (const QString& errada :
         {QString(), QStringLiteral("ccf#2026!"), QStringLiteral("Ccf#2026"), QStringLiteral("Ccf#2026!!"),
          QStringLiteral("Ccf#2026! "), QStringLiteral("Ccf#2026!Ccf#2026!Ccf#2026!")}) {
        EXPECT_FALSE(c.senhaConfere(errada)) << errada.toStdString();
    }
}

// Without a password in the header, senhaConfere is true whatever it is asked, even for a null
// string. The connection relies on this: it can pass on its configured password without first
// asking whether the file has one.
TEST(ChequesCabecalho, FileWithoutPasswordAcceptsAnyCandidate) {
    const db::CabecalhoJet c(teste::conteudoFixture(QStringLiteral("ccf_nopass.mdb")));
    ASSERT_EQ(c.situacao(), db::CabecalhoJet::Situacao::Valido);
    EXPECT_FALSE(c.temSenha());
    EXPECT_TRUE(c.senhaConfere(Senha));
    EXPECT_TRUE(c.senhaConfere(QString()));
}

TEST(ChequesCabecalho, WhatIsNotAJet4Header) {
    using S = db::CabecalhoJet::Situacao;
    const QByteArray bom = teste::conteudoFixture(QStringLiteral("ccf.mdb"));
    QByteArray jet3 = bom;
    // Offset 0x14 holds the engine version, which versao() reports as 1 for the untouched fixture.
    // Setting it to 0 leaves the signature intact, so the version alone decides the outcome.
    jet3[0x14] = 0x00;
    QByteArray accdb = bom;
    // The explicit length 16 keeps the closing NUL inside the array. The new signature is as long
    // as the one it replaces at offsets 4 to 19, so nothing behind it moves and 0x14 is still the
    // version byte.
    accdb.replace(4, 16, QByteArray("Standard ACE DB\0", 16));
    accdb[0x14] = 0x02;
    QByteArray assinatura = bom;
    // Offset 10 lies within the signature text, while the version byte stays valid; a header with
    // a good version but a bad signature is still not Access.
    assinatura[10] = 'x';
    struct Caso {
        const char* nome;
        QByteArray bytes;
        S situacao;
    };
    // The two dates are little-endian doubles. The first is a quiet NaN; the second has exponent
    // 0x43F, that is 1087 - 1023 = 64, so it is 2 to the 64th. Neither fits a 32-bit integer, and
    // both files carry a good signature and version, hence Danificado and not NaoAccess.
    const Caso casos[] = {
        {"plain text", teste::conteudoFixture(QStringLiteral("not_access.mdb")), S::NaoAccess},
        {"empty", QByteArray(), S::NaoAccess},
        {"cut inside the header", bom.left(0x97), S::NaoAccess},
        {"signature altered", assinatura, S::NaoAccess},
        {"Jet 3", jet3, S::VersaoNaoSuportada},
        {"ACE (.accdb)", accdb, S::VersaoNaoSuportada},
        {"creation date not a number", comDataCriacao(bom, QByteArray::fromHex("000000000000f87f")),
         S::Danificado},
        {"creation date beyond 32 bits", comDataCriacao(bom, QByteArray::fromHex("000000000000f043")),
         S::Danificado},
    };
    for (const Caso& c : casos) {
        const db::CabecalhoJet cab(c.bytes);
        EXPECT_EQ(cab.situacao(), c.situacao) << c.nome;
        // Several of these files still hold the right password's bytes. A header that is not
        // Valido confirms no password at all, unlike a valid one without a password, which
        // confirms any.
        EXPECT_FALSE(cab.senhaConfere(Senha)) << c.nome;
    }
}

// ---------------------------------------------------------------------------------------------
// The Access connection

class ConexaoAccessMdb : public ::testing::Test {
protected:
    // Closing first lets one connection serve many cases in a loop, with the parameters set while
    // it is closed. The first call closes a connection that was never opened, so fecha has to
    // accept that.
    void abre(const QString& arquivo, const QString& senha = Senha) {
        cnx.fecha();
        cnx.setDriverName(QStringLiteral("MSacc"));
        cnx.setParametro(QStringLiteral("Database"), arquivo);
        cnx.setParametro(QStringLiteral("Password"), senha);
        cnx.abre();
    }
    // The failure's message, or empty text when opening and reading the table succeeded.
    QString falhaAoLer(const QString& arquivo, const QString& senha = Senha) {
        try {
            abre(arquivo, senha);
            // With no values to look for the count does not matter, but the table and the column
            // must still be found. Damage that opening alone would not notice gets its chance to
            // show here.
            cnx.contaLinhas(QStringLiteral("CCF"), QStringLiteral("CGC_CPF_CCF"), {});
            return QString();
        } catch (const EBancoDados& e) {
            // Callers read empty text as success, so a failure with an empty message would pass
            // for a good file. This check makes such a failure visible.
            EXPECT_FALSE(e.mensagem().isEmpty());
            return e.mensagem();
        }
    }

    TempFolder pasta; // registry files of this test; the fixtures stay untouched
    // Declared after pasta and so destroyed before it: the connection is gone by the time the
    // folder object that holds its file goes away.
    db::ConexaoAccess cnx;
};

TEST_F(ConexaoAccessMdb, CountsRowsEqualToEitherForm) {
    abre(pasta.write(QStringLiteral("ccf.mdb"), teste::conteudoFixture(QStringLiteral("ccf.mdb"))));
    ASSERT_TRUE(cnx.aberta());
    struct Caso {
        QString onze, quatorze;
        std::int64_t linhas;
    };
    // A row counts when its whole text equals one of the values given. The CNPJ case passes the
    // same text twice and still expects 1, so a row is counted once and not once per matching
    // value. Empty values match nothing.
    const Caso casos[] = {
        {"52998224725", "00052998224725", 1},    // stored with 11 digits
        {"00000000191", "00000000000191", 1},    // stored with 11 digits, leading zeros
        {"11222333000181", "11222333000181", 1}, // a CNPJ: both forms are its 14 digits
        {"98765432100", "00098765432100", 1},
        {"12345678909", "00012345678909", 0},
        {"5299822472", "00005299822472", 0}, // a prefix is no match
        {"", "", 0},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(cnx.contaLinhas(QStringLiteral("CCF"), QStringLiteral("CGC_CPF_CCF"), {c.onze, c.quatorze}),
                  c.linhas)
            << c.onze.toStdString();
    }
    // Names are matched without regard to case, as the database engine does.
    EXPECT_EQ(cnx.contaLinhas(QStringLiteral("ccf"), QStringLiteral("cgc_cpf_ccf"), {"52998224725"}), 1);
    // A missing table or column has to be a failure. A count of 0 would look the same as a
    // customer without bad cheques.
    EXPECT_THROW(cnx.contaLinhas(QStringLiteral("CHEQUES"), QStringLiteral("CGC_CPF_CCF"), {}), EBancoDados);
    EXPECT_THROW(cnx.contaLinhas(QStringLiteral("CCF"), QStringLiteral("CPF"), {}), EBancoDados);

    cnx.fecha();
    EXPECT_FALSE(cnx.aberta());
    // Asking a closed connection fails as well; it neither answers 0 nor opens the file again on
    // its own.
    EXPECT_THROW(cnx.contaLinhas(QStringLiteral("CCF"), QStringLiteral("CGC_CPF_CCF"), {}), EBancoDados);
}

TEST_F(ConexaoAccessMdb, FileWithoutPasswordOpensWithThePasswordGiven) {
    abre(pasta.write(QStringLiteral("ccf.mdb"), teste::conteudoFixture(QStringLiteral("ccf_nopass.mdb"))));
    EXPECT_EQ(cnx.contaLinhas(QStringLiteral("CCF"), QStringLiteral("CGC_CPF_CCF"), {"98765432100"}), 1);
}

TEST_F(ConexaoAccessMdb, FilesThatAreRefused) {
    const QByteArray bom = teste::conteudoFixture(QStringLiteral("ccf.mdb"));
    QByteArray jet3 = bom;
    jet3[0x14] = 0x00;
    // A real directory with a registry file's name, so that the folder case differs from the
    // missing-file case and has to get its own message.
    ASSERT_TRUE(QDir().mkpath(pasta.filePath(QStringLiteral("pasta.mdb"))));
    struct Caso {
        const char* nome;
        QString arquivo;
        QString senha;
        QString mensagem; // the failure's message contains it
    };
    // The cuts separate two checks. 100 bytes end inside the header, so the file is not recognised
    // as Access at all. 50000 bytes keep the header whole but are 12 pages of 4096 plus 848 bytes,
    // so the file is recognised and then found truncated. A single missing byte at the end is
    // enough for the same result.
    const Caso casos[] = {
        {"wrong password", pasta.write("a.mdb", bom), "Ccf#2025!", "Senha inválida"},
        {"password of another case", pasta.write("b.mdb", bom), "ccf#2026!", "Senha inválida"},
        {"no password", pasta.write("c.mdb", bom), "", "Senha inválida"},
        {"missing file", pasta.filePath("nenhum.mdb"), Senha, "não encontrado"},
        {"missing folder", pasta.filePath("nenhuma/ccf.mdb"), Senha, "não encontrado"},
        {"a folder", pasta.filePath("pasta.mdb"), Senha, "não é um arquivo"},
        {"empty file", pasta.write("d.mdb", QByteArray()), Senha, "está vazio"},
        {"plain text", pasta.write("e.mdb", teste::conteudoFixture("not_access.mdb")), Senha,
         "não é um banco de dados Access"},
        {"cut inside page 0", pasta.write("f.mdb", bom.left(100)), Senha, "não é um banco de dados Access"},
        {"cut inside a page", pasta.write("g.mdb", bom.left(50000)), Senha, "truncado"},
        {"one byte short", pasta.write("h.mdb", bom.left(bom.size() - 1)), Senha, "truncado"},
        {"Jet 3", pasta.write("i.mdb", jet3), Senha, "não suportado"},
        {"empty path", QString(), Senha, "não informado"},
    };
    for (const Caso& c : casos) {
        const QString mensagem = falhaAoLer(c.arquivo, c.senha);
        EXPECT_TRUE(mensagem.contains(c.mensagem)) << c.nome << ": " << mensagem.toStdString();
        EXPECT_FALSE(cnx.aberta()) << c.nome;
        // The message must not give away the password that was tried. The empty password is left
        // out because contains() is true for an empty string, which would fail the check for no
        // reason.
        if (!c.senha.isEmpty()) {
            EXPECT_FALSE(mensagem.contains(c.senha)) << c.nome;
        }
    }
}

TEST_F(ConexaoAccessMdb, EveryFileCutAtAPageBoundaryIsRefusedNeverMiscounted) {
    const QByteArray bom = teste::conteudoFixture(QStringLiteral("ccf.mdb"));
    const int paginas = static_cast<int>(bom.size() / db::CabecalhoJet::TamanhoPagina);
    // Starts at one page, as zero pages is the empty file, and stops before the complete one.
    // These sizes are whole multiples of the page, so no odd remainder betrays the cut. The test
    // asks for some failure and leaves open which message it carries.
    for (int n = 1; n < paginas; ++n) {
        const QString arquivo =
            pasta.write(QStringLiteral("corte%1.mdb").arg(n), bom.left(n * db::CabecalhoJet::TamanhoPagina));
        EXPECT_FALSE(falhaAoLer(arquivo).isEmpty()) << n << " pages";
    }
    // The counterpart of the loop: the uncut file reads well through the same helper, so the
    // failures above come from the cuts.
    EXPECT_TRUE(falhaAoLer(pasta.write(QStringLiteral("inteiro.mdb"), bom)).isEmpty());
}

TEST_F(ConexaoAccessMdb, LibraryComplaintsStayOffStandardError) {
    const QString arquivo =
        pasta.write(QStringLiteral("corte.mdb"), teste::conteudoFixture("ccf.mdb").left(4 * 4096));
    const QString saida = pasta.filePath(QStringLiteral("stderr.txt"));
    // Anything still buffered goes to the real standard error before the switch, so it cannot land
    // in the file and spoil the final comparison.
    std::fflush(stderr);
    // A second descriptor for the original standard error, needed to put it back afterwards. The
    // redirection works on the descriptor and not on the C stream, so it also catches what C
    // libraries or an inheriting child process write.
    const int salvo = ::dup(STDERR_FILENO);
    const int arquivoSaida = ::open(QFile::encodeName(saida).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Checked before the redirection, so that leaving the test here does not leave standard error
    // pointing elsewhere for the tests that follow.
    ASSERT_GE(arquivoSaida, 0);
    ::dup2(arquivoSaida, STDERR_FILENO);
    const QString mensagem = falhaAoLer(arquivo);
    // Flushed while the descriptor still points at the file; text flushed after the restore would
    // escape the check.
    std::fflush(stderr);
    ::dup2(salvo, STDERR_FILENO);
    ::close(salvo);
    ::close(arquivoSaida);

    // Shows that the damaged file really was read and refused. Without this, an empty stderr file
    // could just mean that nothing had happened.
    EXPECT_TRUE(mensagem.contains(QStringLiteral("danificado"))) << mensagem.toStdString();
    QFile f(saida);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray());
}

TEST_F(ConexaoAccessMdb, FileHeldExclusivelyByAnotherProgramIsRefused) {
    const QString arquivo =
        pasta.write(QStringLiteral("ccf.mdb"), teste::conteudoFixture(QStringLiteral("ccf.mdb")));
    // flock ties the lock to this open of the file, so a later open conflicts with it even from
    // the same process. That lets the test play the other program by itself. An exclusive flock
    // does not need write access.
    const int outro = ::open(QFile::encodeName(arquivo).constData(), O_RDONLY);
    ASSERT_GE(outro, 0);
    ASSERT_EQ(::flock(outro, LOCK_EX), 0);
    EXPECT_TRUE(falhaAoLer(arquivo).contains(QStringLiteral("bloqueado")));
    ::close(outro);
    // Closing the descriptor dropped the lock, and the same file now reads well: the lock alone
    // caused the refusal.
    EXPECT_TRUE(falhaAoLer(arquivo).isEmpty());
}

// ---------------------------------------------------------------------------------------------
// The link and the CheqSAT choice

std::function<QString(const QString&)> ambienteCom(const QString& senha) {
    // Answers for this one variable and gives a null string for all others, so the machine's real
    // environment has no influence. The password is captured by copy, as the function outlives
    // this call inside the registry object.
    return [senha](const QString& nome) {
        return nome == QLatin1String("QUELVANO_CHEQSAT_PASSWORD") ? senha : QString();
    };
}

TEST(ChequesSenha, FromTheEnvironmentOrTheDefault) {
    EXPECT_EQ(SenhaRegistroCheques(ambienteCom(QString())), Senha);
    EXPECT_EQ(SenhaRegistroCheques(ambienteCom(QStringLiteral("Outra#1"))), QStringLiteral("Outra#1"));
}

// The tests act on parametros and watch the far end. A change of choice makes the registry link
// connect to sconf.BD_Cheq, and TChequeSat then hands its callback either itself or null, kept in
// ligado. Operator notices arrive in avisos, while failures come out of the setter or leIni as
// exceptions.
class ChequesLigacao : public ::testing::Test {
protected:
    // The settings file lives in a temporary folder of this test, and this has to be set before
    // anything is read or written through caminhoIni.
    ChequesLigacao() { parametros.setPastaIni(pastaIni.path()); }

    void liga(const QString& senhaAmbiente = QString()) {
        // The old TChequeSat refers to the old registry, so it must go before the next line
        // replaces that registry.
        chequeSat.reset();
        // Takes sconf by reference and looks at the path when it connects, which is why tests can
        // set BD_Cheq after calling liga().
        registro = std::make_unique<TRegistroCheques>(parametros, sconf, ambienteCom(senhaAmbiente));
        QObject::connect(registro.get(), &TRegistroCheques::aviso, [this](const QString& a) { avisos << a; });
        chequeSat = std::make_unique<TChequeSat>(*registro, [this](IRegistroCheques* r) {
            ligado = r;
            // Counted because ligado alone cannot show a reconnection: it would hold the same
            // pointer before and after.
            ++ligacoes;
        });
    }
    void escreveIni(const QByteArray& texto) const {
        QFile f(parametros.caminhoIni());
        // ASSERT leaves just this helper, not the calling test. The file is opened without text
        // mode, so the \r\n in the tests' strings is written as it stands.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto);
    }
    QByteArray leIni() const {
        QFile f(parametros.caminhoIni());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TempFolder pasta; // registry files of this test; the fixtures stay untouched
    QTemporaryDir pastaIni;
    ParametrosComportamento parametros;
    ParametrosSCONF sconf;
    QStringList avisos; // what the link reported for the operator
    // Placed after parametros and sconf, which it uses, and before chequeSat, which uses it.
    // Destruction runs backwards, so no object outlives one it refers to.
    std::unique_ptr<TRegistroCheques> registro;
    std::unique_ptr<TChequeSat> chequeSat;
    IRegistroCheques* ligado = nullptr;
    int ligacoes = 0;
};

// An empty path counts as a setting still to be filled in: the setter does not throw, the operator
// is told through aviso, and the choice stays 1. Compare the unusable files below, which set it
// back to 0.
TEST_F(ChequesLigacao, MissingPathWarnsAndKeepsTheChoice) {
    liga();
    sconf.BD_Cheq.clear();
    parametros.setIntegracaoCheques(1);
    EXPECT_EQ(avisos, QStringList{AvisoSemCaminho});
    EXPECT_EQ(parametros.integracaoCheques(), 1);
    EXPECT_FALSE(registro->conectado());
    EXPECT_EQ(ligado, nullptr);
}

TEST_F(ChequesLigacao, LoadingTheChoiceConnectsOrWarns) {
    escreveIni("[COMPORTAMENTO]\r\nintegracaoCheques=1\r\n");
    liga();
    sconf.BD_Cheq = pasta.write(QStringLiteral("ccf.mdb"), teste::conteudoFixture(QStringLiteral("ccf.mdb")));
    // Loading the settings triggers the same reaction as setIntegracaoCheques, so the link has to
    // exist and know its path before this call.
    parametros.leIni();
    EXPECT_TRUE(registro->conectado());
    EXPECT_EQ(ligado, chequeSat.get());
    EXPECT_EQ(ligado->NumRegistrosCCF(QStringLiteral("52998224725"), QStringLiteral("00052998224725")), 1);
    EXPECT_EQ(ligado->NumRegistrosCCF(QStringLiteral("12345678909"), QStringLiteral("00012345678909")), 0);
    EXPECT_TRUE(avisos.isEmpty());

    ParametrosComportamento outros;
    outros.setPastaIni(pastaIni.path());
    ParametrosSCONF semCaminho;
    // A second link on the same settings file but with an empty path of its own. It shows that the
    // notice also comes when the choice is loaded and not just when it is set.
    TRegistroCheques semRegistro(outros, semCaminho, ambienteCom(QString()));
    QStringList avisosSemCaminho;
    QObject::connect(&semRegistro, &TRegistroCheques::aviso,
                     [&avisosSemCaminho](const QString& a) { avisosSemCaminho << a; });
    outros.leIni();
    EXPECT_EQ(avisosSemCaminho, QStringList{AvisoSemCaminho});
    EXPECT_EQ(outros.integracaoCheques(), 1);
}

TEST_F(ChequesLigacao, FailedConnectionReturnsTheChoiceToNoneAndPassesTheFailureOn) {
    struct Caso {
        const char* nome;
        QByteArray arquivo;
        QString senha;
        QString mensagem; // the failure's message contains it
    };
    const QByteArray bom = teste::conteudoFixture(QStringLiteral("ccf.mdb"));
    // An empty password here means the default one, so the first case alone fails on the password.
    // The file without the table has to fail while connecting; otherwise the registry would seem
    // usable until the first consultation asked for a count.
    const Caso casos[] = {
        {"wrong password", bom, QStringLiteral("Errada#26"), "Senha inválida"},
        {"not Access", teste::conteudoFixture(QStringLiteral("not_access.mdb")), QString(),
         "não é um banco de dados Access"},
        {"truncated", bom.left(26 * 4096), QString(), "truncado"},
        {"empty", QByteArray(), QString(), "está vazio"},
        {"without table CCF", teste::conteudoFixture(QStringLiteral("ccf_sem_tabela.mdb")), QString(),
         "Tabela CCF não encontrada"},
    };
    for (const Caso& c : casos) {
        parametros.setIntegracaoCheques(0);
        liga(c.senha);
        sconf.BD_Cheq = pasta.write(QStringLiteral("ccf.mdb"), c.arquivo);
        QList<int> escolhas;
        // This listener joins after the registry's own. The registry reacts to 1 first, fails and
        // sets 0; that inner signal reaches this listener with 0. The exception then leaves the
        // outer signal before it can deliver the 1, so escolhas ends as just {0}.
        QObject::connect(&parametros, &ParametrosComportamento::integracaoChequesAlterado, registro.get(),
                         [&](int v) { escolhas.append(v); });
        try {
            parametros.setIntegracaoCheques(1);
            ADD_FAILURE() << c.nome << ": no failure";
        } catch (const EBancoDados& e) {
            EXPECT_TRUE(e.mensagem().contains(c.mensagem)) << c.nome << ": " << e.mensagem().toStdString();
        }
        EXPECT_EQ(parametros.integracaoCheques(), 0) << c.nome;
        EXPECT_EQ(escolhas, (QList<int>{0})) << c.nome; // the reset ran the reaction once more
        EXPECT_FALSE(registro->conectado()) << c.nome;
        EXPECT_EQ(ligado, nullptr) << c.nome;
        EXPECT_TRUE(avisos.isEmpty()) << c.nome;
    }
}

TEST_F(ChequesLigacao, WrongPasswordAtStartUpIsSavedAsNoneAndTheLaterKeysStillLoad) {
    escreveIni("[COMPORTAMENTO]\r\nintegracaoCheques=1\r\nHoraEnc=10\r\nStatusBloqueado=1\r\n");
    liga(QStringLiteral("Errada#26"));
    sconf.BD_Cheq = pasta.write(QStringLiteral("ccf.mdb"), teste::conteudoFixture(QStringLiteral("ccf.mdb")));
    // The failure leaves leIni only after the keys behind integracaoCheques were taken in, as the
    // next checks show. Were loading to stop at the failing key, the save below would lose the
    // stored HoraEnc and StatusBloqueado.
    EXPECT_THROW(parametros.leIni(), EBancoDados);
    EXPECT_EQ(parametros.integracaoCheques(), 0);
    EXPECT_EQ(parametros.HoraEnc(), QStringLiteral("10"));
    EXPECT_EQ(parametros.StatusBloqueado(), 1);
    parametros.gravaIni();
    const QByteArray salvo = leIni();
    // Compares the beginning only, since gravaIni may write further keys after these.
    EXPECT_TRUE(
        salvo.startsWith("[COMPORTAMENTO]\r\nintegracaoCheques=0\r\nHoraEnc=10\r\nStatusBloqueado=1\r\n"))
        << salvo.toStdString();
}

TEST_F(ChequesLigacao, SwitchingOffKeepsTheRegistrySwitchingOnReconnects) {
    liga();
    sconf.BD_Cheq = pasta.write(QStringLiteral("ccf.mdb"), teste::conteudoFixture(QStringLiteral("ccf.mdb")));
    parametros.setIntegracaoCheques(1);
    ASSERT_TRUE(registro->conectado());

    // The file is replaced by one without a password, then by a foreign one.
    const QString novo =
        pasta.write(QStringLiteral("novo.mdb"), teste::conteudoFixture(QStringLiteral("ccf_nopass.mdb")));
    // rename swaps the directory entry and leaves a file that is already open as it was. The
    // connection therefore meets the new file when the path is opened again, not before.
    ASSERT_EQ(::rename(QFile::encodeName(novo).constData(), QFile::encodeName(sconf.BD_Cheq).constData()), 0);
    parametros.setIntegracaoCheques(0);
    EXPECT_TRUE(registro->conectado());
    EXPECT_EQ(ligado, chequeSat.get());
    // Taken after switching off, so that the comparison covers the switch back on and nothing
    // earlier.
    const int antes = ligacoes;
    parametros.setIntegracaoCheques(1);
    EXPECT_TRUE(registro->conectado());
    EXPECT_GT(ligacoes, antes); // a new connection was made

    pasta.write(QStringLiteral("ccf.mdb"), teste::conteudoFixture(QStringLiteral("not_access.mdb")));
    parametros.setIntegracaoCheques(0);
    // Switching on must open the file anew. Had the link reused its earlier connection, the
    // foreign content now under that name would have gone unnoticed.
    EXPECT_THROW(parametros.setIntegracaoCheques(1), EBancoDados);
    EXPECT_FALSE(registro->conectado());
    EXPECT_EQ(ligado, nullptr);
}

// A registry that cannot be reached at the moment (the share of the file not mounted yet at boot,
// its reader program missing or ending without an answer) is not switched off: the choice stays 1,
// and is saved so; the error list hears why; the registry is tried again when a consultation asks
// for it, at most once a minute, and comes back by itself once the cause has passed.
TEST_F(ChequesLigacao, RegistryThatCannotBeReachedNowKeepsTheChoiceAndComesBackByItself) {
    struct Caso {
        const char* nome;
        QString programa; // the reader program while out (empty: the built one)
        bool semArquivo;  // the file is not there while out
        QString mensagem; // in the line of the error list
    };
    const Caso casos[] = {
        {"file not there yet", QString(), true, "Arquivo do banco de dados Access não encontrado"},
        {"reader program missing", pasta.filePath(QStringLiteral("falta/quelvano-ccf")), false,
         "Não foi possível iniciar o leitor"},
        {"reader that ends without answering", QStringLiteral("/bin/true"), false, "terminou sem responder"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        parametros.setIntegracaoCheques(0);
        escreveIni("[COMPORTAMENTO]\r\nintegracaoCheques=1\r\n");
        liga();
        // The registry's clock in milliseconds, captured by reference: the test moves time by
        // changing this variable and never has to wait. The starting value is arbitrary.
        std::int64_t agora = 1000000;
        registro->defineRelogio([&agora] { return agora; });
        QStringList linhas;
        QObject::connect(registro.get(), &TRegistroCheques::situacaoAlterada,
                         [&linhas](const QString& l) { linhas << l; });
        const QString arquivo = pasta.filePath(QStringLiteral("ccf.mdb"));
        // Clears the file left by the case before; the first case needs it absent.
        QFile::remove(arquivo);
        sconf.BD_Cheq = arquivo;
        if (!c.semArquivo) {
            pasta.write(QStringLiteral("ccf.mdb"), teste::conteudoFixture(QStringLiteral("ccf.mdb")));
        }
        // Set before the settings are loaded, because connecting starts the reader program.
        registro->FCnxCheqSat.setPrograma(c.programa);

        EXPECT_NO_THROW(parametros.leIni()); // the start-up goes on
        EXPECT_EQ(parametros.integracaoCheques(), 1);
        EXPECT_FALSE(registro->conectado());
        EXPECT_TRUE(registro->foraDoAr());
        // Though nothing is connected, the link is still handed over. Its disponivel() is what
        // makes the later attempts, so a null here would leave nobody to bring the registry back.
        EXPECT_EQ(ligado, chequeSat.get()); // asked before each check
        ASSERT_EQ(linhas.size(), 1);
        EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("Registro de cheques fora do ar")))
            << linhas[0].toStdString();
        EXPECT_TRUE(linhas[0].contains(c.mensagem)) << linhas[0].toStdString();
        EXPECT_TRUE(avisos.isEmpty());
        parametros.gravaIni();
        EXPECT_TRUE(leIni().contains("integracaoCheques=1\r\n")) << leIni().toStdString();

        // Still out a minute later: one more line, nothing else changes.
        agora += TRegistroCheques::IntervaloNovaTentativaMs;
        // The call itself makes the attempt, a full interval after the one at 1000000. It fails
        // again, and the wait starts over from this moment.
        EXPECT_FALSE(ligado->disponivel());
        ASSERT_EQ(linhas.size(), 2);
        EXPECT_EQ(linhas[1], linhas[0]);
        EXPECT_EQ(parametros.integracaoCheques(), 1);

        // The cause passes; within the minute nobody tries.
        pasta.write(QStringLiteral("ccf.mdb"), teste::conteudoFixture(QStringLiteral("ccf.mdb")));
        registro->FCnxCheqSat.setPrograma(QString());
        // One millisecond short of the interval since the last attempt: the answer is no and no
        // line is added, although file and program are in order again. The single millisecond
        // added below completes the interval, and the same call connects.
        agora += TRegistroCheques::IntervaloNovaTentativaMs - 1;
        EXPECT_FALSE(ligado->disponivel());
        EXPECT_EQ(linhas.size(), 2);
        agora += 1;
        EXPECT_TRUE(ligado->disponivel());
        EXPECT_TRUE(registro->conectado());
        EXPECT_FALSE(registro->foraDoAr());
        ASSERT_EQ(linhas.size(), 3);
        EXPECT_EQ(linhas[2], "Registro de cheques de volta, consultas com a verificação: " + arquivo);
        EXPECT_EQ(ligado->NumRegistrosCCF(QStringLiteral("52998224725"), QStringLiteral("00052998224725")),
                  1);
    }
}

// A registry out for a cause that can pass, found on a later attempt to be a file that cannot be
// used (here: a wrong password), is switched off as at the first attempt: the choice goes back to 0.
TEST_F(ChequesLigacao, RegistryFoundUnusableWhenItComesBackIsSwitchedOff) {
    liga(QStringLiteral("Errada#26"));
    std::int64_t agora = 0;
    registro->defineRelogio([&agora] { return agora; });
    QStringList linhas;
    QObject::connect(registro.get(), &TRegistroCheques::situacaoAlterada,
                     [&linhas](const QString& l) { linhas << l; });
    sconf.BD_Cheq = pasta.filePath(QStringLiteral("ccf.mdb"));
    // The missing file is met before the password can be tried, so the wrong password stays hidden
    // and the registry merely counts as out. The setter does not throw.
    parametros.setIntegracaoCheques(1);
    ASSERT_TRUE(registro->foraDoAr());

    pasta.write(QStringLiteral("ccf.mdb"), teste::conteudoFixture(QStringLiteral("ccf.mdb")));
    agora += TRegistroCheques::IntervaloNovaTentativaMs;
    // The attempt now finds the file and has its password refused. As this happens inside a
    // consultation's question, the failure comes back as false plus a line for the error list,
    // where the setter would have thrown.
    EXPECT_FALSE(ligado->disponivel());
    EXPECT_EQ(parametros.integracaoCheques(), 0);
    EXPECT_FALSE(registro->foraDoAr());
    EXPECT_EQ(ligado, nullptr);
    ASSERT_EQ(linhas.size(), 2);
    EXPECT_TRUE(linhas[1].startsWith(
        QStringLiteral("Registro de cheques desligado (integração: Nenhum): Senha inválida")))
        << linhas[1].toStdString();
}

// ---------------------------------------------------------------------------------------------
// The registry check of a consultation

class MonitorMudo : public IMonitor {
public:
    void GravaMTabErro(const QString&) override {}
    void PR_ModoDepuracao(const QString&) override {}
    void appevPrincipalException(const QString&) override {}
};

// What one consultation left behind: the data record after assessment and reply, and three columns
// read back from its row in the register.
struct Consultado {
    DadosConsultaCliente d;
    QString CHEQSAT, STATUS, MENSAGEM;
};

class ChequesConsulta : public ::testing::Test {
protected:
    void SetUp() override {
        abreBaseEmbutida(dm.FCnxGestao, base.caminho());
        // Two different texts, so that the reply shows which of them was chosen.
        dm.Parametros.Mensagem_CheqSat = QStringLiteral("CONSULTAR CHEQUES");
        dm.Parametros.Mensagem_Padrao = QStringLiteral("DEFAULT");
    }

    // One consultation line assessed, answered and registered as the exchange does it.
    Consultado consulta(const QString& identificador, const QString& venda = QStringLiteral("000000000000")) {
        CamposConsulta campos;
        campos.seq = QStringLiteral("000777");
        campos.identificador = identificador;
        campos.loja = QStringLiteral("0001");
        campos.venda = venda;
        Consultado c;
        c.d.linha = linhaConsulta(campos);
        // The order matters: the assessment fills the record, the reply builds its message from
        // it, and the register stores the fields both have left there.
        avaliacao.ProcessaConsultaClienteRecebidaPDV(c.d);
        retorno.ProcessaConsultaClienteRetornoPDV(c.d);
        const DadosConsultaCliente& r = c.d;
        registroConsulta.RegistraDadosProcessados(
            r.CNPJCPFCli, r.MensagStatus, r.MensagAniv, r.NomeCli, r.StatusPDV, r.StatusPDVChSat,
            r.Finalizadora, r.OpCx, r.FiscCx, r.CLoja, r.NumPDV, r.venda, r.limite, r.saldodisp);
        db::Consulta q(dm.FCnxGestao);
        // The highest NUM_REGISTRO comes first, so the fields read below are those of the row just
        // written, even when a test runs several consultations.
        q.setTexto(
            QStringLiteral("SELECT CHEQSAT, STATUS, MENSAGEM FROM TAB_QUELVANO ORDER BY NUM_REGISTRO DESC"));
        q.abre();
        c.CHEQSAT = q.campoTexto(QStringLiteral("CHEQSAT"));
        c.STATUS = q.campoTexto(QStringLiteral("STATUS"));
        c.MENSAGEM = q.campoTexto(QStringLiteral("MENSAGEM"));
        return c;
    }

    void ligaRegistro(const QString& caminho) {
        // The path has to be in place first, because setting the choice connects at once.
        dm.Parametros.BD_Cheq = caminho;
        parametros.setIntegracaoCheques(1);
    }

    BaseGestaoTeste base;
    TDM dm;
    ParametrosComportamento parametros;
    MonitorMudo monitor;
    TAvaliacaoCliente avaliacao{dm, parametros, monitor};
    TRetornoConsulta retorno{dm, parametros, monitor};
    THistoricoConsultas historico{dm.QryQuelvanoGST};
    TRegistroConsulta registroConsulta{historico, parametros};
    TRegistroCheques registroCheques{parametros, dm.Parametros, ambienteCom(QString())};
    // Built after avaliacao and registroCheques, which it uses. Through the callback the
    // assessment receives the link on success and null when the registry is switched off for being
    // unusable.
    TChequeSat chequeSat{registroCheques, [this](IRegistroCheques* r) { avaliacao.setRegistroCheques(r); }};
    TempFolder pasta; // registry files of this test; the fixtures stay untouched
};

TEST_F(ChequesConsulta, HitsAndMissesReachTheReplyAndTheRegister) {
    ligaRegistro(pasta.write(QStringLiteral("ccf.mdb"), teste::conteudoFixture(QStringLiteral("ccf.mdb"))));
    ASSERT_EQ(avaliacao.registroCheques(), &chequeSat);
    struct Caso {
        const char* nome;
        QString identificador;
        // Takes three values across these tests: 88 for a hit, 0 for a check without a hit, and
        // empty text when no check was made. The CHEQSAT column tells more: CCF, NC, OUT for a
        // registry that is not there, and OFF for the choice switched off.
        QString StatusPDVChSat;
        QString CNPJCPFCli;
        QString CHEQSAT;
    };
    // The check looks for both forms, while the reply carries the number as the customer is
    // stored: 12345678909 comes back as 00012345678909 because that customer is kept with 14
    // digits.
    const Caso casos[] = {
        {"registered CPF in the registry (11 digits)", "0000000052998224725", "88", "52998224725", "CCF"},
        {"unregistered CPF stored with leading zeros", "0000000000000000191", "88", "00000000191", "CCF"},
        {"CNPJ in the registry (14 digits)", "0000011222333000181", "88", "11222333000181", "CCF"},
        {"registered CPF not in the registry", "0000000011144477735", "0", "11144477735", "NC"},
        {"CPF stored with 14 digits, not in the registry", "0000000012345678909", "0", "00012345678909",
         "NC"},
    };
    for (const Caso& c : casos) {
        const Consultado r = consulta(c.identificador);
        EXPECT_EQ(r.d.StatusPDVChSat, c.StatusPDVChSat) << c.nome;
        EXPECT_EQ(r.d.CNPJCPFCli, c.CNPJCPFCli) << c.nome;
        EXPECT_EQ(r.CHEQSAT, c.CHEQSAT) << c.nome;
        if (c.StatusPDVChSat == QLatin1String("88")) {
            EXPECT_EQ(r.d.seqChSat, QStringLiteral("000777")) << c.nome;
            EXPECT_EQ(r.d.CNPJCPFCliChSat, c.CNPJCPFCli) << c.nome;
            // In the reply, characters 36 to 38 hold the status padded to three digits, so 88
            // reads 088, and the next 30 hold the message text, filled up with spaces that
            // trimmed() removes.
            EXPECT_EQ(r.d.Mensagem.mid(36, 3), QStringLiteral("088")) << c.nome;
            EXPECT_EQ(r.d.Mensagem.mid(39, 30).trimmed(), QStringLiteral("CONSULTAR CHEQUES")) << c.nome;
            EXPECT_EQ(r.STATUS, QStringLiteral("88")) << c.nome;
        } else {
            EXPECT_FALSE(r.d.MensagStatus.contains(QStringLiteral("c/ CCF"))) << c.nome;
        }
    }
}

TEST_F(ChequesConsulta, PurchaseAboveTheBalanceCarriesTheChequeSign) {
    ligaRegistro(pasta.write(QStringLiteral("ccf.mdb"), teste::conteudoFixture(QStringLiteral("ccf.mdb"))));
    // The same customer as in the first hit above, now with a purchase amount. Status 51 takes the
    // place of 88 in the reply, so the hit survives in the status text as c/ CCF and in the
    // register's CHEQSAT column.
    const Consultado r = consulta(QStringLiteral("0000000052998224725"), QStringLiteral("000000200000"));
    EXPECT_EQ(r.d.MensagStatus, QStringLiteral("SITUACAO 51 c/ CCF STATUS: 51"));
    EXPECT_EQ(r.d.Mensagem.mid(36, 3), QStringLiteral("051"));
    EXPECT_EQ(r.CHEQSAT, QStringLiteral("CCF"));
}

TEST_F(ChequesConsulta, ChoiceOnWithoutRegistryAnswersWithoutTheCheck) {
    QStringList avisos;
    QObject::connect(&registroCheques, &TRegistroCheques::aviso,
                     [&avisos](const QString& a) { avisos << a; });
    ligaRegistro(QString());
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_EQ(avaliacao.registroCheques(), nullptr);
    // This customer is in the registry fixture, so the missing hit proves that no check took
    // place. The consultation is still answered, as FlgConfirmStatus shows.
    const Consultado r = consulta(QStringLiteral("0000000052998224725"));
    EXPECT_EQ(r.d.StatusPDVChSat, QString());
    EXPECT_FALSE(r.d.MensagStatus.contains(QStringLiteral("c/ CCF")));
    EXPECT_TRUE(r.d.FlgConfirmStatus);
    EXPECT_EQ(r.CHEQSAT, QStringLiteral("OUT"));
}

// While the registry is out, consultations are answered as with the choice on and no registry
// (no check, CHEQSAT "OUT" in the register); the first consultation a minute later finds it back
// and is checked.
TEST_F(ChequesConsulta, RegistryOutAnswersWithoutTheCheckUntilItIsBack) {
    std::int64_t agora = 0;
    registroCheques.defineRelogio([&agora] { return agora; });
    registroCheques.FCnxCheqSat.setPrograma(pasta.filePath(QStringLiteral("falta/quelvano-ccf")));
    ligaRegistro(pasta.write(QStringLiteral("ccf.mdb"), teste::conteudoFixture(QStringLiteral("ccf.mdb"))));
    ASSERT_TRUE(registroCheques.foraDoAr());

    Consultado r = consulta(QStringLiteral("0000000052998224725"));
    EXPECT_EQ(r.d.StatusPDVChSat, QString());
    EXPECT_TRUE(r.d.FlgConfirmStatus);
    EXPECT_EQ(r.CHEQSAT, QStringLiteral("OUT"));

    registroCheques.FCnxCheqSat.setPrograma(QString());
    // The reader program is available again, but the clock has not moved since the failed attempt,
    // so this consultation does not try and goes unchecked as before.
    r = consulta(QStringLiteral("0000000052998224725"));
    EXPECT_EQ(r.CHEQSAT, QStringLiteral("OUT")) << "tried again before a minute";
    agora += TRegistroCheques::IntervaloNovaTentativaMs;
    r = consulta(QStringLiteral("0000000052998224725"));
    EXPECT_EQ(r.d.StatusPDVChSat, QStringLiteral("88"));
    EXPECT_EQ(r.CHEQSAT, QStringLiteral("CCF"));
    EXPECT_EQ(parametros.integracaoCheques(), 1);
}

TEST_F(ChequesConsulta, ChoiceOffLeavesTheRegistryAloneEvenWhenConnected) {
    ligaRegistro(pasta.write(QStringLiteral("ccf.mdb"), teste::conteudoFixture(QStringLiteral("ccf.mdb"))));
    // Switching off keeps the connection and the link, so it is the choice, read for each
    // consultation, that stops the check. The register then says OFF and not OUT.
    parametros.setIntegracaoCheques(0);
    const Consultado r = consulta(QStringLiteral("0000000052998224725"));
    EXPECT_EQ(r.d.StatusPDVChSat, QString());
    EXPECT_EQ(r.CHEQSAT, QStringLiteral("OFF"));
}

TEST_F(ChequesConsulta, RegistryDamagedAfterConnectingFailsTheConsultation) {
    const QString arquivo =
        pasta.write(QStringLiteral("ccf.mdb"), teste::conteudoFixture(QStringLiteral("ccf.mdb")));
    ligaRegistro(arquivo);
    ASSERT_TRUE(registroCheques.conectado());
    // Cut in place: the open registry now reads a file whose last pages are gone.
    ASSERT_EQ(::truncate(QFile::encodeName(arquivo).constData(), 26 * 4096), 0);
    DadosConsultaCliente d;
    CamposConsulta campos;
    campos.identificador = QStringLiteral("0000000052998224725");
    d.linha = linhaConsulta(campos);
    // The damage must come out as an error. Taken for a count of 0, it would let a customer with
    // bad cheques pass as checked, so the status also stays unconfirmed.
    EXPECT_THROW(avaliacao.ProcessaConsultaClienteRecebidaPDV(d), EBancoDados);
    EXPECT_FALSE(d.FlgConfirmStatus);
}

// A registry reader that stops answering fails the consultation as any registry failure does, within
// the time allowed; the next consultation is answered with the check by a fresh reader.
TEST_F(ChequesConsulta, HungRegistryReaderFailsTheConsultationAndTheNextOneIsChecked) {
    ligaRegistro(pasta.write(QStringLiteral("ccf.mdb"), teste::conteudoFixture(QStringLiteral("ccf.mdb"))));
    ASSERT_TRUE(registroCheques.conectado());
    // Shortened after connecting, so the start of the reader has the usual time. It holds for the
    // fresh reader below as well.
    registroCheques.FCnxCheqSat.setPrazoMs(300);
    const pid_t leitor = registroCheques.FCnxCheqSat.pidLeitor();
    // Also guards the kill below: given 0 or -1 it would signal a whole group of processes instead
    // of the reader.
    ASSERT_GT(leitor, 0);
    // SIGSTOP cannot be caught or ignored, so the reader stays alive but silent. That is a
    // different case from a reader that ends without answering, and the time limit alone can end
    // the wait.
    ASSERT_EQ(::kill(leitor, SIGSTOP), 0);
    DadosConsultaCliente d;
    CamposConsulta campos;
    campos.identificador = QStringLiteral("0000000052998224725");
    d.linha = linhaConsulta(campos);
    try {
        avaliacao.ProcessaConsultaClienteRecebidaPDV(d);
        ADD_FAILURE() << "answered without the registry";
    } catch (const EBancoDados& e) {
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("não respondeu em 300 ms")))
            << e.mensagem().toStdString();
    }
    EXPECT_FALSE(d.FlgConfirmStatus);
    // A reader that timed out does not put the registry out: there is no waiting interval, and the
    // very next consultation may ask again.
    EXPECT_TRUE(registroCheques.conectado());

    const Consultado r = consulta(QStringLiteral("0000000052998224725"));
    EXPECT_EQ(r.d.StatusPDVChSat, QStringLiteral("88"));
    EXPECT_EQ(r.CHEQSAT, QStringLiteral("CCF"));
    // A different process answered, so the stopped reader was replaced and not woken up.
    EXPECT_NE(registroCheques.FCnxCheqSat.pidLeitor(), leitor);
}

} // namespace
