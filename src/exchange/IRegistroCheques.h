#pragma once

#include <QString>
#include <cstdint>

// The bad-cheque registry as the assessment asks it: how many registry entries (table CCF,
// statement QryCCF) carry the identifier written with 11 or with 14 digits. The registry's own
// link provides it; the implementation closes its statement on every exit and lets a failure of
// the registry pass to the caller.
class IRegistroCheques {
public:
    virtual ~IRegistroCheques() = default;
    // Asked before the check of a consultation: false skips it (the registry is out for now), and
    // the consultation is answered and registered as with no registry.
    virtual bool disponivel() { return true; }
    virtual std::int64_t NumRegistrosCCF(const QString& CGC_CPF_CCF_11, const QString& CGC_CPF_CCF_14) = 0;
};
