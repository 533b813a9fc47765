// Fuzz target of a request file as a terminal leaves it: the split into lines, the framing, the
// fields of a consultation line with the identifier's normalisation, the reply composed behind it,
// and the fields and reply of a password line. The reply must come out as a line the terminals can
// read: one byte per character in their code page, the layout's width, the request's sequence.
//
// What the assessment would take from the back-office database rides on the request lines, in the
// columns after 152 that the reader ignores: UTF-8 text (the connection's character set) cut at '|'
// into StatusPDV|MensagStatus|DesStatusPDV|NomeCli|NumCGC|NumFone|DesEndereco|DesNumero|DesBairro|
// Cidade|SiglaUF|Cep|EmpresaTrab|limite|debito|TipoStatus|TipoEntid|DtaNascimento|StatusPDVChSat|
// seqChSat|CodCli|FLG_FIDELIDADE. A line "#" + three digits (sequenciaVerificacao, StatusBloqueado:
// 0, 1 or 2 for no item, CodFon) + Mensagem_Padrao|Mensagem_CheqSat sets the reply's options; the
// reader ignores it as it ignores every line without the framing.

#include "exchange/ComposicaoRetorno.h"
#include "exchange/LeituraPedido.h"
#include "exchange/SenhaCliente.h"
#include "exchange/TerminalPDV.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "util/Cp1252.h"
#include "util/Erro.h"
#include "util/Leitura.h"
#include "util/xProcs.h"

#include <QDate>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Stops the run with the input's finding.
[[noreturn]] void falha(const char* regra, const QString& detalhe = {}) {
    std::fprintf(stderr, "fuzz_pedido: %s %s\n", regra, detalhe.toUtf8().constData());
    std::abort();
}

void exige(bool condicao, const char* regra, const QString& detalhe = {}) {
    if (!condicao) {
        falha(regra, detalhe);
    }
}

// The text as the reply file carries it: one character per byte of the terminals' code page.
QString comoNoArquivo(const QString& texto) {
    return deCp1252(paraCp1252(texto));
}

// NUMERIC(15,2), the type of every amount column of the customer table.
Currency valorDaColuna(const QString& texto) {
    constexpr std::int64_t LimiteColuna = 999'999'999'999'999LL * 100; // ten-thousandths
    const Currency v = leNumero(texto).value_or(Currency());
    if (v.raw() > LimiteColuna || v.raw() < -LimiteColuna) {
        return Currency::fromRaw(v.raw() % LimiteColuna);
    }
    return v;
}

// A date the database can hold (0001-01-01 to 9999-12-31), from a count of days.
DateTime dataDaColuna(const QString& texto) {
    constexpr std::int64_t Primeiro = -693593;
    constexpr std::int64_t Dias = 2958465 - Primeiro + 1;
    const std::int64_t n = inteiroOuZero64(texto) % Dias;
    return DateTime::fromDays(static_cast<double>(Primeiro + (n + Dias) % Dias));
}

// The assessment's results for a consultation line, from the line's tail.
void preencheDaBase(DadosConsultaCliente& d, const QString& linha) {
    const QString cauda = QString::fromUtf8(paraCp1252(strCopy(linha, 153, static_cast<int>(linha.size()))));
    const QStringList v = cauda.split(u'|');
    const auto campo = [&v](int i) { return i < v.size() ? v.at(i) : QString(); };
    // STATUS_PDV is a VARCHAR(10) column.
    d.StatusPDV = campo(0).left(10);
    d.MensagStatus = campo(1);
    d.DesStatusPDV = campo(2);
    d.NomeCli = campo(3);
    d.NumCGC = campo(4);
    d.NumFone = campo(5);
    d.DesEndereco = campo(6);
    d.DesNumero = campo(7);
    d.DesBairro = campo(8);
    d.Cidade = campo(9);
    d.SiglaUF = campo(10);
    d.Cep = campo(11);
    d.EmpresaTrab = campo(12);
    d.limite = valorDaColuna(campo(13));
    d.debito = valorDaColuna(campo(14));
    d.saldodisp = d.limite - d.debito;
    d.TipoStatus = static_cast<std::int16_t>(inteiroOuZero32(campo(15)));
    d.TipoEntid = static_cast<std::int16_t>(inteiroOuZero32(campo(16)));
    d.DtaNascimento = campo(17).isEmpty() ? DateTime() : dataDaColuna(campo(17));
    d.StatusPDVChSat = campo(18).left(10);
    d.seqChSat = campo(19) == u"=" ? d.seq : campo(19);
    d.CodCli = inteiroOuZero32(campo(20));
    d.FlgClienteFidelidade = campo(21) == u"S";
}

