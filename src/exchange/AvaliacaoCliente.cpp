#include "exchange/AvaliacaoCliente.h"

#include "data/DM.h"
#include "data/ParametrosComportamento.h"
#include "exchange/CodigoCliente.h"
#include "exchange/IMonitor.h"
#include "exchange/LeituraPedido.h"
#include "exchange/StatusPDV.h"
#include "platform/db/FechaAoSair.h"
#include "util/Leitura.h"
#include "util/ValidaDocumento.h"
#include "util/xProcs.h"

#include <initializer_list>
#include <limits>
#include <vector>

namespace {

const QString NaoConveniado = QStringLiteral("CLIENTE NAO CONVENIADO");
const QString CpfInvalido = QStringLiteral("CPF INVALIDO");
const QString InativoNoMix = QStringLiteral("CLIENTE INATIVO NO MIX");
const QString NaoCadastrado = QStringLiteral("NAO CADASTRADO");
const QString SeparadorNumero = QStringLiteral(" N°.");

// Entity types of the tender (NUM_TIPO); any other value is a credit tender.
constexpr std::int64_t EntidadeConvenio = 3;
constexpr std::int64_t EntidadeConvenioFolha = 4;
constexpr std::int64_t EntidadeConvenioWeb = 9;

// A status of the assessment itself: blocking, and the type of a customer who is not registered.
constexpr std::int16_t TipoStatusBloqueio = 2;
constexpr std::int16_t TipoStatusNaoCadastrado = 33;

// One account of the customer row: limit, debit and credit.
struct Conta {
    Currency limite;
    Currency debito;
    Currency credito;
};

Conta contaDoCliente(db::Consulta& cli, bool convenio) {
    if (convenio) {
        return {cli.campoMoeda(QStringLiteral("VAL_LIMITE_CONV")),
                cli.campoMoeda(QStringLiteral("VAL_DEB_CONV")),
                cli.campoMoeda(QStringLiteral("VAL_CRED_CONV"))};
    }
    return {cli.campoMoeda(QStringLiteral("VAL_LIMITE_CREDITO")),
            cli.campoMoeda(QStringLiteral("VAL_DEBITO")), cli.campoMoeda(QStringLiteral("VAL_CREDITO"))};
}

// The available balance is the limit less the debit; the credit value does not enter it.
void aplicaConta(DadosConsultaCliente& d, const Conta& conta) {
    d.limite = conta.limite;
    d.saldodisp = conta.limite - conta.debito;
    d.debito = conta.debito;
    d.credito = conta.credito;
}

QString enderecoDoCliente(db::Consulta& cli) {
    return cli.campoTexto(QStringLiteral("DES_ENDERECO")) + SeparadorNumero +
           cli.campoTexto(QStringLiteral("NUM_ENDERECO"));
}

} // namespace

// The values derived from the request that the steps share.
struct TAvaliacaoCliente::Avaliacao {
    explicit Avaliacao(DadosConsultaCliente& dados)
        : d(dados), idnum(inteiroOuZero64(dados.CNPJCPFCli)), digitos(QString::number(idnum)),
          codigoCliente(CodigoClienteDoIdentificador(idnum)),
          registroConvenio(strCopy(dados.linha, 10, 2) == QLatin1String("03")) {}

    DadosConsultaCliente& d;
    const std::int64_t idnum;
    const QString digitos;         // idnum in decimal, without leading zeros
    const db::Valor codigoCliente; // INT_CGC_CPF_COD
    const bool registroConvenio;   // record "03": the agreement account

    // Whether a "%" lookup is worth it: a long identifier always; a short one only when, padded
    // with zeros, it forms a valid CNPJ or CPF (fourteen zeros do).
    bool plausivel() const {
        if (digitos.size() > 6) {
            return true;
        }
        const auto id32 = static_cast<std::int32_t>(static_cast<std::uint32_t>(idnum));
        return ValidaCGC(intZero(id32, 14)) || ValidaCPF(intZero(id32, 11));
    }
};

TAvaliacaoCliente::TAvaliacaoCliente(TDM& dm, const ParametrosComportamento& parametros, IMonitor& monitor)
    : dm_(dm), parametros_(parametros), monitor_(monitor) {}

void TAvaliacaoCliente::rastro(const QString& texto) {
    monitor_.PR_ModoDepuracao(texto);
}

