// quelvano-pdv and the terminal-side helpers under it: the request lines it builds are read by the
// service's own readers as intended, the replies the service composes are taken apart field by
// field, and the tool itself drops a request, waits for the reply, takes it away, and gives up
// after its time-out.

#include "exchange/ComposicaoRetorno.h"
#include "exchange/LeituraPedido.h"
#include "exchange/SenhaCliente.h"
#include "exchange/TerminalPDV.h"
#include "platform/Arquivos.h"
#include "support/ImpressaoQt.h"
#include "support/TempFolder.h"
#include "support/exchange_linhas.h"
#include "util/Cp1252.h"
#include "util/Erro.h"
#include "util/Leitura.h"
#include "util/xProcs.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Building a password line and decrypting it must use the same alphabet, or the password does not
// come back.
const QString Letras = QStringLiteral("C8GDA2Q10RFN7E65G0HXK4VSLQ3WEKX0UYIATMO5");

// ---------------------------------------------------------------------------------------------
// Request lines

TEST(LinhaPedidoPDV, ConsultationPutsEveryFieldInItsColumns) {
    // Ties one request to two expectations: the columns it is written in, and the identifier as it
    // comes out after reading, which has another width.
    struct Caso {
        PedidoConsultaPDV pedido;
        CamposConsulta colunas;    // the same fields as the tests' own line builder places them
        QString identificadorLido; // CNPJCPFCli as the service normalises it
    };
    // Sequence, record code, store, POS and tender are left alone, so this case also fixes their
    // defaults: 000001, 01, 0001, 001 and 001.
    PedidoConsultaPDV cpf;
    cpf.identificador = QStringLiteral("52998224725");
    cpf.vendaCentavos = 12345;
    cpf.operador = QStringLiteral("JOÃO");
    cpf.fiscal = QStringLiteral("FISCAL0000000001");

    // Fills the numeric fields to their full width: six digits of sequence, four of store, three
    // of POS and twelve of sale. One more digit in any of them is refused further down.
    PedidoConsultaPDV cnpj;
    cnpj.seq = 999999;
    cnpj.codigo = QStringLiteral("03");
    cnpj.identificador = QStringLiteral("98765432000198");
    cnpj.loja = 9999;
    cnpj.pdv = 999;
    cnpj.finalizadora = QStringLiteral("A09");
    cnpj.vendaCentavos = 999999999999;

    // A short customer code is padded twice: 1234 becomes 19 digits in the line, and the reader
    // brings it back as the 11 digits 00000001234.
    PedidoConsultaPDV codigo;
    codigo.seq = 42;
    codigo.codigo = QStringLiteral("02");
    codigo.identificador = QStringLiteral("1234");
    codigo.loja = 12;
    codigo.pdv = 3;

    // Numbers are filled with zeros on the left and names with blanks on the right: a sale of
    // 12345 cents becomes 000000012345, and JOÃO gets five blanks to reach nine columns.
    const QList<Caso> casos = {
        {cpf,
         {"000001", "01", "0000000052998224725", "0001", "001", "001", "000000012345",
          QStringLiteral("JOÃO     "), "FISCAL0000000001"},
         "52998224725"},
        {cnpj,
         {"999999", "03", "0000098765432000198", "9999", "999", "A09", "999999999999", "         ",
          "                "},
         "98765432000198"},
        {codigo,
         {"000042", "02", "0000000000000001234", "0012", "003", "001", "000000000000", "         ",
          "                "},
         "00000001234"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.identificadorLido.toStdString());
        const QString linha = MontaLinhaConsulta(c.pedido);
        EXPECT_EQ(linha, linhaConsulta(c.colunas));
        // strCopy counts columns from 1, so this is the twelfth character, the one right after the
        // eleven that open the line.
        EXPECT_EQ(strCopy(linha, 12, 1), " ");

        // What the service reads back from it.
        EXPECT_EQ(classificaLinha(linha), TipoLinhaPedido::Consulta);
        DadosConsultaCliente d;
        // The reader takes its input from the same structure it fills, so the line has to be
        // stored before the call.
        d.linha = linha;
        leLinhaConsulta(d);
        EXPECT_EQ(d.CNPJCPFCli, c.identificadorLido);
        EXPECT_EQ(d.CLoja, c.pedido.loja);
        EXPECT_EQ(d.NumPDV, c.pedido.pdv);
        // The request counts cents, hence the scale of 2: 12345 must be read back as 123.45.
        EXPECT_EQ(d.venda, Currency::fromScaled(c.pedido.vendaCentavos, 2));
        EXPECT_EQ(d.Finalizadora, c.pedido.finalizadora);
        // The padding blanks are trimmed from the names before comparing, since the request holds
        // them without any.
        EXPECT_EQ(strTrimChR(d.OpCx, u' '), c.pedido.operador);
        EXPECT_EQ(strTrimChR(d.FiscCx, u' '), c.pedido.fiscal);
    }
}

