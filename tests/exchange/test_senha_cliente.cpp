// The PIN-pad password check: decoding and encoding with the alphabet, the record-05 line counted
// against a real embedded back-office database, its reply, and whole request files through the
// real exchange tick with the real assessment, reply and register.
#include "data/DM.h"
#include "data/ParametrosComportamento.h"
#include "exchange/AvaliacaoCliente.h"
#include "exchange/IConexaoGestao.h"
#include "exchange/IControlesTroca.h"
#include "exchange/IFechamento.h"
#include "exchange/IMonitor.h"
#include "exchange/RegistroConsulta.h"
#include "exchange/RetornoConsulta.h"
#include "exchange/SenhaCliente.h"
#include "exchange/TrocaPDV.h"
#include "monitor/HistoricoConsultas.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "support/BaseGestaoTeste.h"
#include "support/ImpressaoQt.h"
#include "support/TempFolder.h"
#include "support/exchange_linhas.h"
#include "util/Cp1252.h"
#include "util/Erro.h"

#include <QMap>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Row 0 is the first 12 characters and gives the length by column; rows 1 to 11 are 10 characters
// wide, overlap, and give one digit each by column. Row 11 ends exactly at character 40, hence the
// fixed size. For "1234" the length 4 is column 4 of row 0, 'A'; then '1' in row 1 is '8', '2' in
// row 2 is '2', '3' in row 3 is 'R' and '4' in row 4 is 'E', which makes "A82RE".
const QString Letras = QStringLiteral("C8GDA2Q10RFN7E65G0HXK4VSLQ3WEKX0UYIATMO5");

// ---------------------------------------------------------------------------------------------
// Decoding and encoding

struct CasoDecodifica {
    const char* nome;
    QString obscura;
    QString senha;
};

// The row follows the position in the text, not the number of digits found so far. In "A8ZRE" the
// 'Z' is missing from row 2 and yields nothing, but 'R' is still looked up in row 3 and 'E' in row
// 4, so the result is "134". The text is case-sensitive, and an unknown first character means
// length 0, so nothing after it is read.
TEST(SenhaDecripta, TableOfObscuredTexts) {
    // Row 0: C8GDA2Q10RFN; row r starts at character 3r-2 of the alphabet.
    const CasoDecodifica casos[] = {
        {"four digits", "A82RE", "1234"},
        {"first character at column 0 gives no digit", "C82RE", ""},
        {"column 0 alone", "C", ""},
        {"first character at column 11 gives eleven digits", "N82RE04QKYW0", "12345678901"},
        {"characters after the announced length are ignored", "A82REXXXXXXX", "1234"},
        {"a character not in its row gives no digit", "A8ZRE", "134"},
        {"a digit character of another row gives no digit", "A8CRE", "134"},
        {"lower case never matches the length", "a82RE", ""},
        {"lower case never matches a digit", "A82rE", "124"},
        {"first character not in row 0", "Z82RE", ""},
        {"first character blank", " 82RE", ""},
        {"length longer than the text", "N82", "12"},
        {"empty text", "", ""},
        {"zero", "8C", "0"},
    };
    for (const CasoDecodifica& c : casos) {
        EXPECT_EQ(DecriptaSenhaCliente(c.obscura, Letras), c.senha) << c.nome;
    }
}

// Pins how the decoder scans a row: to its end, without stopping at the first match. Taking the
// first 'A' would give length 0 and an empty password; the later one gives 11, and the text simply
// ends after its single digit character. That 'B' matches columns 1 and 3, so it adds both digits.
TEST(SenhaDecripta, LaterMatchInRowZeroWinsAndRepeatedRowCharactersGiveTwoDigits) {
    // 'A' at columns 0 and 11 of row 0; 'B' twice in row 1 (columns 1 and 3).
    const QString letras = QStringLiteral("ABCBEFGHIJKALMNOPQRSTUVWXYZ0123456789abc");
    ASSERT_EQ(letras.size(), 40);
    EXPECT_EQ(DecriptaSenhaCliente(QStringLiteral("AB"), letras), QStringLiteral("13"));
    // With this alphabet one digit cannot make the round trip: the character for length 1 is 'B',
    // which row 0 reads back as 3, and the one for digit 1 is 'B' again, which row 1 reads as
    // "13". The encoder raises an error instead of returning a text that decodes to something
    // else.
    EXPECT_THROW(EncriptaSenhaCliente(QStringLiteral("1"), letras), EConversao);
}