void TAvaliacaoCliente::ProcessaConsultaClienteRecebidaPDV(DadosConsultaCliente& dados) {
    // The request fields.
    leLinhaConsulta(dados);
    rastro(QStringLiteral("CNPJCPFCli - ") + dados.CNPJCPFCli);
    rastro(QStringLiteral("CLoja - ") + QString::number(dados.CLoja));

    Avaliacao a(dados);

    {
        db::FechaAoSair fecha{&dm_.QryConsCli,      &dm_.QryEntidade,   &dm_.QryAtualizaLimiteCestaWeb,
                              &dm_.QryDescConvenio, &dm_.QryConsLNegra, &dm_.qrVerificaCliInativo,
                              &dm_.QryConsStatus};
        if (EncontraCliente(a)) {
            ClienteEncontrado(a);
            EntidadeDecideConta(a);
        } else {
            ClienteNaoEncontrado(a);
        }
        dm_.QryConsCli.fecha();
    }

    // The bad-cheque registry, when chosen, linked and not out for now.
    if (parametros_.integracaoCheques() == 1 && registroCheques_ != nullptr &&
        registroCheques_->disponivel()) {
        ConsultaRegistroCheques(dados);
    }

    // The line was assessed to its end: the exchange may delete the claimed file.
    dados.FlgConfirmStatus = true;
}

void TAvaliacaoCliente::ConsultaCliente(Avaliacao& a, const QString& padrao, bool porLoja) {
    db::Consulta& cli = dm_.QryConsCli;
    cli.fecha();
    cli.setParametro(QStringLiteral("STR_CGC_CPF_COD"), padrao);
    cli.setParametro(QStringLiteral("STR_CGC_CPF_COD_AUT"), padrao);
    cli.setParametro(QStringLiteral("INT_CGC_CPF_COD"), a.codigoCliente);
    cli.setMacro(QStringLiteral("MACROLOJA"),
                 porLoja ? QStringLiteral(" AND tab_loja_cliente.cod_loja = ") + QString::number(a.d.CLoja)
                         : QString());
    cli.abre();
}

namespace {

// The tender's entity in the store: DES_TECLA is characters 2-3 of the tender.
void abreEntidade(db::Consulta& ent, const DadosConsultaCliente& d) {
    ent.fecha();
    ent.setParametro(QStringLiteral("DES_TECLA"), strCopy(d.Finalizadora, 2, 2));
    ent.setParametro(QStringLiteral("COD_LOJA"), std::int64_t{d.CLoja});
    ent.abre();
}

} // namespace

// Up to four lookups. False when the first two find nobody.
bool TAvaliacaoCliente::EncontraCliente(Avaliacao& a) {
    db::Consulta& cli = dm_.QryConsCli;
    const bool porLoja = parametros_.PorLoja();
    const QString padraoFinal = QStringLiteral("%") + a.digitos;

    ConsultaCliente(a, a.d.CNPJCPFCli, porLoja);
    rastro(QStringLiteral("1 - COD_CLIENTE - ") +
           QString::number(cli.campoInteiro(QStringLiteral("COD_CLIENTE"))));
    rastro(QStringLiteral("1 - CodConv     - ") +
           QString::number(cli.campoInteiro(QStringLiteral("COD_CONVENIO"))));
    if (cli.vazia() && a.plausivel()) {
        rastro(QStringLiteral("2a Tentativa"));
        ConsultaCliente(a, padraoFinal, porLoja);
    }
    if (cli.vazia()) {
        return false;
    }

    rastro(QStringLiteral("3a Tentativa"));
    db::Consulta& ent = dm_.QryEntidade;
    abreEntidade(ent, a.d);
    if (ent.campoInteiro(QStringLiteral("NUM_TIPO")) == EntidadeConvenioWeb) {
        // The web-agreement balance is brought up to date, and the customer read again from any
        // store.
        rastro(QStringLiteral("4a Tentativa"));
        AtualizaLimiteCestaWeb(cli.campoInteiro(QStringLiteral("COD_CLIENTE")));
        ConsultaCliente(a, a.d.CNPJCPFCli, false);
        if (cli.vazia() && a.plausivel()) {
            rastro(QStringLiteral("5 tentativa"));
            ConsultaCliente(a, padraoFinal, false);
        }
        ent.fecha();
    }
    return true;
}

void TAvaliacaoCliente::AtualizaLimiteCestaWeb(std::int64_t codCliente) {
    db::Consulta& q = dm_.QryAtualizaLimiteCestaWeb;
    dm_.AjustaQryAtualizaLimiteCestaWeb();
    q.setParametro(QStringLiteral("PAR_COD_CLI"), codCliente);
    q.executa();
}

