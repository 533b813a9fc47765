/*
 * Checks how a request file becomes fields, from raw bytes to a cleared record. Bytes are first
 * cut into lines, each line is classified by its framing and code, and a consultation line is then
 * read by column into a record whose identifier is normalised to 11 or 14 characters. The last
 * test covers the clearing between files, which empties part of that record and keeps the rest.
 * The tests share no state: each builds its own lines or record, so they can run in any order.
 */
#include "exchange/EstadoTroca.h"
#include "exchange/LeituraPedido.h"
#include "support/exchange_linhas.h"
#include "util/Cp1252.h"

#include <gtest/gtest.h>

namespace {

// Currency counts in ten-thousandths, so one centavo is 100 raw units: reais(12345) is raw
// 1234500, or 123.45.
Currency reais(std::int64_t centavos) {
    return Currency::fromRaw(centavos * 100);
}

} // namespace

// A line counts only with an upper-case Z in column 1, "01" in columns 8-9 and a known code in
// columns 10-11: 01, 02 and 03 are consultations, 05 is a password. The comparison is by exact
// character, so a blank or a zero character in place of a digit makes the line ignored.
TEST(classificaLinha, FramingAndRecordCodeAreExact) {
    struct Caso {
        QString linha;
        TipoLinhaPedido tipo;
    };
    const Caso casos[] = {
        {"Z0000010101", TipoLinhaPedido::Consulta},
        {"Z0000010102", TipoLinhaPedido::Consulta},
        {"Z0000010103", TipoLinhaPedido::Consulta},
        {"Z0000010105", TipoLinhaPedido::Senha},
        {linhaConsulta({.codigo = "03"}), TipoLinhaPedido::Consulta},
        {"Z      0101", TipoLinhaPedido::Consulta}, // the sequence is not checked
        {"z0000010101", TipoLinhaPedido::Ignorada}, // lower-case z
        {"Z0000010201", TipoLinhaPedido::Ignorada}, // "02" in columns 8-9
        {"Z0000010104", TipoLinhaPedido::Ignorada},
        {"Z0000010106", TipoLinhaPedido::Ignorada},
        {"Z00000101 1", TipoLinhaPedido::Ignorada},
        {"Z000001010", TipoLinhaPedido::Ignorada}, // code cut short
        {"Z000001", TipoLinhaPedido::Ignorada},
        {"Z", TipoLinhaPedido::Ignorada},
        {"", TipoLinhaPedido::Ignorada},
        {" Z0000010101", TipoLinhaPedido::Ignorada},
        {QString("Z000001") + QChar(0) + "101", TipoLinhaPedido::Ignorada},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(classificaLinha(c.linha), c.tipo) << c.linha.toStdString();
    }
}

// The numeric value picks the width and the characters are then taken from the right: up to 11
// digits give 11, more give 14. A field that is no number counts as 0 and so gets width 11, which
// is why nineteen nines, too large for a signed 64-bit integer, come out as eleven.
TEST(normalizaIdentificador, CpfCnpjAndCustomerCodes) {
    const std::pair<QString, QString> casos[] = {
        {"0000000000000001234", "00000001234"},    // customer code padded to 11
        {"        12345678909", "12345678909"},    // CPF, blank padded
        {"00000012345678909", "12345678909"},      // shorter field
        {"0000011222333000181", "11222333000181"}, // CNPJ after five zeros
        {"0000000123456789012", "00123456789012"}, // 12 digits give 14
        {"0000001234567890123", "01234567890123"}, // 13 digits give 14
        {"1234567890123456789", "67890123456789"}, // more than 14: the last 14
        {"1234               ", "00000000000"},    // aligned to the left reads as 0
        {"                   ", "00000000000"},    {"", "00000000000"},
        {"ABC0000000000001234", "00000001234"}, // the last 11 are read again
        {"              -1234", "000000-1234"}, // a sign counts as a character
        {"9999999999999999999", "99999999999"}, // out of range reads as 0: width 11
    };
    for (const auto& [bruto, esperado] : casos) {
        EXPECT_EQ(normalizaIdentificador(bruto), esperado) << bruto.toStdString();
    }
}