// Covers every length that row 0 can announce, 0 to 11. The fixed seed makes a failure repeatable,
// and the digits are printed with it. The encoded text has one character more than the password
// because the length comes first; an empty password still travels as one character, "C".
TEST(SenhaDecripta, EncoderIsTheInverseForEveryLength) {
    QRandomGenerator gerador(20260310);
    for (int n = 0; n <= 11; ++n) {
        for (int vez = 0; vez < 20; ++vez) {
            QString digitos;
            for (int i = 0; i < n; ++i) {
                digitos += QChar(u'0' + static_cast<char16_t>(gerador.bounded(10)));
            }
            const QString obscura = EncriptaSenhaCliente(digitos, Letras);
            EXPECT_EQ(obscura.size(), n + 1);
            EXPECT_EQ(DecriptaSenhaCliente(obscura, Letras), digitos) << digitos.toStdString();
        }
    }
    EXPECT_EQ(EncriptaSenhaCliente(QStringLiteral("1234"), Letras), QStringLiteral("A82RE"));
}

TEST(SenhaDecripta, EncoderRefusesWhatCannotTravel) {
    // Twelve digits exceed the last column of row 0, which is 11. The other texts contain a
    // character that is not a digit; a blank or a sign is refused too, not trimmed or skipped.
    for (const QString& ruim : {QStringLiteral("123456789012"), QStringLiteral("12a4"), QStringLiteral(" 1"),
                                QStringLiteral("-1")}) {
        EXPECT_THROW(EncriptaSenhaCliente(ruim, Letras), EConversao) << ruim.toStdString();
    }
    // An alphabet too short for the eleventh digit.
    EXPECT_THROW(EncriptaSenhaCliente(QStringLiteral("12345678901"), Letras.left(30)), EConversao);
}

TEST(SenhaDecripta, AlphabetComesFromTheEnvironmentWhenItHasFortyCharacters) {
    const QString outra = QStringLiteral("ZYXWVUTSRQPONMLKJIHGFEDCBA9876543210abcd");
    // Stands in for the process environment and answers to one variable name. If the code asked
    // for another name it would get an empty text, fall back to the default alphabet and fail the
    // first expectation below.
    auto ambiente = [](QString valor) {
        return [valor](const QString& nome) {
            return nome == QLatin1String("QUELVANO_PINPAD_ALPHABET") ? valor : QString();
        };
    };
    EXPECT_EQ(LetrasPinPad(ambiente(outra)), outra);
    EXPECT_EQ(LetrasPinPad(ambiente(QString())), Letras);
    EXPECT_EQ(LetrasPinPad(ambiente(outra.left(39))), Letras);
    EXPECT_EQ(LetrasPinPad(ambiente(outra + u'e')), Letras);
    // Set with another length: the default stands in, and the start-up says so.
    EXPECT_TRUE(letrasPinPadIlegiveis(ambiente(outra.left(39))));
    EXPECT_TRUE(letrasPinPadIlegiveis(ambiente(outra + u'e')));
    EXPECT_FALSE(letrasPinPadIlegiveis(ambiente(outra)));
    // An unset variable is the normal case and is not reported; the report is kept for a value
    // that is present but does not have 40 characters, whether one short or one over.
    EXPECT_FALSE(letrasPinPadIlegiveis(ambiente(QString())));
    // A check built with another alphabet decodes with it.
    EXPECT_EQ(DecriptaSenhaCliente(EncriptaSenhaCliente(QStringLiteral("2468"), outra), outra),
              QStringLiteral("2468"));
}

// ---------------------------------------------------------------------------------------------
// The record-05 line against the database