// The customer's row fills the record; the record code picks account and status.
void TAvaliacaoCliente::ClienteEncontrado(Avaliacao& a) {
    DadosConsultaCliente& d = a.d;
    db::Consulta& cli = dm_.QryConsCli;

    const std::int64_t codCli = cli.campoInteiro(QStringLiteral("COD_CLIENTE"));
    rastro(QStringLiteral("CodCli - ") + QString::number(codCli));
    d.CodCli = static_cast<std::int32_t>(codCli);
    const std::int64_t codConv = cli.campoInteiro(QStringLiteral("COD_CONVENIO"));
    rastro(QStringLiteral("CodConv - ") + QString::number(codConv));
    d.CodConv = static_cast<std::int32_t>(codConv);

    d.CNPJCPFCli = cli.campoTexto(QStringLiteral("NUM_CGC"));
    d.NomeCli = cli.campoTexto(QStringLiteral("DES_CLIENTE"));
    d.EmpresaTrab = cli.campoTexto(QStringLiteral("DES_EMPRESA_TRAB"));
    d.Cidade = cli.campoTexto(QStringLiteral("DES_CIDADE"));
    d.SiglaUF = cli.campoTexto(QStringLiteral("DES_SIGLA"));
    d.Cep = cli.campoTexto(QStringLiteral("NUM_CEP"));
    d.NumCGC = cli.campoTexto(QStringLiteral("NUM_CGC"));
    d.NumFone = cli.campoTexto(QStringLiteral("NUM_FONE"));
    d.DesEndereco = enderecoDoCliente(cli);
    d.DesNumero = cli.campoTexto(QStringLiteral("NUM_ENDERECO"));
    d.DesBairro = cli.campoTexto(QStringLiteral("DES_BAIRRO"));
    d.DtaNascimento = cli.campoDataHora(QStringLiteral("DTA_NASCIMENTO"));
    d.FlgClienteFidelidade = cli.campoTexto(QStringLiteral("FLG_FIDELIDADE")) == QLatin1String("S");

    aplicaConta(d, contaDoCliente(cli, a.registroConvenio));

    d.CodStatusPDV = cli.campoTexto(a.registroConvenio ? QStringLiteral("COD_STATUS_PDV_CONV")
                                                       : QStringLiteral("COD_STATUS_PDV"));
    AtribuiValorStatusPDV(dm_.QryConsStatus, d.CodStatusPDV, d.DesStatusPDV, d.StatusPDV, d.TipoStatus);

    d.TipoEntid = 0;
}

// A tender configured for the store overrides the account the record code chose.
void TAvaliacaoCliente::EntidadeDecideConta(Avaliacao& a) {
    DadosConsultaCliente& d = a.d;
    db::Consulta& cli = dm_.QryConsCli;
    db::Consulta& ent = dm_.QryEntidade;

    abreEntidade(ent, d);
    if (!ent.vazia()) {
        const std::int64_t tipo = ent.campoInteiro(QStringLiteral("NUM_TIPO"));
        if (tipo == EntidadeConvenio && d.CodConv == 0) {
            d.NomeCli = NaoConveniado;
            d.MensagStatus = NaoConveniado;
        }
        d.TipoEntid = static_cast<std::int16_t>(tipo);

        if (tipo == EntidadeConvenio || tipo == EntidadeConvenioFolha) {
            d.CodStatusPDV = cli.campoTexto(QStringLiteral("COD_STATUS_PDV_CONV"));
            AtribuiValorStatusPDV(dm_.QryConsStatus, d.CodStatusPDV, d.DesStatusPDV, d.StatusPDV,
                                  d.TipoStatus);
            aplicaConta(d, contaDoCliente(cli, true));
            DescricaoConvenio(a);
        } else if (tipo == EntidadeConvenioWeb) {
            const Currency web = cli.campoMoeda(QStringLiteral("VAL_LIMITE_WEB"));
            d.limite = web;
            d.saldodisp = web;
            d.debito = Currency();
            d.credito = Currency();
            DescricaoConvenio(a);
        } else {
            aplicaConta(d, contaDoCliente(cli, false));
        }
    }
    ent.fecha();
}

// With cbEnvDescConv, an agreement customer's address line names the agreement.
void TAvaliacaoCliente::DescricaoConvenio(Avaliacao& a) {
    DadosConsultaCliente& d = a.d;
    if (d.CodConv == 0 || !parametros_.EnvDescConv()) {
        return;
    }
    db::Consulta& conv = dm_.QryDescConvenio;
    conv.fecha();
    conv.setParametro(QStringLiteral("pCodConvenio"), std::int64_t{d.CodConv});
    conv.abre();
    const QString descricao = conv.campoTexto(QStringLiteral("DESC_CONVENIO"));
    if (!descricao.isEmpty()) {
        d.DesEndereco = QStringLiteral("CONVÊNIO: ") + QString::number(d.CodConv) + u'-' + descricao + u' ' +
                        enderecoDoCliente(dm_.QryConsCli);
    }
}

