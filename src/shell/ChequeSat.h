#pragma once

#include "exchange/IRegistroCheques.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

class TRegistroCheques;

// The bad-cheque registry as the customer assessment consults it (step F): QryCCF on the
// registry link. The assessment skips the check while it holds no registry, so this object is
// handed to it exactly while the registry is connected: `liga` receives this object after every
// successful connection and null after every failed one (and at once, for the present state).
// With the CheqSAT choice on and no registry (no path in the installation file, a failed
// connection, or a registry out for now), consultations are answered without the check and
// registered with CHEQSAT "OUT". A registry that is out for a cause that can pass stays handed to
// the assessment, which asks `disponivel` before each check: that is when it is tried again.
class TChequeSat : public QObject, public IRegistroCheques {
    Q_OBJECT
public:
    using Liga = std::function<void(IRegistroCheques*)>;

    // `registro` must outlive this object. The usual `liga` is TAvaliacaoCliente::setRegistroCheques.
    TChequeSat(TRegistroCheques& registro, Liga liga, QObject* parent = nullptr);

    // Registry rows for the identifier written with 11 or with 14 digits. A registry that cannot be
    // read raises EBancoDados, which ends the consultation like any database failure.
    std::int64_t NumRegistrosCCF(const QString& CGC_CPF_CCF_11, const QString& CGC_CPF_CCF_14) override;
    bool disponivel() override;

private:
    TRegistroCheques& registro_;
    Liga liga_;
};