// Columns 1-13 of a password line, then the identifier field (14-32), the rest of the store
// field (33-35; its first character is column 32) and the obscured password (39-50).
QString linha05(const QString& seq, const QString& campoId, const QString& loja33, const QString& obscura) {
    QString linha = comTexto(QString(), 1, QStringLiteral("Z") + seq + QStringLiteral("0105"));
    linha = comTexto(linha, 14, campoId);
    linha = comTexto(linha, 33, loja33);
    return comTexto(linha, 39, obscura);
}

// Encodes with the same alphabet that the fixtures give to the check; the two have to agree or the
// decoded password would differ from the typed one.
QString obscura(const QString& digitos) {
    return EncriptaSenhaCliente(digitos, Letras);
}

// The demo database with a few customers that only the password check tells apart.
const QStringList ClientesSenha = {
    "UPDATE TAB_CLIENTE SET DES_SENHA = '2468' WHERE COD_CLIENTE = 1004", // NUM_CGC 00012345678909
    "UPDATE TAB_CLIENTE SET DES_SENHA = '8642' WHERE COD_CLIENTE = 1005", // CNPJ 98765432000198
    "INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC, DES_SENHA) "
    "VALUES (3001, 'SENHA VAZIA', '22233344405', '')",
    "INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC, DES_SENHA) "
    "VALUES (3002, 'TERMINA EM ZERO', '55566677720', '5555')",
    "INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC, DES_SENHA) "
    "VALUES (3003, 'CPF CURTO VALIDO', '000000000191', '1357')",
    "INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC, DES_SENHA) "
    "VALUES (3004, 'CODIGO CURTO', '000000000192', '1357')",
    "INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC, DES_SENHA) "
    "VALUES (4242, 'CODIGO 4242', NULL, '7777')",
};

// Runs the statements as one script. Both fixtures call it before opening the connection of the
// data module, so the changed customers are already in the file when the check counts them.
void preparaBase(BaseGestaoTeste& base) {
    base.executaSql(ClientesSenha.join(QStringLiteral(";\n")) + QStringLiteral(";"));
}

// Gathers the output parameters of one call. The -1 values are neither a store nor a result that
// the check gives, so an output left unwritten shows up as a failed expectation instead of passing
// for 0.
struct Recebido {
    QString seq, CNPJCPFCli, Senha;
    std::int32_t CLoja = -1;
    bool FlgConfirmSenha = false;
    std::int16_t CodRetorno = -1;
};

// Runs the check with the data module's own query on a real database. The order of the members
// matters: senha_ is built from dm_.QryVerificaSenha, so dm_ has to be declared first. The check
// is built before SetUp opens the connection, so its construction cannot depend on an open
// database.
class SenhaBanco : public ::testing::Test {
protected:
    void SetUp() override {
        preparaBase(base_);
        abreBaseEmbutida(dm_.FCnxGestao, base_.caminho());
    }

    Recebido recebe(const QString& linha) {
        Recebido r;
        senha_.ProcessaSenhaClienteRecebidaPDV(linha, r.seq, r.CNPJCPFCli, r.Senha, r.CLoja,
                                               r.FlgConfirmSenha, r.CodRetorno);
        return r;
    }

    BaseGestaoTeste base_;
    TDM dm_;
    TSenhaCliente senha_{dm_.QryVerificaSenha, Letras};
};

struct CasoSenha {
    const char* nome;
    QString campoId; // columns 14-32
    QString loja33;  // columns 33-35
    QString digitos; // the password typed
    std::int16_t CodRetorno;
    QString CNPJCPFCli;
};