// Text fields keep their blanks, as the sequence "00 12 " and the supervisor's leading blank show,
// while the store "  45" and the POS "007" become the numbers 45 and 7. The sale's twelve digits
// are centavos, so 000000012345 is 123.45.
TEST(leLinhaConsulta, ReadsTheFieldsAtTheirColumns) {
    DadosConsultaCliente d;
    d.linha = linhaConsulta({.seq = "00 12 ",
                             .codigo = "03",
                             .identificador = "0000011222333000181",
                             .loja = "  45",
                             .pdv = "007",
                             .finalizadora = "C10",
                             .venda = "000000012345",
                             .operador = "OPER 0001",
                             .fiscal = " FISCAL  0000002"});
    d.Mensagem = "anterior"; // fields the reading does not touch stay
    leLinhaConsulta(d);
    EXPECT_EQ(d.seq, "00 12 ");
    EXPECT_EQ(d.CNPJCPFCli, "11222333000181");
    EXPECT_EQ(d.Finalizadora, "C10");
    EXPECT_EQ(d.CLoja, 45);
    EXPECT_EQ(d.NumPDV, 7);
    EXPECT_EQ(d.venda, reais(12345));
    EXPECT_EQ(d.OpCx, "OPER 0001");
    EXPECT_EQ(d.FiscCx, " FISCAL  0000002");
    EXPECT_EQ(d.Mensagem, "anterior");
}

TEST(leLinhaConsulta, ShortOrOddFieldsReadAsEmptyOrZero) {
    struct Caso {
        const char* nome;
        QString linha;
        QString seq, id, finalizadora;
        std::int32_t loja, pdv;
        Currency venda;
        QString operador, fiscal;
    };
    const QString cheia = linhaConsulta();
    // The cuts follow the layout: store in columns 32-35, POS in 36-38, tender from 45, sale in
    // 60-71, supervisor in 137-152. A cut at 46 leaves "A0" of the tender, and a cut at 65 leaves
    // six of the sale's twelve columns, read as zero. A number with one bad character is zero as a
    // whole, not its leading digits.
    const Caso casos[] = {
        {"ends at column 40", cheia.left(40), "000001", "00000001234", "", 12, 3, {}, "", ""},
        {"ends inside the tender", cheia.left(46), "000001", "00000001234", "A0", 12, 3, {}, "", ""},
        {"ends inside the sale", cheia.left(65), "000001", "00000001234", "A01", 12, 3, {}, "", ""},
        {"ends inside the supervisor", cheia.left(140), "000001", "00000001234", "A01", 12, 3, reais(12345),
         "OPERADOR1", "FISC"},
        {"only the framing", "Z0000010101", "000001", "00000000000", "", 0, 0, {}, "", ""},
        {"blank sale",
         comTexto(cheia, 60, "            "),
         "000001",
         "00000001234",
         "A01",
         12,
         3,
         {},
         "OPERADOR1",
         "FISCAL0000000001"},
        {"sale not a number",
         comTexto(cheia, 60, "0000001234X5"),
         "000001",
         "00000001234",
         "A01",
         12,
         3,
         {},
         "OPERADOR1",
         "FISCAL0000000001"},
        {"store and POS not numbers", comTexto(cheia, 32, "12A 9X "), "000001", "00000001234", "A01", 0, 0,
         reais(12345), "OPERADOR1", "FISCAL0000000001"},
        {"text after column 152", cheia + QString(20000, 'X'), "000001", "00000001234", "A01", 12, 3,
         reais(12345), "OPERADOR1", "FISCAL0000000001"},
    };
    for (const Caso& c : casos) {
        DadosConsultaCliente d;
        d.linha = c.linha;
        leLinhaConsulta(d);
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(d.seq, c.seq);
        EXPECT_EQ(d.CNPJCPFCli, c.id);
        EXPECT_EQ(d.Finalizadora, c.finalizadora);
        EXPECT_EQ(d.CLoja, c.loja);
        EXPECT_EQ(d.NumPDV, c.pdv);
        EXPECT_EQ(d.venda, c.venda);
        EXPECT_EQ(d.OpCx, c.operador);
        EXPECT_EQ(d.FiscCx, c.fiscal);
    }
}

