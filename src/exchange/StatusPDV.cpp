/*
 * Runs a caller-owned statement for one status code and hands the row back through three reference
 * parameters, which keep their emptied values when no row matches.
 */
#include "exchange/StatusPDV.h"

#include "platform/db/FechaAoSair.h"

void AtribuiValorStatusPDV(db::Consulta& QryConsStatus, const QString& CodStatusPDV, QString& DesStatusPDV,
                           QString& StatusPDV, std::int16_t& TipoStatus) {
    DesStatusPDV.clear();
    StatusPDV.clear();
    TipoStatus = 0;
    if (CodStatusPDV.isEmpty() || CodStatusPDV == QString(QChar(u'\0'))) {
        return;
    }

    // Declared before the statement is touched, so an exception while opening it or reading a
    // column still closes it.
    db::FechaAoSair fecha(QryConsStatus);
    QryConsStatus.fecha();
    QryConsStatus.setParametro(QStringLiteral("CODST"), CodStatusPDV);
    QryConsStatus.abre();
    if (!QryConsStatus.vazia()) {
        DesStatusPDV = QryConsStatus.campoTexto(QStringLiteral("DES_STATUS_PDV"));
        StatusPDV = QryConsStatus.campoTexto(QStringLiteral("STATUS_PDV"));
        TipoStatus = static_cast<std::int16_t>(QryConsStatus.campoInteiro(QStringLiteral("TIPO_CONDICAO")));
    }
}