// CodRetorno is 0 when some customer has both the identifier and the password, 1 when none has.
// The identifier can match as a customer code or as the ending of the stored document. It comes
// back filled with zeros to 11 digits even when nobody matches: "192" returns "00000000192", while
// a 14-digit CNPJ stays as it is. The long identifier 42949677202 is 10 times 2 to the 32nd plus
// 4242, so cut to 32 bits it would become customer 4242, whose password is the one typed here.
TEST_F(SenhaBanco, CountsTheCustomersWithThatPassword) {
    const CasoSenha casos[] = {
        {"CPF aligned to the left", "52998224725", "001", "1234", 0, "52998224725"},
        {"CPF aligned to the right, last digit shared with the store", "0000000052998224725", "012", "1234",
         0, "52998224725"},
        {"wrong password", "52998224725", "001", "4321", 1, "52998224725"},
        {"another customer's password", "52998224725", "001", "9999", 1, "52998224725"},
        {"empty password against a stored one", "52998224725", "001", "", 1, "52998224725"},
        {"empty password stored empty", "22233344405", "001", "", 0, "22233344405"},
        {"customer code", "1234", "001", "9999", 0, "00000001234"},
        {"CPF stored with extra zeros, found by the pattern", "12345678909", "001", "2468", 0, "12345678909"},
        {"CNPJ", "98765432000198", "001", "8642", 0, "98765432000198"},
        {"short code forming a valid CPF: pattern tried", "191", "001", "1357", 0, "00000000191"},
        {"short code forming no CPF nor CNPJ: no pattern", "192", "001", "1357", 1, "00000000192"},
        {"code that fits 32 bits keeps its exact value", "4242", "001", "7777", 0, "00000004242"},
        {"long identifier never stands for a customer code", "42949677202", "001", "7777", 1, "42949677202"},
        {"blank identifier names nobody: no %0 pattern", "", "001", "5555", 1, "00000000000"},
        {"non-numeric identifier names nobody", "ABC", "001", "5555", 1, "00000000000"},
        {"all-zero identifier names nobody", "0000000000000000000", "001", "5555", 1, "00000000000"},
    };
    for (const CasoSenha& c : casos) {
        // All cases share one query object, so each run also shows that the previous one left
        // nothing behind in it. The query has to be closed after a match and after a mismatch
        // alike.
        const Recebido r = recebe(linha05(QStringLiteral("000123"), c.campoId, c.loja33, obscura(c.digitos)));
        EXPECT_EQ(r.CodRetorno, c.CodRetorno) << c.nome;
        EXPECT_EQ(r.CNPJCPFCli, c.CNPJCPFCli) << c.nome;
        EXPECT_EQ(r.Senha, c.digitos) << c.nome;
        EXPECT_EQ(r.seq, QStringLiteral("000123")) << c.nome;
        EXPECT_TRUE(r.FlgConfirmSenha) << c.nome;
        EXPECT_FALSE(dm_.QryVerificaSenha.aberta()) << c.nome;
    }
}

// The store is read from column 32, four characters wide. With the short identifier the column is
// not a digit and "001" gives 1. The 19-digit identifier ends in 5 at that column, so "012" is
// read as 5012. A store with a letter in it gives 0 and does not stop the check.
TEST_F(SenhaBanco, StoreCodeSharesColumn32WithTheIdentifier) {
    EXPECT_EQ(recebe(linha05("000001", "52998224725", "001", obscura("1234"))).CLoja, 1);
    EXPECT_EQ(recebe(linha05("000001", "0000000052998224725", "012", obscura("1234"))).CLoja, 5012);
    EXPECT_EQ(recebe(linha05("000001", "52998224725", "0X1", obscura("1234"))).CLoja, 0);
}

// The text becomes "a82re"; 'a' is not in row 0, so the length is 0 and the typed password counts
// as empty. That is compared like any other password and fails here because this customer has one
// stored.
TEST_F(SenhaBanco, LowerCaseObscuredPasswordDecodesEmpty) {
    const Recebido r = recebe(linha05("000001", "52998224725", "001", obscura("1234").toLower()));
    EXPECT_EQ(r.Senha, QString());
    EXPECT_EQ(r.CodRetorno, 1);
}

