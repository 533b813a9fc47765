#include "data/RegistroCheques.h"

#include "data/ParametrosComportamento.h"
#include "data/ParametrosSCONF.h"
#include "data/UUtilidades.h"
#include "platform/db/AccessMdb.h"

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
    : QObject(parent), parametros_(parametros), sconf_(sconf), variavel_(std::move(variavel)) {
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
        // An open registry stays open; it is simply no longer consulted.
        return;
    }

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
        emit conexaoAlterada(false);
        try {
            // Runs this handler again, which ends at once on choice 0.
            parametros_.setIntegracaoCheques(0);
        } catch (...) {
            // The connection's own failure is the one to report.
        }
        throw;
    }
    emit conexaoAlterada(true);
}

std::int64_t TRegistroCheques::QryCCF(const QString& CGC_CPF_CCF_11, const QString& CGC_CPF_CCF_14) {
    // COUNT(*) ... WHERE (CGC_CPF_CCF = :CGC_CPF_CCF_11 OR CGC_CPF_CCF = :CGC_CPF_CCF_14), counted
    // row by row: the Access reader's SQL cannot count with a condition.
    return FCnxCheqSat.contaLinhas(TabelaCCF, ColunaCCF, {CGC_CPF_CCF_11, CGC_CPF_CCF_14});
}
