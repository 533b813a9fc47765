#include "exchange/ComposicaoRetorno.h"

#include "util/Cp1252.h"
#include "util/FormatoBR.h"
#include "util/Leitura.h"
#include "util/xProcs.h"

namespace {

const QString NadaConsta = QStringLiteral("NADA CONSTA");

// A text as the reply file carries it, one character per byte of the terminals' code page. Widths
// are counted on it: a character outside the basic plane (the database's texts are Unicode) takes
// two places in a QString and one byte in the file, and would shift every later column.
QString comoNoArquivo(const QString& texto) {
    return deCp1252(paraCp1252(texto));
}

// A text field of width n: cut on the right and filled with spaces.
QString campoTexto(const QString& texto, int n) {
    return strPadR(strLeft(comoNoArquivo(texto), n), n);
}

bool estourouSaldo(const DadosConsultaCliente& d) {
    return d.saldodisp - d.venda < Currency();
}

bool aniversarioHoje(const DateTime& nascimento, const QDate& hoje) {
    return !nascimento.isZero() && dateMonth(nascimento) == hoje.month() && dateDay(nascimento) == hoje.day();
}

QString dataNascimentoDDMMAAAA(const DateTime& nascimento) {
    if (nascimento.isZero()) {
        return strMake(QLatin1Char('0'), 8);
    }
    const QDate data = nascimento.date();
    return QString::asprintf("%02d%02d%04d", data.day(), data.month(), data.year());
}

// Steps 1 to 10: status, message and greeting, each step seeing the results of the ones before.
void acertaStatus(DadosConsultaCliente& d, const OpcoesRetorno& o, const Rastro& rastro) {
    d.CodRetorno = 0;
    QString SinalCCF;

    if (d.seq == d.seqChSat && lidoComoInteiroNaoNulo(d.StatusPDVChSat)) {
        d.CodRetorno = 0;
        d.StatusPDV = d.StatusPDVChSat;
        d.MensagStatus = o.Mensagem_CheqSat;
        d.TipoStatus = 1;
        SinalCCF = QStringLiteral(" c/ CCF");
    }

    if (emBranco(d.MensagStatus)) {
        if (lidoComoInteiroNaoNulo(d.StatusPDV)) {
            const QString base = o.Mensagem_Padrao == QLatin1String("DEFAULT")
                                     ? d.DesStatusPDV
                                     : o.Mensagem_Padrao + QLatin1Char(' ') + d.StatusPDV;
            d.MensagStatus = base + SinalCCF;
        } else {
            d.MensagStatus = NadaConsta + SinalCCF;
        }
    }

    rastro(QStringLiteral("1 - StatusPDV:") + d.StatusPDV);

    if (o.sequenciaVerificacao == 1) {
        rastro(QStringLiteral("2 - StatusPDV:") + d.StatusPDV);
        if (!d.StatusPDV.isEmpty()) {
            rastro(QStringLiteral("3 - StatusPDV:") + d.StatusPDV + QStringLiteral(" - saldodisp:") +
                   formatoGeral(d.saldodisp));
            if (o.StatusBloqueado == 0) {
                d.saldodisp = Currency::fromUnits(10000);
            }
        }
    }

    if (estourouSaldo(d) && d.TipoStatus != 33 && d.StatusPDV != QLatin1String("99")) {
        d.StatusPDV = QStringLiteral("51");
        d.MensagStatus =
            QStringLiteral("SITUACAO 51") + SinalCCF + QStringLiteral(" STATUS: ") + QStringLiteral("51");
        d.TipoStatus = 1;
    }

    if (d.TipoStatus == 33) {
        d.StatusPDV = QStringLiteral("33");
        d.MensagStatus = QStringLiteral("NAO CADASTRADO");
        d.TipoStatus = 1;
    }

    if (d.CNPJCPFCli == QLatin1String("ABORTADO")) {
        d.StatusPDV = QStringLiteral("XX");
    }

    if (d.MensagStatus == NadaConsta) {
        d.MensagAniv =
            aniversarioHoje(d.DtaNascimento, o.hoje) ? QStringLiteral("FELIZ ANIVERSARIO!") : d.MensagStatus;
    }

    // The web-agreement tender decides last: it overrides "XX", and its "NADA CONSTA" comes too late
    // for the greeting.
    if (d.TipoEntid == 9) {
        if (estourouSaldo(d)) {
            d.StatusPDV = QStringLiteral("001");
            d.MensagStatus =
                QStringLiteral("SITUACAO 51") + QStringLiteral(" STATUS: ") + QStringLiteral("001");
            d.TipoStatus = 2;
        } else {
            d.StatusPDV = QStringLiteral("NC");
            d.MensagStatus = NadaConsta;
        }
    }
}

// Columns 1 to 351 (more when a status code is longer than three characters).
QString prefixoRetorno(const DadosConsultaCliente& d) {
    const bool temStatus = lidoComoInteiroNaoNulo(d.StatusPDV);
    const QChar zero = QLatin1Char('0');
    // saldodisp × 100 from the balance's count of ten-thousandths: the product would not fit a
    // currency value beyond 9 223 372 036 854,77, and the amount columns (15 digits, 2 decimals)
    // hold balances up to twice 9 999 999 999 999,99.
    const QString centavos = formatoGeral(d.saldodisp.raw(), 2);

    QString r;
    r += QLatin1Char('Z');
    r += strPadZeroL(d.seq, 6);
    r += QStringLiteral("01");
    r += intZero(d.CodRetorno, 4);
    r += strMake(zero, 4);
    r += campoTexto(QString::number(d.CodCli), 19);
    r += temStatus ? strPadZeroL(d.StatusPDV, 3) : strMake(zero, 3);
    r += campoTexto(temStatus ? d.MensagStatus : d.MensagAniv, 30);
    r += strRight(strPadZeroL(centavos, 12), 12);
    r += strMake(zero, 16);
    r += strLeft(strPadZeroL(comoNoArquivo(d.NumCGC), 15), 15);
    r += strMake(zero, 16);
    r += strLeft(strPadZeroL(DelChars(comoNoArquivo(d.NumFone), QLatin1Char(' ')), 16), 16);
    r += campoTexto(d.NomeCli, 48);
    r += campoTexto(d.DesEndereco, 40);
    r += campoTexto(d.DesNumero, 8);
    r += strMake(QLatin1Char(' '), 20);
    r += campoTexto(d.DesBairro, 20);
    r += campoTexto(d.Cidade, 20);
    r += campoTexto(d.SiglaUF, 2);
    r += campoTexto(d.Cep, 8);
    r += dataNascimentoDDMMAAAA(d.DtaNascimento);
    r += QStringLiteral("00");
    r += QStringLiteral("00");
    r += zero;
    r += strMake(zero, 9);
    r += strMake(zero, 9);
    r += strMake(zero, 6);
    r += strMake(zero, 4);
    return r;
}

// The status block of columns 352-356: "0000" and one digit.
QString blocoStatus(const DadosConsultaCliente& d, const OpcoesRetorno& o, const Rastro& rastro) {
    const QString digitoBloqueio = o.StatusBloqueado == 0 ? QStringLiteral("3") : QStringLiteral("4");
    const QString tipo = QString::number(d.TipoStatus);
    QString digito;
    if (d.MensagStatus == QLatin1String("CPF INVALIDO")) {
        digito = digitoBloqueio;
        rastro(QStringLiteral("0 - TRATASTATUS  352,05 - TipoStatus") + tipo);
    } else if (d.TipoStatus == 0) {
        digito = QStringLiteral("1");
    } else if (d.TipoStatus == 2) {
        digito = o.StatusBloqueado == 0 ? QStringLiteral("0") : QStringLiteral("4");
    } else {
        digito = digitoBloqueio;
    }
    rastro(QStringLiteral("2 - TRATASTATUS  352,05 - TipoStatus") + tipo);
    return QStringLiteral("0000") + digito;
}

} // namespace

void ComporRetornoConsulta(DadosConsultaCliente& d, const OpcoesRetorno& opcoes, const Rastro& rastro) {
    acertaStatus(d, opcoes, rastro);

    QString linha = prefixoRetorno(d);
    const QString fidelidade = d.FlgClienteFidelidade ? QStringLiteral("01111") : QStringLiteral("11111");
    if (opcoes.CodFon) {
        const QString zeros = strMake(QLatin1Char('0'), 2 * static_cast<int>(linha.size()) - 351);
        rastro(QStringLiteral("1 - TRATASTATUS  352,05 - ") + zeros);
        linha += zeros;
    } else {
        linha += blocoStatus(d, opcoes, rastro);
        linha += strMake(QLatin1Char(' '), 20);
        linha += QStringLiteral("00000");
        linha += strMake(QLatin1Char(' '), 72);
        linha += campoTexto(d.EmpresaTrab, 38);
    }
    linha += fidelidade;
    d.Mensagem = linha;
}