// The line comes from a file, so its length and content are not guaranteed. Columns past the end
// read as empty: an empty line gives an empty sequence, a zero identifier, store 0 and a normal
// refusal with code 1, not an exception.
TEST_F(SenhaBanco, LinesOfAnyLengthAndContentAreAnsweredWithoutFailing) {
    EXPECT_EQ(recebe(QStringLiteral("Z000001010")).CodRetorno, 1);
    const Recebido vazia = recebe(QString());
    EXPECT_EQ(vazia.seq, QString());
    EXPECT_EQ(vazia.CNPJCPFCli, QStringLiteral("00000000000"));
    EXPECT_EQ(vazia.CLoja, 0);
    EXPECT_EQ(vazia.CodRetorno, 1);

    QRandomGenerator gerador(51);
    // The characters include the LIKE wildcards % and _, quotes, a tab and accented letters, which
    // could upset the pattern or the statement. Up to 79 of them follow the 11-character header,
    // so lines end before, inside and after the password field. Either code is accepted because a
    // random line may happen to match.
    const QString caracteres = QStringLiteral("0123456789 ZACN8%_'\";-abcÇÃ\t");
    for (int vez = 0; vez < 150; ++vez) {
        QString linha = QStringLiteral("Z0000010105");
        const int tamanho = static_cast<int>(gerador.bounded(80));
        for (int i = 0; i < tamanho; ++i) {
            linha += caracteres.at(static_cast<qsizetype>(gerador.bounded(caracteres.size())));
        }
        Recebido r;
        ASSERT_NO_THROW(r = recebe(linha)) << linha.toStdString();
        EXPECT_TRUE(r.FlgConfirmSenha);
        EXPECT_TRUE(r.CodRetorno == 0 || r.CodRetorno == 1);
        EXPECT_FALSE(dm_.QryVerificaSenha.aberta());
    }
}

TEST_F(SenhaBanco, DatabaseFailureClosesTheStatementAndLeavesTheCheckUnconfirmed) {
    db::Consulta quebrada(dm_.FCnxGestao);
    // Has the same parameters as a normal count but reads a table that does not exist, so the
    // error comes from the database and not from reading the line.
    quebrada.setTexto(
        QStringLiteral("SELECT COUNT(*) AS REG FROM TABELA_AUSENTE WHERE DES_SENHA = :DES_SENHA "
                       "AND (NUM_CGC LIKE :STR_CGC_CPF_COD OR COD_CLIENTE = :INT_CGC_CPF_COD)"));
    TSenhaCliente senha(quebrada, Letras);
    Recebido r;
    // Starts from values that look like an earlier successful check. The call has to clear them
    // before it touches the database, otherwise the exception would leave the old confirmation in
    // place.
    r.FlgConfirmSenha = true;
    r.CodRetorno = 7;
    EXPECT_THROW(senha.ProcessaSenhaClienteRecebidaPDV(
                     linha05("000009", "52998224725", "001", obscura("1234")), r.seq, r.CNPJCPFCli, r.Senha,
                     r.CLoja, r.FlgConfirmSenha, r.CodRetorno),
                 EBancoDados);
    EXPECT_FALSE(r.FlgConfirmSenha);
    // Code 0 is also the code of a match, so after a failure the flag is what tells the two apart.
    // The sequence is already filled in, because the line is read before the query runs.
    EXPECT_EQ(r.CodRetorno, 0);
    EXPECT_EQ(r.seq, QStringLiteral("000009"));
    EXPECT_FALSE(quebrada.aberta());
}

