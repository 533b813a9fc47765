/*
 * Sets up the back-office connection and the queries that share it, and runs the transaction that
 * surrounds each request file. The constructor gives the queries their texts; Conectar then either
 * reads the installation settings and opens the connection, or keeps or reopens the existing one.
 * For each file, IniciaArquivo comes first, followed by ConfirmaArquivo or DesfazArquivo. Opening
 * and starting report failures as false plus a text, whereas confirming lets them through to the
 * caller.
 */
#include "data/DM.h"

#include "data/CatalogoConsultas.h"
#include "data/LeituraSCONF.h"
#include "util/Falha.h"

#include <optional>
#include <utility>

namespace {

// Runs `acao` under the Boolean-plus-text contract: true when it ends well, else false with the
// failure's text in `erro`.
template <typename F>
bool executaInformandoErro(QString& erro, F&& acao) {
    // ExecutaProtegido gives back a Falha only when the action failed, so on success `erro` keeps
    // whatever it held before.
    if (const std::optional<Falha> falha = ExecutaProtegido(std::forward<F>(acao))) {
        erro = falha->textoOu(QStringLiteral("Falha desconhecida."));
        return false;
    }
    return true;
}

} // namespace

TDM::TDM(AmbienteSistema ambiente)
    : QryLoja(FCnxGestao), QryConsCli(FCnxGestao), QryEntidade(FCnxGestao),
      QryAtualizaLimiteCestaWeb(FCnxGestao), QryConsStatus(FCnxGestao), QryDescConvenio(FCnxGestao),
      QryConsLNegra(FCnxGestao), qrVerificaCliInativo(FCnxGestao), QryVerificaSenha(FCnxGestao),
      QryQuelvanoGST(FCnxGestao), QryLogAplicacao(FCnxGestao), QryInsereLog(FCnxGestao),
      MTabErro({{QStringLiteral("DES_ERRO"), 160, QStringLiteral("Descrição Erro")}}),
      CdsSCONF(colunasSCONF()), ambiente_(std::move(ambiente)) {
    // Until the set-up replaces them, the connection names the Oracle driver and nothing else.
    FCnxGestao.setDriverName(QStringLiteral("Ora"));
    FCnxGestao.setParametro(QStringLiteral("DriverID"), QStringLiteral("Ora"));

    QryLoja.setTexto(TextoQryLoja);
    QryLoja.setCamposDeclarados(CamposQryLoja);
    QryConsCli.setTexto(TextoQryConsCli);
    // The text has &MACROLOJA between its last condition and ORDER BY; the empty value adds no
    // further condition.
    QryConsCli.setMacro(QStringLiteral("MACROLOJA"), QString());
    QryEntidade.setTexto(TextoQryEntidade);
    QryEntidade.setCamposDeclarados(CamposQryEntidade);
    QryAtualizaLimiteCestaWeb.setTexto(TextoAtualizaLimiteCestaWeb(Parametros.BD_RTG));
    QryConsStatus.setTexto(TextoQryConsStatus);
    QryDescConvenio.setTexto(TextoQryDescConvenio);
    QryConsLNegra.setTexto(TextoQryConsLNegra);
    qrVerificaCliInativo.setTexto(TextoqrVerificaCliInativo);
    QryVerificaSenha.setTexto(TextoQryVerificaSenha);
    QryVerificaSenha.setCamposDeclarados(CamposQryVerificaSenha);
    QryQuelvanoGST.setTexto(TextoQryQuelvanoGST);
    QryQuelvanoGST.setCamposDeclarados(CamposQryQuelvanoGST);
    QryQuelvanoGST.setTabelaAtualizacao(QStringLiteral("TAB_QUELVANO"));
    // The views fetch these on demand, long after the request file that opened them.
    QryQuelvanoGST.setTransacaoPropria(true);
    QryLogAplicacao.setTransacaoPropria(true);
    QryLogAplicacao.setCamposDeclarados(CamposQryLogAplicacao);
    // The type is not known yet, so the Firebird text is only a starting value;
    // ConfiguraEAbreConexao sets the right one before opening.
    AjustaTextosPorTipoBanco(false);
    QryInsereLog.setTexto(TextoQryInsereLog);
}