TEST(LinhaPedidoPDV, PasswordCheckIsReadAsTheServiceReadsIt) {
    struct Caso {
        PedidoSenhaPDV pedido;
        QString identificadorLido;
    };
    // Each row gives sequence, identifier, store and password, in that order. The second takes the
    // store and the password to their longest, 999 and eleven digits; the third has an empty
    // password, which must come back empty.
    const QList<Caso> casos = {
        {{7, QStringLiteral("52998224725"), 1, QStringLiteral("1234")}, QStringLiteral("52998224725")},
        {{8, QStringLiteral("98765432000198"), 999, QStringLiteral("98765432100")},
         QStringLiteral("98765432000198")},
        {{9, QStringLiteral("1234"), 45, QString()}, QStringLiteral("00000001234")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.identificadorLido.toStdString());
        const QString linha = MontaLinhaSenha(c.pedido, Letras);
        // The password field starts at column 39 and is 12 wide, so it ends exactly at column 50.
        // The check is fatal because the column reads below depend on the length.
        ASSERT_EQ(linha.size(), 50);
        EXPECT_EQ(strCopy(linha, 1, 11), "Z" + strPadZeroL(QString::number(c.pedido.seq), 6) + "0105");
        // Column 32 is both the identifier's last and the store's first column: it stays blank.
        EXPECT_EQ(strCopy(linha, 32, 1), " ");

        EXPECT_EQ(classificaLinha(linha), TipoLinhaPedido::Senha);
        EXPECT_EQ(TSenhaCliente::IdentificadorSenha(linha), c.identificadorLido);
        // The store is read from four columns of which the first is the blank at 32, so store 45
        // is found as a blank followed by 045. That leaves three digits for it, and is why 1000 is
        // refused here though a consultation takes it.
        EXPECT_EQ(inteiroOuZero32(strCopy(linha, 32, 4)), c.pedido.loja);
        EXPECT_EQ(DecriptaSenhaCliente(strCopy(linha, 39, 12), Letras), c.pedido.senha);
    }
}

TEST(LinhaPedidoPDV, ValuesThatWouldBeMisreadAreRefused) {
    // Each row spoils one field. The numeric limits sit one step past values accepted above, such
    // as store 10000 against 9999. A line break matters because a request is a single line: the
    // text after it would start a second one, here with the Z that opens a request.
    const QList<std::pair<const char*, std::function<void(PedidoConsultaPDV&)>>> consultas = {
        {"record code 05", [](PedidoConsultaPDV& p) { p.codigo = QStringLiteral("05"); }},
        {"empty identifier", [](PedidoConsultaPDV& p) { p.identificador.clear(); }},
        {"identifier with a letter", [](PedidoConsultaPDV& p) { p.identificador = QStringLiteral("1234A"); }},
        {"identifier of 20 digits", [](PedidoConsultaPDV& p) { p.identificador = QString(20, u'1'); }},
        {"store of 5 digits", [](PedidoConsultaPDV& p) { p.loja = 10000; }},
        {"negative store", [](PedidoConsultaPDV& p) { p.loja = -1; }},
        {"POS of 4 digits", [](PedidoConsultaPDV& p) { p.pdv = 1000; }},
        {"sequence of 7 digits", [](PedidoConsultaPDV& p) { p.seq = 1000000; }},
        {"negative sale", [](PedidoConsultaPDV& p) { p.vendaCentavos = -1; }},
        {"sale of 13 digits", [](PedidoConsultaPDV& p) { p.vendaCentavos = 1000000000000; }},
        {"tender of 4 characters", [](PedidoConsultaPDV& p) { p.finalizadora = QStringLiteral("0001"); }},
        {"operator of 10 characters", [](PedidoConsultaPDV& p) { p.operador = QString(10, u'O'); }},
        {"supervisor of 17 characters", [](PedidoConsultaPDV& p) { p.fiscal = QString(17, u'F'); }},
        {"operator outside Windows-1252", [](PedidoConsultaPDV& p) { p.operador = QStringLiteral("日本"); }},
        {"operator with a line break", [](PedidoConsultaPDV& p) { p.operador = QStringLiteral("A\r\nZ"); }},
    };
    for (const auto& [nome, muda] : consultas) {
        SCOPED_TRACE(nome);
        PedidoConsultaPDV p;
        // Filled in before the row's change is applied, so that the identifier rows can overwrite
        // or clear it, and the other rows fail for their own field and not for a missing
        // identifier.
        p.identificador = QStringLiteral("52998224725");
        muda(p);
        EXPECT_THROW(MontaLinhaConsulta(p), EConversao);
    }

    // The limits are tighter than in a consultation: the store has three digits instead of four,
    // and an identifier of 19 digits is already too long. A password of twelve digits fails where
    // eleven pass.
    const QList<std::pair<const char*, PedidoSenhaPDV>> senhas = {
        {"store of 4 digits", {1, QStringLiteral("52998224725"), 1000, QStringLiteral("1234")}},
        {"identifier of 19 digits", {1, QString(19, u'1'), 1, QStringLiteral("1234")}},
        {"password with a letter", {1, QStringLiteral("52998224725"), 1, QStringLiteral("12a4")}},
        {"password of 12 digits", {1, QStringLiteral("52998224725"), 1, QString(12, u'1')}},
    };
    for (const auto& [nome, pedido] : senhas) {
        SCOPED_TRACE(nome);
        EXPECT_THROW(MontaLinhaSenha(pedido, Letras), EConversao);
    }
}

