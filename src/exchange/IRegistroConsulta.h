#pragma once

#include "util/Currency.h"

#include <QString>
#include <cstdint>

// The consultation register (TAB_QUELVANO): one row per answered request file.
class IRegistroConsulta {
public:
    virtual ~IRegistroConsulta() = default;
    // Appends the consultation as the record holds it. Database failures pass to the caller.
    virtual void RegistraDadosProcessados(const QString& CNPJCPFCli, const QString& MensagStatus,
                                          const QString& MensagAniv, const QString& NomeCli,
                                          const QString& StatusPDV, const QString& StatusPDVChSat,
                                          const QString& Finalizadora, const QString& OpCx,
                                          const QString& FiscCx, std::int32_t CLoja, std::int32_t NumPDV,
                                          Currency venda, Currency limite, Currency saldodisp) = 0;
};