// Column 12 holds byte 0, so the identifier in columns 13-31 is bytes 1 to 19. That is no number
// and gives width 11. The text fields keep their full width whatever the bytes are.
TEST(leLinhaConsulta, AnyBytesNeverFail) {
    QByteArray bytes = "Z0000010101";
    for (int r = 0; r < 40; ++r) {
        for (int b = 0; b < 256; ++b) {
            bytes.append(static_cast<char>(b));
        }
    }
    DadosConsultaCliente d;
    d.linha = deCp1252(bytes);
    leLinhaConsulta(d);
    EXPECT_EQ(d.seq, "000001");
    EXPECT_EQ(d.OpCx.size(), 9);
    EXPECT_EQ(d.FiscCx.size(), 16);
    EXPECT_EQ(d.CNPJCPFCli.size(), 11);
}

TEST(LinhasDoPedido, LineEnds) {
    struct Caso {
        QByteArray bytes;
        QStringList linhas;
    };
    // CR LF is one line end, but a lone CR or LF is one too, so "\r\r\n" gives an empty line in
    // between. An end at the very end of the file opens no further line. The literal with F3 is
    // split because the "d" after it would be read as one more hexadecimal digit.
    const Caso casos[] = {
        {"", {}},
        {"\r\n", {""}},
        {"A\r\nB\r\n", {"A", "B"}},
        {"A\r\nB", {"A", "B"}}, // last line without its end
        {"A\nB\n", {"A", "B"}}, // lone LF
        {"A\rB\r", {"A", "B"}}, // lone CR
        {"A\r\r\nB", {"A", "", "B"}},
        {"A\n\rB", {"A", "", "B"}}, // LF CR is two line ends
        {"\r\n\r\nA", {"", "", "A"}},
        {"M\xF3"
         "dulo\x80\r\n",
         {QString::fromUtf8("Módulo€")}},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(LinhasDoPedido(c.bytes), c.linhas) << c.bytes.toStdString();
    }
}

// Without CR and LF, 254 of the 256 byte values remain in one line, and writing them back must
// give the same bytes, including those Windows-1252 leaves unassigned. The zero byte at the start
// must not end the line, and 50000 characters must not be cut.
TEST(LinhasDoPedido, EveryByteAndLongLinesAreKept) {
    QByteArray semFim;
    for (int b = 0; b < 256; ++b) {
        if (b != '\r' && b != '\n') {
            semFim.append(static_cast<char>(b));
        }
    }
    const QByteArray longa(50000, 'Y');
    const QStringList linhas = LinhasDoPedido(semFim + "\r\n" + longa);
    ASSERT_EQ(linhas.size(), 2);
    EXPECT_EQ(linhas[0].size(), 254);
    EXPECT_EQ(linhas[0].at(0), QChar(0));
    EXPECT_EQ(paraCp1252(linhas[0]), semFim);
    EXPECT_EQ(linhas[1].size(), 50000);
}

// Lists the fields in which two records differ.
QStringList camposDiferentes(const DadosConsultaCliente& a, const DadosConsultaCliente& b) {
    QStringList diferentes;
    const auto compara = [&](const char* nome, const auto& x, const auto& y) {
        if (!(x == y)) {
            diferentes << QString::fromLatin1(nome);
        }
    };
// The macro passes the field's own name as the text reported. A field added to the record has to
// be added here by hand, or its change goes unnoticed; the order here is also the order the
// expected lists must follow.
#define CAMPO(x) compara(#x, a.x, b.x)
    CAMPO(linha);
    CAMPO(seq);
    CAMPO(seqChSat);
    CAMPO(CNPJCPFCli);
    CAMPO(CNPJCPFCliCheq);
    CAMPO(MensagStatus);
    CAMPO(MensagAniv);
    CAMPO(NomeCli);
    CAMPO(CodStatusPDV);
    CAMPO(DesStatusPDV);
    CAMPO(StatusPDV);
    CAMPO(StatusPDVChSat);
    CAMPO(CNPJCPFCliChSat);
    CAMPO(NumCGC);
    CAMPO(NumFone);
    CAMPO(DesEndereco);
    CAMPO(DesNumero);
    CAMPO(DesBairro);
    CAMPO(Finalizadora);
    CAMPO(EmpresaTrab);
    CAMPO(Mensagem);
    CAMPO(OpCx);
    CAMPO(FiscCx);
    CAMPO(Cidade);
    CAMPO(SiglaUF);
    CAMPO(Cep);
    CAMPO(CLoja);
    CAMPO(NumPDV);
    CAMPO(CodCli);
    CAMPO(CodConv);
    CAMPO(DtaNascimento);
    CAMPO(venda);
    CAMPO(limite);
    CAMPO(saldodisp);
    CAMPO(credito);
    CAMPO(debito);
    CAMPO(CodRetorno);
    CAMPO(TipoStatus);
    CAMPO(TipoCliente);
    CAMPO(TipoEntid);
    CAMPO(FlgConfirmStatus);
    CAMPO(FlgClienteFidelidade);
#undef CAMPO
    return diferentes;
}