// Blacklist, invalid identifier, inactive in the store, not registered.
void TAvaliacaoCliente::ClienteNaoEncontrado(Avaliacao& a) {
    DadosConsultaCliente& d = a.d;
    db::Consulta& lista = dm_.QryConsLNegra;

    lista.fecha();
    lista.setParametro(QStringLiteral("NUMCPFCGC"), a.digitos);
    lista.abre();
    if (lista.vazia() && a.digitos.size() > 6) {
        lista.fecha();
        lista.setParametro(QStringLiteral("NUMCPFCGC"), QStringLiteral("%") + a.digitos);
        lista.abre();
    }

    if (!lista.vazia()) {
        d.CodRetorno = 0;
        d.CNPJCPFCli = lista.campoTexto(QStringLiteral("NUM_CPF_CGC"));
        d.NomeCli = lista.campoTexto(QStringLiteral("DES_LISTA_NEGRA"));
        d.DesStatusPDV = lista.campoTexto(QStringLiteral("DES_STATUS_PDV"));
        d.StatusPDV = lista.campoTexto(QStringLiteral("STATUS_PDV"));
        d.TipoStatus = static_cast<std::int16_t>(lista.campoInteiro(QStringLiteral("TIPO_CONDICAO")));
        d.saldodisp = Currency();
    } else {
        d.CodCli = 0;
        d.limite = Currency();
        d.NumCGC = a.digitos;
        // More than 14 digits is never called invalid; the CPF is tested first.
        const bool invalido = d.NumCGC.size() <= 14 && !ValidaCPF(strPadZeroL(d.NumCGC, 11)) &&
                              !ValidaCGC(strPadZeroL(d.NumCGC, 14));
        if (invalido) {
            d.NomeCli = CpfInvalido;
            d.MensagStatus = CpfInvalido;
            d.DesStatusPDV = QStringLiteral("99");
            d.StatusPDV = QStringLiteral("99");
            d.saldodisp = Currency();
            d.TipoStatus = TipoStatusBloqueio;
        } else {
            db::Consulta& inativo = dm_.qrVerificaCliInativo;
            inativo.fecha();
            inativo.setParametro(QStringLiteral("STR_CGC_CPF_COD"), d.CNPJCPFCli);
            inativo.setParametro(QStringLiteral("STR_CGC_CPF_COD_AUT"), d.CNPJCPFCli);
            inativo.setParametro(QStringLiteral("INT_CGC_CPF_COD"), a.codigoCliente);
            inativo.abre();
            const QString situacao = inativo.vazia() ? NaoCadastrado : InativoNoMix;
            d.NomeCli = situacao;
            d.MensagStatus = situacao;

            db::Consulta& status = dm_.QryConsStatus;
            status.fecha();
            status.setParametro(QStringLiteral("CODST"), std::int64_t{dm_.Parametros.CodStPdv});
            status.abre();
            if (!status.vazia()) {
                d.DesStatusPDV = status.campoTexto(QStringLiteral("DES_STATUS_PDV"));
                d.StatusPDV = status.campoTexto(QStringLiteral("STATUS_PDV"));
                d.saldodisp = dm_.Parametros.CrPadrao;
            }
            d.TipoStatus = TipoStatusNaoCadastrado;
            status.fecha();
        }
    }
    lista.fecha();
}

// The registry is asked for the identifier as the database steps left it, padded to 11 and to 14
// digits; a hit pads the record's identifier too and marks this consultation's seq.
void TAvaliacaoCliente::ConsultaRegistroCheques(DadosConsultaCliente& d) {
    const QString w = QString::number(inteiroOuZero64(d.CNPJCPFCli));
    const QString w11 = strPadZeroL(w, 11);
    const QString w14 = strPadZeroL(w, 14);
    if (registroCheques_->NumRegistrosCCF(w11, w14) > 0) {
        d.StatusPDVChSat = QStringLiteral("88");
        d.CNPJCPFCli = d.CNPJCPFCli.size() <= 11 ? w11 : w14;
        d.CNPJCPFCliChSat = d.CNPJCPFCli;
        d.seqChSat = d.seq;
    } else {
        d.StatusPDVChSat = QStringLiteral("0");
    }
}
