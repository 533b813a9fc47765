#include "data/RegistroCheques.h"

#include "data/ParametrosComportamento.h"
#include "data/ParametrosSCONF.h"
#include "data/UUtilidades.h"
#include "platform/db/AccessMdb.h"

#include <chrono>

namespace {

const QString TabelaCCF = QStringLiteral("CCF");
const QString ColunaCCF = QStringLiteral("CGC_CPF_CCF");

} // namespace

QString SenhaRegistroCheques() {
    return SenhaRegistroCheques([](const QString& nome) { return ObterVariavelDeSistema(nome); });
}

QString SenhaRegistroCheques(const std::function<QString(const QString&)>& variavel) {
    const QString valor = variavel ? variavel(QStringLiteral("QUELVANO_CHEQSAT_PASSWORD")) : QString();
    return valor.isEmpty() ? QStringLiteral("Ccf#2026!") : valor;
}

TRegistroCheques::TRegistroCheques(ParametrosComportamento& parametros, const ParametrosSCONF& sconf,
                                   std::function<QString(const QString&)> variavel, QObject* parent)
    : QObject(parent), parametros_(parametros), sconf_(sconf), variavel_(std::move(variavel)), relogio_([] {
          return std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now().time_since_epoch())
              .count();
      }) {
    // Direct: the reaction runs inside the setter, so its failure reaches the setter's caller.
    connect(
        &parametros_, &ParametrosComportamento::integracaoChequesAlterado, this,
        [this](int) { aplicaIntegracaoCheques(); }, Qt::DirectConnection);
}

void TRegistroCheques::aplicaIntegracaoCheques() {
    const bool cheqSat = parametros_.integracaoCheques() == ItemCheqSAT;
    if (cheqSat && sconf_.BD_Cheq.trimmed().isEmpty()) {
        // The choice stays on CheqSAT without a registry; the assessment then meets an
        // unconnected registry.
        emit aviso(QStringLiteral("Caminho PATH_CHEQSAT deve ser informado no SCONF (campo 15)"));
        return;
    }
    if (!cheqSat) {
        // An open registry stays open; it is simply no longer consulted. One that is out is no
        // longer tried.
        foraDoAr_ = false;
        return;
    }

    foraDoAr_ = false;
    try {
        conecta();
    } catch (const EBancoDados& e) {
        falhouConexao(e, true);
        return;
    } catch (...) {
        FCnxCheqSat.fecha();
        emit conexaoAlterada(false);
        try {
            parametros_.setIntegracaoCheques(0);
        } catch (...) {
        }
        throw;
    }
    emit conexaoAlterada(true);
}

void TRegistroCheques::defineRelogio(Relogio relogio) {
    relogio_ = std::move(relogio);
}

void TRegistroCheques::conecta() {
    FCnxCheqSat.fecha();
    FCnxCheqSat.setDriverName(QString::fromLatin1(db::ConexaoAccess::DriverMSacc));
    FCnxCheqSat.setParametro(QStringLiteral("Database"), sconf_.BD_Cheq);
    FCnxCheqSat.setParametro(QStringLiteral("Password"),
                             variavel_ ? SenhaRegistroCheques(variavel_) : SenhaRegistroCheques());
    try {
        FCnxCheqSat.abre();
        // A registry without its table, or one cut short, is refused now rather than at every
        // consultation.
        FCnxCheqSat.contaLinhas(TabelaCCF, ColunaCCF, {});
    } catch (...) {
        FCnxCheqSat.fecha();
        throw;
    }
}

void TRegistroCheques::falhouConexao(const EBancoDados& e, bool propaga) {
    ultimaTentativa_ = relogio_();
    if (db::ConexaoAccessIsolada::falhaPassageira(e)) {
        // A share not mounted yet at boot, a reader that could not start: the choice stays, so the
        // check comes back by itself, and is saved as it was. Meanwhile consultations are
        // answered without it and registered as such (CHEQSAT "OUT").
        foraDoAr_ = true;
        emit conexaoAlterada(false);
        emit situacaoAlterada(
            QStringLiteral("Registro de cheques fora do ar, consultas sem a verificação (OUT); "
                           "nova tentativa em até 1 minuto: ") +
            e.mensagem());
        return;
    }
    foraDoAr_ = false;
    emit conexaoAlterada(false);
    try {
        // Runs this handler again, which ends at once on choice 0.
        parametros_.setIntegracaoCheques(0);
    } catch (...) {
        // The connection's own failure is the one to report.
    }
    if (propaga) {
        throw e;
    }
    emit situacaoAlterada(QStringLiteral("Registro de cheques desligado (integração: Nenhum): ") +
                          e.mensagem());
}

bool TRegistroCheques::disponivel() {
    if (conectado()) {
        return true;
    }
    if (!foraDoAr_ || parametros_.integracaoCheques() != ItemCheqSAT) {
        return false;
    }
    if (relogio_() - ultimaTentativa_ < IntervaloNovaTentativaMs) {
        return false;
    }
    try {
        conecta();
    } catch (const EBancoDados& e) {
        falhouConexao(e, false);
        return conectado();
    } catch (...) {
        // Anything else is no verdict on the file: tried again later.
        ultimaTentativa_ = relogio_();
        return false;
    }
    foraDoAr_ = false;
    emit conexaoAlterada(true);
    emit situacaoAlterada(QStringLiteral("Registro de cheques de volta, consultas com a verificação: ") +
                          sconf_.BD_Cheq);
    return true;
}

std::int64_t TRegistroCheques::QryCCF(const QString& CGC_CPF_CCF_11, const QString& CGC_CPF_CCF_14) {
    // COUNT(*) ... WHERE (CGC_CPF_CCF = :CGC_CPF_CCF_11 OR CGC_CPF_CCF = :CGC_CPF_CCF_14), counted
    // row by row: the Access reader's SQL cannot count with a condition.
    return FCnxCheqSat.contaLinhas(TabelaCCF, ColunaCCF, {CGC_CPF_CCF_11, CGC_CPF_CCF_14});
}
