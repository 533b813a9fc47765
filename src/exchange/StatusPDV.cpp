#include "exchange/StatusPDV.h"

#include "platform/db/Consulta.h"

namespace {

// Closes the statement when the lookup leaves, a failure included.
class FechaAoSair {
public:
    explicit FechaAoSair(db::Consulta& consulta) : consulta_(consulta) {}
    ~FechaAoSair() { consulta_.fecha(); }
    FechaAoSair(const FechaAoSair&) = delete;
    FechaAoSair& operator=(const FechaAoSair&) = delete;

private:
    db::Consulta& consulta_;
};

} // namespace

void AtribuiValorStatusPDV(db::Consulta& QryConsStatus, const QString& CodStatusPDV, QString& DesStatusPDV,
                           QString& StatusPDV, std::int16_t& TipoStatus) {
    DesStatusPDV.clear();
    StatusPDV.clear();
    TipoStatus = 0;
    if (CodStatusPDV.isEmpty() || CodStatusPDV == QString(QChar(u'\0'))) {
        return;
    }

    FechaAoSair fecha(QryConsStatus);
    QryConsStatus.fecha();
    QryConsStatus.setParametro(QStringLiteral("CODST"), CodStatusPDV);
    QryConsStatus.abre();
    if (!QryConsStatus.vazia()) {
        DesStatusPDV = QryConsStatus.campoTexto(QStringLiteral("DES_STATUS_PDV"));
        StatusPDV = QryConsStatus.campoTexto(QStringLiteral("STATUS_PDV"));
        TipoStatus = static_cast<std::int16_t>(QryConsStatus.campoInteiro(QStringLiteral("TIPO_CONDICAO")));
    }
}
