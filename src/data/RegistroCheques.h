#pragma once

#include "platform/db/ConexaoAccessIsolada.h"
#include "util/Erro.h"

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

    // Least time between two attempts to bring back a registry that is out.
    static constexpr int IntervaloNovaTentativaMs = 60 * 1000;
    // Milliseconds of a clock that never goes back; the system's steady clock unless a test sets it.
    using Relogio = std::function<std::int64_t()>;
    void defineRelogio(Relogio relogio);

    // The reaction to a change of the choice (the radio group's RdGrConsChequeClick). Choice 1
    // without a registry path: the warning "Caminho PATH_CHEQSAT deve ser informado no SCONF
    // (campo 15)" through `aviso` and nothing else. Choice 1 with a path: (re)connects FCnxCheqSat
    // to BD_Cheq with the registry password and checks that table CCF can be read. When that fails
    // for a cause that lies in the file (not an Access file, a wrong password, no table CCF) the
    // choice goes back to 0 and the failure is raised to whoever changed it. When the cause can
    // pass (the file cannot be reached, the reader cannot start or does not answer) the choice
    // stays 1 and nothing is raised: the registry is out (`foraDoAr`), `situacaoAlterada` says why, and
    // `disponivel` tries again. Any other choice leaves the connection as it is.
    void aplicaIntegracaoCheques();

    // Whether the registry can be consulted.
    bool conectado() const { return FCnxCheqSat.aberta(); }
    // The choice is 1 and the registry is out for a cause that can pass.
    bool foraDoAr() const { return foraDoAr_; }
    // Asked before a consultation: whether the registry can be consulted now. While it is out, it
    // is tried again, at most once per IntervaloNovaTentativaMs; `situacaoAlterada` tells the outcome.
    bool disponivel();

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
    // A line for the error list (and the journal): the registry went out, is still out after
    // another attempt, came back, or was switched off for good.
    void situacaoAlterada(const QString& mensagem);

private:
    // Connects to BD_Cheq and checks table CCF; closed again when that fails.
    void conecta();
    // A failed connection: the registry is out, or switched off when the cause lies in the file.
    // Raises that failure when it lies in the file and `propaga` is set.
    void falhouConexao(const EBancoDados& e, bool propaga);

    ParametrosComportamento& parametros_;
    const ParametrosSCONF& sconf_;
    std::function<QString(const QString&)> variavel_;
    Relogio relogio_;
    bool foraDoAr_ = false;
    std::int64_t ultimaTentativa_ = 0;
};
