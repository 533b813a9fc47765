/*
 * Builds fixed-column request lines for a POS terminal and turns the replies back into fields and
 * captions. Request values are checked and padded to their exact width, or refused with
 * EConversao, so the parts can simply be joined. For a reply, the length tells its kind and how
 * far its columns have moved, and this is settled before a field is cut out. DescreveRetornoPDV
 * sits on top of the two decoders and adds captions and display formats. No state is kept between
 * calls.
 */
#include "exchange/TerminalPDV.h"

#include "exchange/SenhaCliente.h"
#include "util/Cp1252.h"
#include "util/Erro.h"
#include "util/FormatoBR.h"
#include "util/Leitura.h"
#include "util/xProcs.h"

namespace {

constexpr int LarguraConsulta = 152;
constexpr int LarguraSenha = 50;
constexpr int LarguraRetornoSenha = 17;
constexpr int LarguraRetornoRegular = 496;
constexpr int LarguraRetornoCodFon = 707;

// Accepts the ASCII digits alone, where QChar::isDigit would also let through digits of other
// scripts. An empty text passes, so a caller that needs a digit must test for that itself.
bool soDigitos(const QString& texto) {
    for (const QChar c : texto) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

[[noreturn]] void recusa(const QString& campo, const QString& motivo) {
    throw EConversao(QStringLiteral("%1: %2").arg(campo, motivo));
}

// A whole number written with zeros on the left in exactly `largura` columns.
QString numeroFixo(const QString& campo, std::int64_t valor, int largura) {
    const QString texto = QString::number(valor);
    // A negative value is refused before padding, because the zeros would go in front of its sign:
    // -5 in four columns would read 00-5. With largura 4, 9999 passes and 10000 is refused.
    if (valor < 0 || texto.size() > largura) {
        recusa(campo, QStringLiteral("deve ser um número de 0 a %1 algarismos").arg(largura));
    }
    return strPadZeroL(texto, largura);
}

// A text left-aligned and blank-filled in exactly `largura` columns. It must be expressible in
// the request file's code page, one byte per character.
QString textoFixo(const QString& campo, const QString& valor, int largura) {
    if (valor.size() > largura) {
        recusa(campo, QStringLiteral("tem mais de %1 caracteres").arg(largura));
    }
    for (const QChar c : valor) {
        if (c.unicode() < 0x20) {
            recusa(campo, QStringLiteral("não pode ter caracteres de controle"));
        }
    }
    // Converting there and back must give the same text: a character the code page lacks does not
    // survive the trip and is refused before it can reach the line altered.
    if (deCp1252(paraCp1252(valor)) != valor) {
        recusa(campo, QStringLiteral("tem caracteres fora do Windows-1252"));
    }
    return strPadR(valor, largura);
}

QString identificadorFixo(const QString& campo, const QString& identificador, int largura) {
    // The empty text needs its own test: soDigitos accepts it, and padding would turn it into a
    // row of zeros that looks like an identifier.
    if (identificador.isEmpty() || identificador.size() > largura || !soDigitos(identificador)) {
        recusa(campo, QStringLiteral("deve ter de 1 a %1 algarismos").arg(largura));
    }
    return strPadZeroL(identificador, largura);
}

// Where the columns after the status code begin: a status code longer than three characters is
// not cut by the service, so it pushes them to the right by its extra length.
struct Formato {
    bool codFon = false;
    // Added to each column from 40 on: 0 for a three-character status code, 2 for one of five.
    int desvio = 0;
};

Formato formatoConsulta(const QString& linha) {
    const auto n = static_cast<int>(linha.size());
    if (!linha.startsWith(u'Z') || strCopy(linha, 8, 2) != u"01") {
        throw EConversao(
            QStringLiteral("A resposta não começa por \"Z\" e pela sequência seguida de \"01\"."));
    }
    // Regular layout: 496 characters plus the extra length d; CodFon: the run of zeros is as long
    // as the prefix less 351, so the line grows by 3d.
    if (n >= LarguraRetornoCodFon && (n - LarguraRetornoCodFon) % 3 == 0) {
        // A line of 713 characters gives (713 - 707) / 3 = 2. One of 708 leaves a remainder and,
        // being too long for the regular layout, ends in the exception below.
        return {true, (n - LarguraRetornoCodFon) / 3};
    }
    if (n >= LarguraRetornoRegular && n < LarguraRetornoCodFon) {
        // A line of 498 characters has d = 2. The upper limit keeps the two layouts apart, so d is
        // at most 210 here.
        return {false, n - LarguraRetornoRegular};
    }
    throw EConversao(QStringLiteral("Resposta de %1 caracteres: formato desconhecido.").arg(n));
}

// The balance field holds the cents in the general number format, left-filled with zeros (which
// go in front of a minus sign: -50,00 is 0000000-5000).
Currency saldoEmReais(const QString& campo) {
    // With the zeros gone, 000000012345 leaves 12345, read with two decimals as 123,45. A field of
    // zeros alone leaves nothing to read and counts as a balance of zero.
    const QString semZeros = strTrimChL(campo, u'0');
    if (semZeros.isEmpty()) {
        return {};
    }
    const std::optional<Currency> valor = leNumero(semZeros, 2);
    if (!valor) {
        throw EConversao(QStringLiteral("Saldo ilegível na resposta: \"%1\".").arg(campo));
    }
    return *valor;
}

QString textoSaldo(Currency saldo) {
    // Whole cents in the money format; a fraction of a cent is shown in full.
    if (saldo.raw() % 100 == 0) {
        return QStringLiteral("R$ ") + formatoMoedaBR(saldo.toDouble());
    }
    return QStringLiteral("R$ ") + formatoGeral(saldo);
}

QString direitaSemBrancos(const QString& texto) {
    return strTrimChR(texto, u' ');
}

} // namespace

QString MontaLinhaConsulta(const PedidoConsultaPDV& p) {
    if (p.codigo != u"01" && p.codigo != u"02" && p.codigo != u"03") {
        recusa(QStringLiteral("registro"), QStringLiteral("deve ser 01, 02 ou 03"));
    }
    const QString linha = QStringLiteral("Z") + numeroFixo(QStringLiteral("sequência"), p.seq, 6) +
                          QStringLiteral("01") + p.codigo + QStringLiteral(" ") +
                          identificadorFixo(QStringLiteral("identificador"), p.identificador, 19) +
                          numeroFixo(QStringLiteral("loja"), p.loja, 4) +
                          numeroFixo(QStringLiteral("PDV"), p.pdv, 3) + strMake(u' ', 6) +
                          textoFixo(QStringLiteral("finalizadora"), p.finalizadora, 3) + strMake(u' ', 12) +
                          numeroFixo(QStringLiteral("valor da venda"), p.vendaCentavos, 12) +
                          strMake(u' ', 56) + textoFixo(QStringLiteral("operador"), p.operador, 9) +
                          textoFixo(QStringLiteral("fiscal"), p.fiscal, 16);
    // The widths add up to it: 1+6+2+2+1+19+4+3+6+3+12+12+56+9+16 = 152. Q_ASSERT tests nothing in
    // a release build, so a changed width must be carried into LarguraConsulta by hand.
    Q_ASSERT(linha.size() == LarguraConsulta);
    return linha;
}

QString MontaLinhaSenha(const PedidoSenhaPDV& p, const QString& Letras) {
    if (p.loja > 999) {
        recusa(QStringLiteral("loja"),
               QStringLiteral("a verificação de senha leva no máximo 3 algarismos (a coluna 32 "
                              "também é lida como parte do identificador)"));
    }
    // Letras must be the alphabet the receiver decodes with. The result has one character for the
    // number of digits and one for each digit, so eleven digits just fill columns 39-50.
    const QString senha = EncriptaSenhaCliente(p.senha, Letras);
    const QString linha = QStringLiteral("Z") + numeroFixo(QStringLiteral("sequência"), p.seq, 6) +
                          QStringLiteral("0105") + QStringLiteral("  ") +
                          identificadorFixo(QStringLiteral("identificador"), p.identificador, 18) +
                          QStringLiteral(" ") + numeroFixo(QStringLiteral("loja"), p.loja, 3) +
                          strMake(u' ', 3) + strPadR(senha, 12);
    Q_ASSERT(linha.size() == LarguraSenha);
    return linha;
}

bool EhRetornoSenha(const QString& linha) {
    return linha.size() == LarguraRetornoSenha;
}

RetornoSenhaPDV DecodificaRetornoSenha(const QString& linha) {
    if (!EhRetornoSenha(linha) || !linha.startsWith(u'Z') || strCopy(linha, 8, 2) != u"01") {
        throw EConversao(QStringLiteral("Resposta de %1 caracteres: não é a de uma verificação de senha.")
                             .arg(linha.size()));
    }
    RetornoSenhaPDV r;
    r.seq = strCopy(linha, 2, 6);
    r.CodRetorno = inteiroOuZero32(strCopy(linha, 10, 4));
    // Compared as text, so four characters that are not a number never count as a correct
    // password, whatever CodRetorno makes of them.
    r.correta = strCopy(linha, 10, 4) == u"0000";
    return r;
}

RetornoConsultaPDV DecodificaRetornoConsulta(const QString& linha) {
    const Formato f = formatoConsulta(linha);
    const int d = f.desvio;
    // Takes the column as it stands with a three-character status code and moves it by d. With d =
    // 2 the status fills 37-41 and the message starts at 42; fields up to column 36 lie before the
    // shift and are cut directly.
    const auto campo = [&](int coluna, int largura) { return strCopy(linha, coluna + d, largura); };

    RetornoConsultaPDV r;
    r.layoutCodFon = f.codFon;
    r.seq = strCopy(linha, 2, 6);
    r.CodRetorno = inteiroOuZero32(strCopy(linha, 10, 4));
    r.codigoCliente = strTrim(strCopy(linha, 18, 19));
    r.status = strCopy(linha, 37, 3 + d);
    r.mensagem = direitaSemBrancos(campo(40, 30));
    r.saldo = saldoEmReais(campo(70, 12));
    r.NumCGC = campo(98, 15);
    r.NumFone = campo(129, 16);
    r.NomeCli = direitaSemBrancos(campo(145, 48));
    r.DesEndereco = direitaSemBrancos(campo(193, 40));
    r.DesNumero = direitaSemBrancos(campo(233, 8));
    r.DesBairro = direitaSemBrancos(campo(261, 20));
    r.Cidade = direitaSemBrancos(campo(281, 20));
    r.SiglaUF = direitaSemBrancos(campo(301, 2));
    r.Cep = direitaSemBrancos(campo(303, 8));
    const QString nascimento = campo(311, 8);
    // Eight zeros mean no date. Other text that is not a date in ddMMyyyy also leaves an invalid
    // QDate, so readers test isValid.
    if (nascimento != u"00000000") {
        r.nascimento = QDate::fromString(nascimento, QStringLiteral("ddMMyyyy"));
    }
    if (!f.codFon) {
        r.blocoStatus = campo(352, 5);
        r.EmpresaTrab = direitaSemBrancos(campo(454, 38));
    }
    // Counted from the right end, so neither d nor the layout matters.
    r.fidelidade = strRight(linha, 5) == u"01111";
    return r;
}

QList<CampoRetornoPDV> DescreveRetornoPDV(const QString& linha) {
    // The length alone decides, as a consultation reply has at least 496 characters. A
    // 17-character line with a wrong start therefore raises from the password decoder and is not
    // tried as a consultation.
    if (EhRetornoSenha(linha)) {
        const RetornoSenhaPDV r = DecodificaRetornoSenha(linha);
        return {
            {QStringLiteral("Sequência"), r.seq},
            {QStringLiteral("Código de retorno"), strPadZeroL(QString::number(r.CodRetorno), 4)},
            {QStringLiteral("Resultado"),
             r.correta ? QStringLiteral("SENHA CORRETA") : QStringLiteral("SENHA INVÁLIDA")},
        };
    }
    const RetornoConsultaPDV r = DecodificaRetornoConsulta(linha);
    QList<CampoRetornoPDV> campos = {
        {QStringLiteral("Sequência"), r.seq},
        {QStringLiteral("Código de retorno"), strPadZeroL(QString::number(r.CodRetorno), 4)},
        {QStringLiteral("Código do cliente"), r.codigoCliente},
        {QStringLiteral("Status"), r.status},
        {QStringLiteral("Mensagem"), r.mensagem},
        {QStringLiteral("Saldo disponível"), textoSaldo(r.saldo)},
        {QStringLiteral("CPF/CNPJ"), r.NumCGC},
        {QStringLiteral("Telefone"), r.NumFone},
        {QStringLiteral("Nome"), r.NomeCli},
        {QStringLiteral("Endereço"), r.DesEndereco},
        {QStringLiteral("Número"), r.DesNumero},
        {QStringLiteral("Bairro"), r.DesBairro},
        {QStringLiteral("Cidade"), r.Cidade},
        {QStringLiteral("UF"), r.SiglaUF},
        {QStringLiteral("CEP"), r.Cep},
        {QStringLiteral("Nascimento"), r.nascimento.isValid() ? dataCurtaBR(r.nascimento) : QString()},
    };
    if (r.layoutCodFon) {
        campos.append({QStringLiteral("Layout"), QStringLiteral("CODFON (707 colunas)")});
    } else {
        campos.append({QStringLiteral("Bloco de status"), r.blocoStatus});
        campos.append({QStringLiteral("Empresa"), r.EmpresaTrab});
    }
    campos.append(
        {QStringLiteral("Fidelidade"), r.fidelidade ? QStringLiteral("sim") : QStringLiteral("não")});
    return campos;
}