// Each field first gets a value other than its default, or a cleared field could not be told from
// an untouched one. The two expected lists then split the 42 fields: 21 differ from the state
// before and were cleared, the other 21 differ from a new record and were kept.
TEST(LimpaVariaveis, ClearsThePerFileFieldsOnly) {
    EstadoTroca e;
    DadosConsultaCliente& d = e.dados;
    int n = 0;
    for (QString* t : {&d.linha,           &d.seq,          &d.seqChSat,     &d.CNPJCPFCli,
                       &d.CNPJCPFCliCheq,  &d.MensagStatus, &d.MensagAniv,   &d.NomeCli,
                       &d.CodStatusPDV,    &d.DesStatusPDV, &d.StatusPDV,    &d.StatusPDVChSat,
                       &d.CNPJCPFCliChSat, &d.NumCGC,       &d.NumFone,      &d.DesEndereco,
                       &d.DesNumero,       &d.DesBairro,    &d.Finalizadora, &d.EmpresaTrab,
                       &d.Mensagem,        &d.OpCx,         &d.FiscCx,       &d.Cidade,
                       &d.SiglaUF,         &d.Cep}) {
        *t = QString("texto %1").arg(++n);
    }
    d.CLoja = 1;
    d.NumPDV = 2;
    d.CodCli = 3;
    d.CodConv = 4;
    d.DtaNascimento = DateTime::fromDays(30000);
    d.venda = reais(100);
    d.limite = reais(200);
    d.saldodisp = reais(300);
    d.credito = reais(400);
    d.debito = reais(500);
    d.CodRetorno = 1;
    d.TipoStatus = 33;
    d.TipoCliente = 5;
    d.TipoEntid = 9;
    d.FlgConfirmStatus = true;
    d.FlgClienteFidelidade = true;
    e.Senha = "1234";
    e.FlgConfirmSenha = true;
    e.vErroConexBD = "erro";
    e.narq = "PDVTMP.001";

    const DadosConsultaCliente antes = d;
    e.LimpaVariaveis();

    EXPECT_EQ(camposDiferentes(antes, d),
              QStringList({"MensagStatus",    "MensagAniv",       "StatusPDV",
                           "CNPJCPFCliChSat", "EmpresaTrab",      "Mensagem",
                           "Cidade",          "SiglaUF",          "Cep",
                           "NumPDV",          "DtaNascimento",    "venda",
                           "limite",          "saldodisp",        "credito",
                           "debito",          "CodRetorno",       "TipoStatus",
                           "TipoCliente",     "FlgConfirmStatus", "FlgClienteFidelidade"}));
    // The cleared fields are empty, zero or false.
    EXPECT_EQ(camposDiferentes(DadosConsultaCliente(), d),
              QStringList({"linha",    "seq",          "seqChSat",     "CNPJCPFCli",     "CNPJCPFCliCheq",
                           "NomeCli",  "CodStatusPDV", "DesStatusPDV", "StatusPDVChSat", "NumCGC",
                           "NumFone",  "DesEndereco",  "DesNumero",    "DesBairro",      "Finalizadora",
                           "OpCx",     "FiscCx",       "CLoja",        "CodCli",         "CodConv",
                           "TipoEntid"}));
    EXPECT_TRUE(e.Senha.isEmpty());
    EXPECT_FALSE(e.FlgConfirmSenha);
    EXPECT_TRUE(e.vErroConexBD.isEmpty());
    // The name of the claimed file is not among the things cleared.
    EXPECT_EQ(e.narq, "PDVTMP.001");
}