// ---------------------------------------------------------------------------------------------
// Replies, as the service's own composer writes them

DadosConsultaCliente clienteMaria() {
    // No status is set, which leaves the choice of status and message to the composer; cases that
    // need a given one set it themselves.
    DadosConsultaCliente d;
    d.seq = QStringLiteral("000007");
    d.CNPJCPFCli = QStringLiteral("52998224725");
    d.CodCli = 1001;
    d.NomeCli = QStringLiteral("MARIA DA SILVA");
    d.NumCGC = QStringLiteral("52998224725");
    d.NumFone = QStringLiteral("11987654321");
    d.DesEndereco = QStringLiteral("RUA DAS FLORES N°.120");
    d.DesNumero = QStringLiteral("120");
    d.DesBairro = QStringLiteral("JARDIM PAULISTA");
    d.Cidade = QStringLiteral("SÃO PAULO");
    d.SiglaUF = QStringLiteral("SP");
    d.Cep = QStringLiteral("01415000");
    d.DtaNascimento = DateTime::fromQDate(QDate(1980, 3, 15));
    d.EmpresaTrab = QStringLiteral("HOSPITAL SANTA CRUZ");
    // Raw amounts count ten-thousandths: 12496000 is 1249.60, and the sale of 1234500 below is
    // 123.45.
    d.saldodisp = Currency::fromRaw(12496000);
    d.venda = Currency::fromRaw(1234500);
    return d;
}

// The composer writes the line into the structure it is given, so the argument is taken by
// reference and is changed by the call. codFon picks between the two reply layouts.
QString composta(DadosConsultaCliente& d, bool codFon) {
    OpcoesRetorno opcoes;
    opcoes.CodFon = codFon;
    opcoes.Mensagem_Padrao = QStringLiteral("DEFAULT");
    // A fixed day, so that the composer is not handed the date of the run.
    opcoes.hoje = QDate(2026, 12, 14);
    ComporRetornoConsulta(d, opcoes, [](const QString&) {});
    return d.Mensagem;
}