// The connection is not opened, which shows that the reply is built from the sequence and the
// result code alone, without the database.
TEST(SenhaRetorno, ReplyAndRegisterValues) {
    db::Conexao semUso;
    db::Consulta qry(semUso);
    TSenhaCliente senha(qry, Letras);
    struct Caso {
        QString seq;
        std::int16_t CodRetorno;
        QString Mensagem, MensagStatus, StatusPDV;
    };
    // The reply is 'Z', six digits of sequence, "01" and two groups of four digits, both 0000 for
    // a match and 0001 for a refusal: 1 + 6 + 2 + 8 = 17 characters. The sequence is trimmed and
    // then filled with zeros on the left, so "  12  " becomes 000012 and an empty one 000000.
    const Caso casos[] = {
        {"000123", 0, "Z0001230100000000", "SENHA CORRETA", "NC"},
        {"000123", 1, "Z0001230100010001", "SENHA INVÁLIDA", "51"},
        {"  12  ", 0, "Z0000120100000000", "SENHA CORRETA", "NC"},
        {"", 1, "Z0000000100010001", "SENHA INVÁLIDA", "51"},
    };
    for (const Caso& c : casos) {
        // The previous text shows that the message is replaced and not appended to.
        QString Mensagem = QStringLiteral("resposta anterior"), MensagStatus, NomeCli, StatusPDV;
        senha.ProcessaSenhaClienteRetornoPDV(QString(), c.seq, QString(), QString(), Mensagem, MensagStatus,
                                             NomeCli, StatusPDV, 0, true, c.CodRetorno);
        EXPECT_EQ(Mensagem, c.Mensagem);
        EXPECT_EQ(Mensagem.size(), 17);
        EXPECT_EQ(MensagStatus, c.MensagStatus);
        EXPECT_EQ(NomeCli, QStringLiteral("VERIFICAÇÃO DE SENHA"));
        EXPECT_EQ(StatusPDV, c.StatusPDV);
    }
}

// ---------------------------------------------------------------------------------------------
// Whole request files through the exchange tick

class MonitorTeste : public IMonitor {
public:
    void GravaMTabErro(const QString& DesErro) override { erros << DesErro; }
    void PR_ModoDepuracao(const QString&) override {}
    void appevPrincipalException(const QString& pMensagem) override { naoTratadas << pMensagem; }
    QStringList erros, naoTratadas;
};

// One object plays three of the roles that the exchange depends on, which is why it appears three
// times in the dependencies. Its two temporary folders are the real exchange folders: requests are
// written to manda, replies are read from recebe. Connecting goes to the same data module that the
// fixture opened.
class AmbienteTroca : public IControlesTroca, public IConexaoGestao, public IFechamento {
public:
    explicit AmbienteTroca(TDM& dm) : dm_(dm) {}
    bool tsPrincipalLigado() const override { return true; }
    QString PathManda() const override { return manda.path(); }
    QString PathRecebe() const override { return recebe.path(); }
    bool Conectar(QString& erro, bool pAlimentaParametros) override {
        return dm_.Conectar(erro, pAlimentaParametros);
    }
    void FechaAplicacao() override {}

    TempFolder manda, recebe;

private:
    TDM& dm_;
};

struct LinhaRegistrada {
    std::int64_t COD_LOJA = 0, NUM_PDV = 0;
    QString NUM_CGC_CPF, DES_CLIENTE, STATUS, CHEQSAT, MENSAGEM, FINALIZADORA, OPERADOR_CX, FISCAL_CX;
    double VAL_LIMITE = 0, VAL_VENDA = 0, VAL_SALDO_ANT = 0;
};

// Builds the exchange from real parts that share one data module. Each member uses those declared
// above it, so moving one up would hand over an object that is not built yet.
class SenhaTroca : public ::testing::Test {
protected:
    void SetUp() override {
        preparaBase(base_);
        abreBaseEmbutida(dm_.FCnxGestao, base_.caminho());
    }

    // Calls the timer's handler directly, so one call is one complete pass and no event loop is
    // needed. An error that the exchange caught and reported would otherwise go unnoticed, so both
    // lists are checked after the pass.
    void tick() {
        troca_.tmStatusSaldoCliTimer();
        EXPECT_TRUE(monitor_.naoTratadas.isEmpty()) << monitor_.naoTratadas.join('|').toStdString();
        EXPECT_TRUE(monitor_.erros.isEmpty()) << monitor_.erros.join('|').toStdString();
    }