TDM::~TDM() = default;

void TDM::AjustaQryAtualizaLimiteCestaWeb() {
    QryAtualizaLimiteCestaWeb.fecha();
    // The text depends on BD_RTG at the time of the call, so this has to run again after that
    // value changes.
    QryAtualizaLimiteCestaWeb.setTexto(TextoAtualizaLimiteCestaWeb(Parametros.BD_RTG));
}

void TDM::AjustaTextosPorTipoBanco(bool oracle) {
    QryLogAplicacao.fecha();
    QryLogAplicacao.setTexto(TextoLogAplicacao(oracle));
}

bool TDM::LeParametrosSCONF(QString& erro) {
    return executaInformandoErro(erro, [&] { leSCONF(CdsSCONF, ambiente_, Parametros, dadosConexao_); });
}

bool TDM::Conectar(QString& erro, bool pAlimentaParametros, bool* sessaoMantida) {
    if (sessaoMantida != nullptr) {
        *sessaoMantida = false;
    }
    return pAlimentaParametros ? LeInstalacaoEAbre(erro) : MantemOuReabre(erro, sessaoMantida);
}

bool TDM::LeInstalacaoEAbre(QString& erro) {
    if (!LeParametrosSCONF(erro)) {
        return false;
    }
    return executaInformandoErro(erro, [&] { ConfiguraEAbreConexao(); });
}

void TDM::ConfiguraEAbreConexao() {
    const bool oracle = dadosConexao_.Tipo == 3;
    // The set-up runs once, before any connection is open; closing first keeps a repeated set-up
    // from changing the settings under an open session.
    FCnxGestao.fecha();
    FCnxGestao.setDriverName(oracle ? QStringLiteral("Ora") : QStringLiteral("fB"));
    FCnxGestao.setVendorLib(dadosConexao_.VendorLib);
    // Clears the constructor's DriverID and any values from an earlier set-up, so it must come
    // before the parameters below.
    FCnxGestao.limpaParametros();
    FCnxGestao.setParametro(QStringLiteral("Database"), dadosConexao_.LocalGestao);
    FCnxGestao.setParametro(QStringLiteral("User_Name"), dadosConexao_.Usuario);
    FCnxGestao.setParametro(QStringLiteral("Password"), dadosConexao_.Senha);
    FCnxGestao.setParametro(QStringLiteral("DriverID"), dadosConexao_.DriverName);
    AjustaTextosPorTipoBanco(oracle);
    FCnxGestao.abre();
    // Reached only if abre() raised nothing; after a failed opening the previous path stays.
    PathBdGestao = FCnxGestao.parametro(QStringLiteral("Database"));
}

bool TDM::MantemOuReabre(QString& erro, bool* sessaoMantida) {
    if (sessaoMantida != nullptr) {
        *sessaoMantida = false;
    }
    return executaInformandoErro(erro, [&] {
        const bool mantida = FCnxGestao.mantemOuReabre();
        // Written only on success: a failure leaves the false set at the top.
        if (sessaoMantida != nullptr) {
            *sessaoMantida = mantida;
        }
    });
}

bool TDM::IniciaArquivo(QString& erro, bool* sessaoMantida) {
    if (sessaoMantida != nullptr) {
        *sessaoMantida = false;
    }
    return executaInformandoErro(erro, [&] {
        // Must precede the new transaction, so that leftover changes are not confirmed together
        // with this file's.
        FCnxGestao.desfazTransacao(); // one left by a file that ended without a word
        const bool mantida = FCnxGestao.iniciaTransacaoMantendoSessao();
        if (sessaoMantida != nullptr) {
            *sessaoMantida = mantida;
        }
    });
}

void TDM::ConfirmaArquivo() {
    // Not wrapped like the calls above: a failure here goes to the caller as an exception.
    FCnxGestao.confirmaTransacao();
}

void TDM::DesfazArquivo() noexcept {
    // Under noexcept, an exception escaping from this call would end the program.
    FCnxGestao.desfazTransacao();
}