TEST(RetornoPDV, ConsultationReplyIsTakenApartFieldByField) {
    // The change is applied to a fresh customer before composing; the other members are what the
    // decoder must return for that reply.
    struct Caso {
        const char* nome;
        std::function<void(DadosConsultaCliente&)> muda;
        bool codFon;
        QString status;
        QString mensagem;
        Currency saldo;
        QString bloco;
    };
    // The layout and the status length vary independently: the longer status is tried in both
    // layouts, because the decoder must find the later fields in either one. The CodFon rows
    // expect an empty status block.
    const QList<Caso> casos = {
        {"regular", [](DadosConsultaCliente&) {}, false, "000", "NADA CONSTA", Currency::fromRaw(12496000),
         "00001"},
        {"negative balance, loyalty member, no birth date",
         [](DadosConsultaCliente& d) {
             // A balance below zero is enough for the composer to answer with status 051 and its
             // own text, with no status set by the test.
             d.saldodisp = Currency::fromUnits(-50);
             d.venda = Currency();
             d.FlgClienteFidelidade = true;
             d.DtaNascimento = DateTime();
         },
         false, "051", "SITUACAO 51 STATUS: 51", Currency::fromUnits(-50), "00003"},
        {"fraction of a cent",
         [](DadosConsultaCliente& d) {
             // 12.3456 must survive the trip through the reply with all four decimals, not rounded
             // to 12.35.
             d.saldodisp = Currency::fromRaw(123456);
             d.venda = Currency();
         },
         false, "000", "NADA CONSTA", Currency::fromRaw(123456), "00001"},
        {"CodFon layout", [](DadosConsultaCliente& d) { d.FlgClienteFidelidade = true; }, true, "000",
         "NADA CONSTA", Currency::fromRaw(12496000), ""},
        {"status of four characters shifts the columns",
         [](DadosConsultaCliente& d) {
             // One character more than the usual three, as in 000 or 051. The fields behind it
             // move one column to the right, so a decoder with fixed positions would misread all
             // of them.
             d.StatusPDV = QStringLiteral("1234");
             d.MensagStatus = QStringLiteral("CONSULTAR GERÊNCIA");
             d.TipoStatus = 5;
         },
         false, "1234", QStringLiteral("CONSULTAR GERÊNCIA"), Currency::fromRaw(12496000), "00003"},
        {"status of four characters in the CodFon layout",
         [](DadosConsultaCliente& d) {
             d.StatusPDV = QStringLiteral("1234");
             d.MensagStatus = QStringLiteral("CONSULTAR GERÊNCIA");
         },
         true, "1234", QStringLiteral("CONSULTAR GERÊNCIA"), Currency::fromRaw(12496000), ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Built anew for each case, because both the change and the composer write to it.
        DadosConsultaCliente d = clienteMaria();
        c.muda(d);
        const QString linha = composta(d, c.codFon);

        const RetornoConsultaPDV r = DecodificaRetornoConsulta(linha);
        EXPECT_EQ(r.seq, "000007");
        EXPECT_EQ(r.CodRetorno, 0);
        EXPECT_EQ(r.codigoCliente, "1001");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.mensagem, c.mensagem);
        EXPECT_EQ(r.saldo, c.saldo);
        // Numbers come back with their padding: the 11 digits of the document in 15 columns, those
        // of the telephone in 16.
        EXPECT_EQ(r.NumCGC, "000052998224725");
        EXPECT_EQ(r.NumFone, "0000011987654321");
        EXPECT_EQ(r.NomeCli, "MARIA DA SILVA");
        EXPECT_EQ(r.DesEndereco, QStringLiteral("RUA DAS FLORES N°.120"));
        EXPECT_EQ(r.DesNumero, "120");
        EXPECT_EQ(r.DesBairro, "JARDIM PAULISTA");
        EXPECT_EQ(r.Cidade, QStringLiteral("SÃO PAULO"));
        EXPECT_EQ(r.SiglaUF, "SP");
        EXPECT_EQ(r.Cep, "01415000");
        // A customer without a birth date must give a null date, not some day decoded from the
        // filler.
        EXPECT_EQ(r.nascimento, d.DtaNascimento.isZero() ? QDate() : QDate(1980, 3, 15));
        EXPECT_EQ(r.blocoStatus, c.bloco);
        // The CodFon layout does not bring the employer back, although the same customer has one.
        EXPECT_EQ(r.EmpresaTrab, c.codFon ? QString() : QStringLiteral("HOSPITAL SANTA CRUZ"));
        EXPECT_EQ(r.fidelidade, d.FlgClienteFidelidade);
        EXPECT_EQ(r.layoutCodFon, c.codFon);
    }
}

// Returns the value of the first field with that label. An absent label gives a marker instead of
// an empty text, so a failed comparison shows whether the field was missing or merely blank.
QString valorDe(const QList<CampoRetornoPDV>& campos, const QString& rotulo) {
    for (const CampoRetornoPDV& c : campos) {
        if (c.rotulo == rotulo) {
            return c.valor;
        }
    }
    return QStringLiteral("<missing>");
}

TEST(RetornoPDV, DescriptionShowsMoneyDatesAndPasswordResults) {
    DadosConsultaCliente d = clienteMaria();
    const QList<CampoRetornoPDV> campos = DescreveRetornoPDV(composta(d, false));
    EXPECT_EQ(valorDe(campos, QStringLiteral("Saldo disponível")), "R$ 1.249,60");
    EXPECT_EQ(valorDe(campos, QStringLiteral("Nascimento")), "15/03/1980");
    EXPECT_EQ(valorDe(campos, QStringLiteral("Status")), "000");
    EXPECT_EQ(valorDe(campos, QStringLiteral("Fidelidade")), QStringLiteral("não"));

    DadosConsultaCliente fracao = clienteMaria();
    // The two balances fix how many decimals are shown: two when the amount is whole cents, as in
    // 1.249,60, and four when it is not, as in 12,3456.
    fracao.saldodisp = Currency::fromRaw(123456);
    fracao.venda = Currency();
    EXPECT_EQ(valorDe(DescreveRetornoPDV(composta(fracao, false)), QStringLiteral("Saldo disponível")),
              "R$ 12,3456");

    // A password reply is much shorter than a consultation reply. After the Z and the sequence
    // 000007, the accepted password has zeros where the refused one below carries 0001.
    const QList<CampoRetornoPDV> certa = DescreveRetornoPDV(QStringLiteral("Z0000070100000000"));
    EXPECT_EQ(valorDe(certa, QStringLiteral("Resultado")), "SENHA CORRETA");
    EXPECT_EQ(valorDe(certa, QStringLiteral("Sequência")), "000007");
    const QList<CampoRetornoPDV> errada = DescreveRetornoPDV(QStringLiteral("Z0000070100010001"));
    EXPECT_EQ(valorDe(errada, QStringLiteral("Resultado")), QStringLiteral("SENHA INVÁLIDA"));
    EXPECT_EQ(valorDe(errada, QStringLiteral("Código de retorno")), "0001");
}

