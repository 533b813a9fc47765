/*
 * Writes application log entries and looks them up by day and by the two texts pMANDA and pRECEBE,
 * using queries owned by the data module.
 */
#include "monitor/LogAplicacao.h"

#include "data/DM.h"
#include "util/DateTime.h"

void TLogAplicacao::InsereLog(int pCOD_LOJA, const QString& pDES_LOG, const QString& pMANDA,
                              const QString& pRECEBE) {
    db::Consulta& qry = dm_.QryInsereLog;
    qry.fecha();
    // Stamped here with date and time, so callers cannot supply their own moment.
    qry.setParametro(QStringLiteral("pDTA_LOG"), DateTime::now());
    qry.setParametro(QStringLiteral("pCOD_LOJA"), std::int64_t{pCOD_LOJA});
    qry.setParametro(QStringLiteral("pDES_LOG"), pDES_LOG);
    qry.setParametro(QStringLiteral("pMANDA"), pMANDA);
    qry.setParametro(QStringLiteral("pRECEBE"), pRECEBE);
    qry.executa();
}

void BuscarLog(TDM& aDM, DateTime pDTA, const QString& pMANDA, const QString& pRECEBE) {
    db::Consulta& qry = aDM.QryLogAplicacao;
    qry.fecha();
    qry.setParametro(QStringLiteral("pDTA"), pDTA.dateOnly());
    qry.setParametro(QStringLiteral("pMANDA"), pMANDA);
    qry.setParametro(QStringLiteral("pRECEBE"), pRECEBE);
    // Nothing is returned: the result stays open in QryLogAplicacao until the next search closes
    // it.
    qry.abre();
}