    // Reads the register through its own query on the connection the exchange uses, so the result
    // does not depend on the state of the exchange's queries.
    std::vector<LinhaRegistrada> registrados() {
        db::Consulta q(dm_.FCnxGestao);
        q.setTexto(QStringLiteral("SELECT * FROM TAB_QUELVANO ORDER BY NUM_REGISTRO"));
        q.abre();
        std::vector<LinhaRegistrada> linhas;
        for (; !q.eof(); q.proximo()) {
            LinhaRegistrada l;
            l.COD_LOJA = q.campoInteiro("COD_LOJA");
            l.NUM_PDV = q.campoInteiro("NUM_PDV");
            l.NUM_CGC_CPF = q.campoTexto("NUM_CGC_CPF");
            l.DES_CLIENTE = q.campoTexto("DES_CLIENTE");
            l.STATUS = q.campoTexto("STATUS");
            l.CHEQSAT = q.campoTexto("CHEQSAT");
            l.MENSAGEM = q.campoTexto("MENSAGEM");
            l.FINALIZADORA = q.campoTexto("FINALIZADORA");
            l.OPERADOR_CX = q.campoTexto("OPERADOR_CX");
            l.FISCAL_CX = q.campoTexto("FISCAL_CX");
            l.VAL_LIMITE = q.campoFloat("VAL_LIMITE");
            l.VAL_VENDA = q.campoFloat("VAL_VENDA");
            l.VAL_SALDO_ANT = q.campoFloat("VAL_SALDO_ANT");
            linhas.push_back(l);
        }
        return linhas;
    }

    BaseGestaoTeste base_;
    TDM dm_;
    ParametrosComportamento parametros_;
    MonitorTeste monitor_;
    AmbienteTroca ambiente_{dm_};
    TAvaliacaoCliente avaliacao_{dm_, parametros_, monitor_};
    TRetornoConsulta retorno_{dm_, parametros_, monitor_};
    TSenhaCliente senha_{dm_.QryVerificaSenha, Letras};
    THistoricoConsultas historico_{dm_.QryQuelvanoGST};
    TRegistroConsulta registro_{historico_, parametros_};
    TrocaPDV troca_{TrocaPDV::Dependencias{ambiente_, ambiente_, avaliacao_, retorno_, senha_, registro_,
                                           monitor_, ambiente_}};
};

// Six files wait for the same pass. "C" is the empty password: file 003 is refused because the
// customer has one stored, file 004 is accepted because the stored one is empty. File 006 carries
// the identifier that would wrap to customer 4242.
TEST_F(SenhaTroca, EachPasswordFileGetsItsReplyAndOnlyMatchesAreRegistered) {
    struct Caso {
        QString extensao, linha, resposta;
    };
    const Caso casos[] = {
        {"001", linha05("000011", "52998224725", "001", obscura("1234")), "Z0000110100000000"},
        {"002", linha05("000012", "52998224725", "001", obscura("4321")), "Z0000120100010001"},
        {"003", linha05("000013", "52998224725", "001", QStringLiteral("C")), "Z0000130100010001"},
        {"004", linha05("000014", "22233344405", "002", QStringLiteral("C")), "Z0000140100000000"},
        {"005", linha05("000015", "12345678909", "001", obscura("2468")), "Z0000150100000000"},
        {"006", linha05("000016", "42949677202", "001", obscura("7777")), "Z0000160100010001"},
    };
    for (const Caso& c : casos) {
        ambiente_.manda.write("RETAG." + c.extensao, arquivoPedido({c.linha}));
    }

    tick();

    for (const Caso& c : casos) {
        EXPECT_EQ(ambiente_.recebe.read("RETAG." + c.extensao), paraCp1252(c.resposta))
            << c.extensao.toStdString();
    }
    // Refused requests are removed as well, so they are not answered again on the next pass.
    EXPECT_TRUE(ambiente_.manda.names().isEmpty());

    // Correct checks only, in the order of the files: the right password, the empty one stored
    // empty, and the one found by the pattern.
    const std::vector<LinhaRegistrada> linhas = registrados();
    ASSERT_EQ(linhas.size(), 3u);
    QStringList identificadores;
    for (const LinhaRegistrada& l : linhas) {
        identificadores << l.NUM_CGC_CPF;
        EXPECT_EQ(l.DES_CLIENTE, QStringLiteral("VERIFICAÇÃO DE SENHA"));
        EXPECT_EQ(l.STATUS, QStringLiteral("NC"));
        EXPECT_EQ(l.MENSAGEM, QStringLiteral("SENHA CORRETA"));
        // A file without a consultation has no payment method to register; this value and the next
        // are what the register gets in that case.
        EXPECT_EQ(l.CHEQSAT, QStringLiteral("OFF"));
        EXPECT_EQ(l.FINALIZADORA, QStringLiteral("XX"));
    }
    // Sorted before comparing, so this check depends on which customers were registered and not on
    // their order.
    identificadores.sort();
    EXPECT_EQ(identificadores, (QStringList{"12345678909", "22233344405", "52998224725"}));
}

