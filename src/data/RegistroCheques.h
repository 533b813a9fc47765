#pragma once

#include "platform/db/ConexaoAccessIsolada.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

class ParametrosComportamento;
struct ParametrosSCONF;

// The database password of the registry files: environment variable QUELVANO_CHEQSAT_PASSWORD,
// or the installation default when it is unset or empty. Never logged or shown. `variavel` gives
// the value of an environment variable; the process's own environment when not given.
QString SenhaRegistroCheques();
QString SenhaRegistroCheques(const std::function<QString(const QString&)>& variavel);

// The link to the bad-cheque registry of the CheqSAT integration: an Access file (BD_Cheq of the
// installation, CAMPO_15) whose table CCF lists the tax identifiers of people with returned
// cheques. It reacts to the setting `integracaoCheques` (RdGrConsCheque: 0 "Nenhum", 1
// "CheqSAT"): each change to 1, whether from the operator or from loading the ini file, connects
// the registry afresh. The connection is only read, by QryCCF during the customer assessment.
// It shows nothing itself: the warning for the operator goes out through `aviso`.
class TRegistroCheques : public QObject {
    Q_OBJECT
public:
    static constexpr int ItemCheqSAT = 1;

    // `sconf` is read at each change (BD_Cheq); both must outlive this object.
    TRegistroCheques(ParametrosComportamento& parametros, const ParametrosSCONF& sconf,
                     std::function<QString(const QString&)> variavel = {}, QObject* parent = nullptr);

    // The reaction to a change of the choice (the radio group's RdGrConsChequeClick). Choice 1
    // without a registry path: the warning "Caminho PATH_CHEQSAT deve ser informado no SCONF
    // (campo 15)" through `aviso` and nothing else. Choice 1 with a path: (re)connects FCnxCheqSat
    // to BD_Cheq with the registry password and checks that table CCF can be read; on failure the
    // choice goes back to 0 and the failure is raised to whoever changed it. Any other choice
    // leaves the connection as it is.
    void aplicaIntegracaoCheques();

    // Whether the registry can be consulted.
    bool conectado() const { return FCnxCheqSat.aberta(); }

    // QryCCF: the number of CCF rows whose CGC_CPF_CCF equals the identifier written with 11 or
    // with 14 digits. Raises EBancoDados when the registry is not connected or cannot be read.
    std::int64_t QryCCF(const QString& CGC_CPF_CCF_11, const QString& CGC_CPF_CCF_14);

    // Read in the registry reader's process: a damaged file can crash the Access library.
    db::ConexaoAccessIsolada FCnxCheqSat;

signals:
    // After every attempt to (re)connect, whatever its outcome: whether the registry can now be
    // consulted.
    void conexaoAlterada(bool conectado);
    // A warning for the operator (a "Quelvano - Atenção" box in the window, a line on standard
    // error headless), emitted before the reaction goes on.
    void aviso(const QString& mensagem);

private:
    ParametrosComportamento& parametros_;
    const ParametrosSCONF& sconf_;
    std::function<QString(const QString&)> variavel_;
};