TEST(RetornoPDV, LinesOfNeitherLayoutAreRefused) {
    for (const QString& linha :
         {QString(), QStringLiteral("Z000001"), QStringLiteral("Z00000101") + QString(200, u' '),
          QStringLiteral("X000001") + QString(489, u'0'), QStringLiteral("z0000070100000000")}) {
        // The last line differs from a reply accepted above only in its small z, so the opening
        // letter is matched with its case. The others are empty, cut short, of the wrong length or
        // begin with another letter.
        SCOPED_TRACE(linha.left(20).toStdString());
        EXPECT_THROW(DescreveRetornoPDV(linha), EConversao);
    }
}

// ---------------------------------------------------------------------------------------------
// The tool as a process

QString ferramentaPdv() {
    // Goes two folders up from the main executable's folder and down into tools: with
    // /b/src/app/quelvano the result is /b/tools/quelvano-pdv. cleanPath resolves the parent steps
    // in the text.
    return QDir::cleanPath(
        QFileInfo(QStringLiteral(QUELVANO_EXE)).dir().filePath(QStringLiteral("../../tools/quelvano-pdv")));
}

// Runs the real tool while the test plays the service. The usual order is inicia, esperaPedido,
// responde, termina; tests where nobody answers go straight from inicia to termina. The output
// texts are filled by termina, so they say nothing about the current run before it. The exit codes
// seen are 0 for an answer, 1 for a time-out, 2 for bad options and 3 for a name already taken.
class FerramentaPdv : public ::testing::Test {
protected:
    void SetUp() override {
        manda = pasta.mkdir(QStringLiteral("manda"));
        recebe = pasta.mkdir(QStringLiteral("recebe"));
    }

    // The previous run must have ended, since the one process object is used again. An assertion
    // failing in here leaves this helper but not the calling test.
    void inicia(const QStringList& argumentos, const QString& letras = QString()) {
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        // Removes a setting inherited from the machine, so the tool sees an alphabet only when the
        // test passes one.
        ambiente.remove(QStringLiteral("QUELVANO_PINPAD_ALPHABET"));
        if (!letras.isEmpty()) {
            ambiente.insert(QStringLiteral("QUELVANO_PINPAD_ALPHABET"), letras);
        }
        processo.setProcessEnvironment(ambiente);
        processo.start(ferramentaPdv(),
                       QStringList{QStringLiteral("--manda"), manda, QStringLiteral("--recebe"), recebe} +
                           argumentos);
        ASSERT_TRUE(processo.waitForStarted()) << processo.errorString().toStdString();
    }