TEST_F(SenhaTroca, ConsultationThenPasswordInOneFile) {
    // Sequence, store and customer differ from those of the password line, so each registered
    // value shows which of the two lines it came from. Fields not set here keep the defaults of
    // CamposConsulta.
    CamposConsulta consulta;
    consulta.seq = QStringLiteral("000021");
    consulta.identificador = QStringLiteral("0000000052998224725");
    consulta.loja = QStringLiteral("0002");
    ambiente_.manda.write("RETAG.001", arquivoPedido({linhaConsulta(consulta),
                                                      linha05("000022", "1234", "001", obscura("9999"))}));

    tick();

    // The password reply replaces the consultation's.
    EXPECT_EQ(ambiente_.recebe.read("RETAG.001"), QByteArray("Z0000220100000000"));
    const std::vector<LinhaRegistrada> linhas = registrados();
    ASSERT_EQ(linhas.size(), 1u);
    const LinhaRegistrada& l = linhas[0];
    // Identifier, store, name, status and message from the password line...
    EXPECT_EQ(l.NUM_CGC_CPF, QStringLiteral("00000001234"));
    EXPECT_EQ(l.COD_LOJA, 1);
    EXPECT_EQ(l.DES_CLIENTE, QStringLiteral("VERIFICAÇÃO DE SENHA"));
    EXPECT_EQ(l.STATUS, QStringLiteral("NC"));
    EXPECT_EQ(l.MENSAGEM, QStringLiteral("SENHA CORRETA"));
    // ...the other values from the consultation.
    EXPECT_EQ(l.NUM_PDV, 3);
    EXPECT_EQ(l.FINALIZADORA, QStringLiteral("A01"));
    EXPECT_EQ(l.OPERADOR_CX, QStringLiteral("OPERADOR1"));
    EXPECT_EQ(l.FISCAL_CX, QStringLiteral("FISCAL0000000001"));
    EXPECT_NEAR(l.VAL_VENDA, 123.45, 1e-9);
    EXPECT_NEAR(l.VAL_LIMITE, 1500.0, 1e-9);
    EXPECT_NEAR(l.VAL_SALDO_ANT, 1126.15, 1e-9); // 1500,00 - 250,40 - 123,45
    // The assessed request was removed at once.
    EXPECT_TRUE(ambiente_.manda.names().isEmpty());
}

// The store and the customer are valid, but 1111 is not the password of customer 1234. The refusal
// takes the place of the consultation's reply and also keeps the consultation out of the register.
TEST_F(SenhaTroca, FailedCheckAfterAConsultationIsNotRegistered) {
    CamposConsulta consulta;
    consulta.identificador = QStringLiteral("0000000052998224725");
    consulta.loja = QStringLiteral("0001");
    ambiente_.manda.write("RETAG.001", arquivoPedido({linhaConsulta(consulta),
                                                      linha05("000031", "1234", "001", obscura("1111"))}));

    tick();

    EXPECT_EQ(ambiente_.recebe.read("RETAG.001"), QByteArray("Z0000310100010001"));
    EXPECT_TRUE(registrados().empty());
    EXPECT_TRUE(ambiente_.manda.names().isEmpty());
}

} // namespace