OpcoesRetorno opcoesDoPedido(const QStringList& linhas) {
    OpcoesRetorno o;
    o.Mensagem_Padrao = QStringLiteral("DEFAULT");
    o.Mensagem_CheqSat = QStringLiteral("CONSULTAR CHEQUES");
    o.hoje = QDate(2026, 6, 5);
    for (const QString& linha : linhas) {
        if (!linha.startsWith(u'#') || linha.size() < 4) {
            continue;
        }
        o.sequenciaVerificacao = linha.at(1) == u'1' ? 1 : 0;
        o.StatusBloqueado = linha.at(2) == u'1' ? 1 : (linha.at(2) == u'2' ? -1 : 0);
        o.CodFon = linha.at(3) == u'1';
        const QStringList mensagens = linha.mid(4).split(u'|');
        if (!mensagens.at(0).isEmpty()) {
            o.Mensagem_Padrao = mensagens.at(0);
        }
        if (mensagens.size() > 1) {
            o.Mensagem_CheqSat = mensagens.at(1);
        }
        break;
    }
    return o;
}

void consulta(const QString& linha, const OpcoesRetorno& opcoes) {
    DadosConsultaCliente d;
    d.linha = linha;
    leLinhaConsulta(d);
    exige(d.CNPJCPFCli.size() == 11 || d.CNPJCPFCli.size() == 14, "identifier width", d.CNPJCPFCli);
    exige(d.seq == strCopy(linha, 2, 6), "seq");
    preencheDaBase(d, linha);

    ComporRetornoConsulta(d, opcoes, [](const QString&) {});
    exige(d.CodRetorno == 0, "CodRetorno");

    // The reply as the terminal reads it from the file.
    const QString noArquivo = deCp1252(paraCp1252(d.Mensagem));
    RetornoConsultaPDV r;
    try {
        r = DecodificaRetornoConsulta(noArquivo);
    } catch (const EConversao& e) {
        falha("reply layout", e.mensagem() + QStringLiteral(" / ") + noArquivo);
    }
    exige(noArquivo.size() == d.Mensagem.size(), "one byte per reply character");
    exige(r.layoutCodFon == opcoes.CodFon, "layout");
    exige(r.seq == strPadZeroL(d.seq, 6), "reply seq", r.seq);
    exige(r.NomeCli == strTrimChR(strLeft(comoNoArquivo(d.NomeCli), 48), u' '), "reply name", r.NomeCli);
    exige(r.Cidade == strTrimChR(strLeft(comoNoArquivo(d.Cidade), 20), u' '), "reply city", r.Cidade);
    exige(r.fidelidade == d.FlgClienteFidelidade, "loyalty flag");
}

void senha(const QString& linha, TSenhaCliente& senhas) {
    const QString identificador = TSenhaCliente::IdentificadorSenha(linha);
    exige(identificador.size() == 11 || identificador.size() == 14, "password identifier width",
          identificador);
    const QString digitos = DecriptaSenhaCliente(strCopy(linha, 39, 12), LetrasPinPad({}));
    exige(digitos.size() <= 11, "password digits", digitos);

    QString Mensagem, MensagStatus, NomeCli, StatusPDV;
    for (const std::int16_t CodRetorno : {std::int16_t(0), std::int16_t(1)}) {
        senhas.ProcessaSenhaClienteRetornoPDV(linha, strCopy(linha, 2, 6), identificador, digitos, Mensagem,
                                              MensagStatus, NomeCli, StatusPDV, 0, true, CodRetorno);
        const RetornoSenhaPDV r = DecodificaRetornoSenha(deCp1252(paraCp1252(Mensagem)));
        exige(r.correta == (CodRetorno == 0), "password reply");
        exige(r.seq == strPadZeroL(strCopy(linha, 2, 6), 6), "password reply seq", r.seq);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const QByteArray conteudo(reinterpret_cast<const char*>(dados), static_cast<qsizetype>(tamanho));
    const QStringList linhas = LinhasDoPedido(conteudo);
    qsizetype caracteres = 0;
    for (const QString& linha : linhas) {
        exige(!linha.contains(u'\r') && !linha.contains(u'\n'), "line end inside a line");
        caracteres += linha.size();
    }
    exige(caracteres <= conteudo.size(), "lines longer than the file");

    // The statement is never opened: the password reply does not touch the database.
    static db::Conexao conexao;
    static db::Consulta QryVerificaSenha(conexao);
    static TSenhaCliente senhas(QryVerificaSenha, LetrasPinPad({}));

    const OpcoesRetorno opcoes = opcoesDoPedido(linhas);
    for (const QString& linha : linhas) {
        switch (classificaLinha(linha)) {
        case TipoLinhaPedido::Consulta:
            consulta(linha, opcoes);
            break;
        case TipoLinhaPedido::Senha:
            senha(linha, senhas);
            break;
        case TipoLinhaPedido::Ignorada:
            break;
        }
    }
    return 0;
}
