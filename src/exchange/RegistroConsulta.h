#pragma once

#include "exchange/IRegistroConsulta.h"
#include "util/DateTime.h"

#include <QObject>
#include <functional>

class THistoricoConsultas;
class ParametrosComportamento;

// The consultation register: each answered request file becomes one row of TAB_QUELVANO, added
// through QryQuelvanoGST, the row set that the history view shows, so the view lists it at once
// (it learns of the row through `consultaRegistrada`).
class TRegistroConsulta : public QObject, public IRegistroConsulta {
    Q_OBJECT
public:
    using Relogio = std::function<DateTime()>;

    // Both must outlive this object. The settings are read at every call (integracaoCheques).
    TRegistroConsulta(THistoricoConsultas& aHistorico, const ParametrosComportamento& aParametros,
                      QObject* parent = nullptr);

    // Source of DTA_CONSULTA and of "today"; the local clock unless a test fixes it.
    void defineRelogio(Relogio aRelogio);

    // Rows QryQuelvanoGST may hold in memory before a registration reloads it.
    static constexpr int LimiteHistoricoPadrao = 500;
    void defineLimiteHistorico(int linhas) { limiteHistorico_ = linhas; }

    // When QryQuelvanoGST is closed (a re-open of the connection closed it), or already holds the
    // limit of rows in memory, it is first reloaded with today's consultations of every store; a
    // view left open on another store or day stays as it is until then. The limit keeps a session
    // kept all day from holding every consultation of the day in memory; a reload fetches only the
    // rows shown. The row is posted and applied at once; when that fails the pending
    // change is cancelled, so nothing is left to be written later, and the failure passes on.
    void RegistraDadosProcessados(const QString& CNPJCPFCli, const QString& MensagStatus,
                                  const QString& MensagAniv, const QString& NomeCli, const QString& StatusPDV,
                                  const QString& StatusPDVChSat, const QString& Finalizadora,
                                  const QString& OpCx, const QString& FiscCx, std::int32_t CLoja,
                                  std::int32_t NumPDV, Currency venda, Currency limite,
                                  Currency saldodisp) override;

signals:
    // A row was written and added to QryQuelvanoGST (not after a failed registration).
    void consultaRegistrada();

private:
    THistoricoConsultas& historico_;
    const ParametrosComportamento& parametros_;
    Relogio relogio_;
    int limiteHistorico_ = LimiteHistoricoPadrao;
};