    // Waits, as the service would poll, until the tool has dropped its request.
    QByteArray esperaPedido(const QString& nome) {
        const QString caminho = QDir(manda).filePath(nome);
        // Has no deadline of its own: it ends when the file appears or when the tool exits, which
        // its own time-out brings about at the latest.
        while (!QFileInfo::exists(caminho)) {
            if (processo.state() == QProcess::NotRunning) {
                ADD_FAILURE() << "the tool ended without a request: "
                              << processo.readAllStandardError().toStdString();
                return {};
            }
            // Serves as the pause between looks and also updates the process state; no event loop
            // runs here to do that, and the check above would otherwise go on seeing a running
            // tool.
            processo.waitForFinished(20);
        }
        // Reading at once is fine because the tool renames a finished file into place: once the
        // name exists, the content is whole.
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    // Answers as the service does: claims the request, writes the reply under a temporary name and
    // renames it into place.
    void responde(const QString& nome, const QString& resposta) {
        // The claim comes first and the reply last, so by the time the tool can see an answer its
        // request is already gone from the folder.
        ASSERT_TRUE(
            QFile::rename(QDir(manda).filePath(nome), QDir(manda).filePath(QStringLiteral("PDVTMP.007"))));
        ASSERT_TRUE(QFile::remove(QDir(manda).filePath(QStringLiteral("PDVTMP.007"))));
        // Written in Windows-1252 and without a line end. The rename that follows makes the whole
        // reply appear at once, so the tool cannot pick up half of it.
        pasta.write(QStringLiteral("recebe/RETTMP.007"), paraCp1252(resposta));
        ASSERT_TRUE(
            QFile::rename(QDir(recebe).filePath(QStringLiteral("RETTMP.007")), QDir(recebe).filePath(nome)));
    }

    // The exit code and the two outputs are complete only after the process has ended. Reading
    // empties the channels, so the texts belong to this run and stay until the next call.
    int termina() {
        EXPECT_TRUE(processo.waitForFinished(60000));
        saida = QString::fromUtf8(processo.readAllStandardOutput());
        erros = QString::fromUtf8(processo.readAllStandardError());
        return processo.exitCode();
    }

    TempFolder pasta;
    QString manda;
    QString recebe;
    // Declared after the folder and so destroyed before it: a tool still running after a failed
    // assertion is killed while its folders still exist.
    QProcess processo;
    QString saida;
    QString erros;
};

TEST_F(FerramentaPdv, ConsultationIsDroppedAnsweredTakenAndPrinted) {
    inicia({QStringLiteral("consulta"), QStringLiteral("--cliente"), QStringLiteral("52998224725"),
            QStringLiteral("--loja"), QStringLiteral("1"), QStringLiteral("--pdv"), QStringLiteral("7"),
            QStringLiteral("--seq"), QStringLiteral("7"), QStringLiteral("--venda"), QStringLiteral("12345"),
            QStringLiteral("--operador"), QStringLiteral("JOÃO"), QStringLiteral("--timeout"),
            QStringLiteral("120")});

    // The request is one line in Windows-1252 ended by CR LF, under RETAG. and the POS number.
    const QByteArray pedido = esperaPedido(QStringLiteral("RETAG.007"));
    // The store is not set although the command line names it, because 1 is the default too.
    PedidoConsultaPDV esperado;
    esperado.seq = 7;
    esperado.identificador = QStringLiteral("52998224725");
    esperado.pdv = 7;
    esperado.vendaCentavos = 12345;
    esperado.operador = QStringLiteral("JOÃO");
    // The line builder is checked column by column further up, so here it can serve as the
    // expected value; what remains to prove is the encoding and the CR LF.
    EXPECT_EQ(pedido, paraCp1252(MontaLinhaConsulta(esperado)) + "\r\n");
    EXPECT_EQ(QDir(manda).entryList(QDir::Files), QStringList{QStringLiteral("RETAG.007")})
        << "no temporary file left beside the request";

    DadosConsultaCliente d = clienteMaria();
    responde(QStringLiteral("RETAG.007"), composta(d, false));

    ASSERT_EQ(termina(), 0) << erros.toStdString();
    // The labels are padded with blanks before the colon, hence the pattern instead of a plain
    // text.
    EXPECT_TRUE(saida.contains(QRegularExpression(QStringLiteral("Nome +: MARIA DA SILVA\n"))));
    EXPECT_TRUE(saida.contains(QRegularExpression(QStringLiteral("Cidade +: SÃO PAULO\n"))));
    EXPECT_TRUE(saida.contains(QRegularExpression(QStringLiteral("Saldo disponível +: R\\$ 1\\.249,60\n"))));
    EXPECT_TRUE(saida.contains(QRegularExpression(QStringLiteral("Mensagem +: NADA CONSTA\n"))));
    EXPECT_TRUE(QDir(recebe).entryList(QDir::Files).isEmpty()) << "the reply is taken away";
}

// The tool closes its request before renaming it into place: the folder tells of the close of its
// temporary file, then of the request moved in, and never of a close after that (which would mean
// the request arrived still open for writing). So the claim that the arrival starts takes it at once.
TEST_F(FerramentaPdv, RequestIsClosedBeforeItArrivesSoTheFirstClaimTakesIt) {
    // Each round uses the same name again. It can start only if the one before left neither a
    // request nor a reply behind, as the tool refuses a name that is taken.
    for (int vez = 0; vez < 3; ++vez) {
        SCOPED_TRACE(vez);
        // The watch has to stand before the tool starts, or the close of the temporary file could
        // be missed. Non-blocking reads let the reader below stop when the queue is empty, and
        // close-on-exec keeps the descriptor out of the tool.
        const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_GE(::inotify_add_watch(fd, QFile::encodeName(manda).constData(), IN_CLOSE_WRITE | IN_MOVED_TO),
                  0);
        QStringList eventos; // "fechado <name>" / "chegou <name>", in order
        // Drains what is queued and appends it, so it can be called repeatedly without losing the
        // order.
        const auto le = [&] {
            // The buffer is aligned for the event header, as its bytes are read through a pointer
            // to that type.
            alignas(inotify_event) char buffer[4096];
            for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
                for (ssize_t pos = 0; pos < n;) {
                    const auto* e = reinterpret_cast<const inotify_event*>(buffer + pos);
                    const QString nome = e->len > 0 ? QFile::decodeName(e->name) : QString();
                    eventos << ((e->mask & IN_MOVED_TO) ? QStringLiteral("chegou ")
                                                        : QStringLiteral("fechado ")) +
                                   nome;
                    // Records vary in size: a fixed header followed by len bytes of name. Stepping
                    // by the header alone would land inside the name.
                    pos += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                }
            }
        };
        inicia({QStringLiteral("consulta"), QStringLiteral("--cliente"), QStringLiteral("52998224725"),
                QStringLiteral("--pdv"), QStringLiteral("7"), QStringLiteral("--seq"), QStringLiteral("7"),
                QStringLiteral("--timeout"), QStringLiteral("60")});
        QDeadlineTimer prazo(30000);
        while (!eventos.contains(QStringLiteral("chegou RETAG.007")) && !prazo.hasExpired()) {
            // A short pause between two looks at the queue; the deadline above bounds the wait in
            // case the request does not arrive.
            processo.waitForFinished(5);
            le();
        }
        ASSERT_TRUE(eventos.contains(QStringLiteral("chegou RETAG.007"))) << eventos.join('|').toStdString();

        // As the service does on the arrival.
        const PedidoTomado tomado =
            TomaPedido(manda, QStringLiteral("RETAG.007"), QStringLiteral("PDVTMP.007"));
        // The claim reports whether the file was still open for writing; a tool that renamed
        // before closing could show up here.
        EXPECT_FALSE(tomado.emEscrita);
        EXPECT_TRUE(tomado.conteudo.endsWith("\r\n")) << tomado.conteudo.toStdString();
        ASSERT_TRUE(QFile::remove(QDir(manda).filePath(QStringLiteral("PDVTMP.007"))));
        DadosConsultaCliente d = clienteMaria();
        pasta.write(QStringLiteral("recebe/RETTMP.007"), paraCp1252(composta(d, false)));
        ASSERT_TRUE(QFile::rename(QDir(recebe).filePath(QStringLiteral("RETTMP.007")),
                                  QDir(recebe).filePath(QStringLiteral("RETAG.007"))));
        ASSERT_EQ(termina(), 0) << erros.toStdString();
        // Read once more after the tool has ended. All its descriptors are closed by then, so a
        // late close would be in the queue.
        le();
        ::close(fd);

        const qsizetype chegada = eventos.indexOf(QStringLiteral("chegou RETAG.007"));
        // Only closes count; another file moved in after the request is let through.
        for (qsizetype i = chegada + 1; i < eventos.size(); ++i) {
            EXPECT_FALSE(eventos.at(i).startsWith(QStringLiteral("fechado ")))
                << "closed after it arrived: " << eventos.join('|').toStdString();
        }
        // Guards the index below: with the arrival in first place there would be no event before
        // it.
        ASSERT_GE(chegada, 1) << eventos.join('|').toStdString();
        EXPECT_TRUE(eventos.at(chegada - 1).startsWith(QStringLiteral("fechado PDVNOVO.")))
            << eventos.join('|').toStdString();
        EXPECT_TRUE(QDir(manda).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

TEST_F(FerramentaPdv, PasswordCheckUsesTheConfiguredAlphabetAndPrintsTheRawReply) {
    // Differs from Letras but has the same 40 characters of length, so a tool that ignored the
    // environment would encrypt with something else and the decryption below would not give 1234.
    const QString outrasLetras = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789WXYZ");
    inicia({QStringLiteral("senha"), QStringLiteral("--cliente"), QStringLiteral("52998224725"),
            QStringLiteral("--senha"), QStringLiteral("1234"), QStringLiteral("--ext"), QStringLiteral("A1"),
            QStringLiteral("--raw"), QStringLiteral("--timeout"), QStringLiteral("120")},
           outrasLetras);

    // The --ext value replaces the POS number in the file name. The line end is still in the text,
    // but it lies behind the password's last column and does not disturb the reads.
    const QString linha = deCp1252(esperaPedido(QStringLiteral("RETAG.A1")));
    EXPECT_EQ(DecriptaSenhaCliente(strCopy(linha, 39, 12), outrasLetras), "1234");
    EXPECT_EQ(TSenhaCliente::IdentificadorSenha(linha), "52998224725");

    responde(QStringLiteral("RETAG.A1"), QStringLiteral("Z0000010100010001"));
    // The reply says the password is wrong, yet the tool ends with 0: the exit code tells that an
    // answer came, not what it says.
    ASSERT_EQ(termina(), 0) << erros.toStdString();
    // With --raw the reply is printed as received, followed by a line end, instead of the labelled
    // fields.
    EXPECT_EQ(saida, "Z0000010100010001\n");
    EXPECT_TRUE(QDir(recebe).entryList(QDir::Files).isEmpty());
}

TEST_F(FerramentaPdv, TimeOutEndsWithAnErrorAndWithdrawsTheRequest) {
    // The time-out is given in seconds and may have a fraction. Nobody answers here, so the tool
    // must reach it.
    inicia({QStringLiteral("consulta"), QStringLiteral("--cliente"), QStringLiteral("52998224725"),
            QStringLiteral("--timeout"), QStringLiteral("0.3")});
    EXPECT_EQ(termina(), 1);
    EXPECT_TRUE(erros.contains(u"tempo esgotado")) << erros.toStdString();
    EXPECT_TRUE(saida.isEmpty());
    EXPECT_TRUE(QDir(manda).entryList(QDir::Files).isEmpty()) << "nobody took it: it is withdrawn";
}

TEST_F(FerramentaPdv, WaitingFilesOfTheSameNameAreNeverReplaced) {
    // A reply nobody took would pass for the answer; a waiting request must not be overwritten.
    for (const QString& pastaOcupada : {QStringLiteral("recebe"), QStringLiteral("manda")}) {
        SCOPED_TRACE(pastaOcupada.toStdString());
        // No POS number is passed below, so the tool would use its default 1 and meet exactly this
        // name.
        pasta.write(pastaOcupada + QStringLiteral("/RETAG.001"), "anterior");
        inicia({QStringLiteral("consulta"), QStringLiteral("--cliente"), QStringLiteral("1234"),
                QStringLiteral("--timeout"), QStringLiteral("30")});
        // A code of its own, apart from the 1 of a time-out: the tool refuses because the name is
        // taken.
        EXPECT_EQ(termina(), 3);
        EXPECT_FALSE(erros.isEmpty());
        EXPECT_EQ(pasta.read(pastaOcupada + QStringLiteral("/RETAG.001")), "anterior");
        // Counts both folders together: the one file is the one placed above, so neither a request
        // nor a temporary file was left.
        EXPECT_EQ(QDir(manda).entryList(QDir::Files).size() + QDir(recebe).entryList(QDir::Files).size(), 1)
            << "nothing else left behind";
        // Clears the name so that the next round finds only the other folder occupied.
        ASSERT_TRUE(QFile::remove(pasta.filePath(pastaOcupada + QStringLiteral("/RETAG.001"))));
    }
}

TEST_F(FerramentaPdv, BadOptionsAreUsageErrors) {
    // Missing customer, identifier with a letter, store that is no number, extension that would
    // lead out of the folder, missing password, a store too long for a password check, and an
    // unknown command. Store 1000 would be valid in a consultation, so that limit depends on the
    // command.
    const QList<QStringList> casos = {
        {QStringLiteral("consulta")},
        {QStringLiteral("consulta"), QStringLiteral("--cliente"), QStringLiteral("12A")},
        {QStringLiteral("consulta"), QStringLiteral("--cliente"), QStringLiteral("1"),
         QStringLiteral("--loja"), QStringLiteral("um")},
        {QStringLiteral("consulta"), QStringLiteral("--cliente"), QStringLiteral("1"),
         QStringLiteral("--ext"), QStringLiteral("../x")},
        {QStringLiteral("senha"), QStringLiteral("--cliente"), QStringLiteral("1")},
        {QStringLiteral("senha"), QStringLiteral("--cliente"), QStringLiteral("1"), QStringLiteral("--senha"),
         QStringLiteral("1"), QStringLiteral("--loja"), QStringLiteral("1000")},
        {QStringLiteral("balanço"), QStringLiteral("--cliente"), QStringLiteral("1")},
    };
    for (const QStringList& argumentos : casos) {
        SCOPED_TRACE(argumentos.join(u' ').toStdString());
        inicia(argumentos);
        EXPECT_EQ(termina(), 2);
        EXPECT_FALSE(erros.isEmpty());
    }
    // Looked at once after all the runs: nothing removes files in between, so a request dropped by
    // any of them would still be here.
    EXPECT_TRUE(QDir(manda).entryList(QDir::Files).isEmpty());
}

} // namespace
