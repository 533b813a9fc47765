#pragma once

#include "data/DM.h"
#include "data/ParametrosComportamento.h"
#include "exchange/DadosConsultaCliente.h"
#include "exchange/IMonitor.h"
#include "support/BaseGestaoTeste.h"
#include "support/ImpressaoQt.h"
#include "util/Currency.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// The error list and trace of the assessment tests: keeps every trace line, as with debug mode on.
class MonitorAvaliacao : public IMonitor {
public:
    void GravaMTabErro(const QString& DesErro) override { erros.append(DesErro); }
    void PR_ModoDepuracao(const QString& pValor) override { rastro.append(pValor); }
    void appevPrincipalException(const QString& pMensagem) override { erros.append(pMensagem); }

    QStringList rastro;
    QStringList erros;
};

// The reference rows every assessment test shares: the POS statuses, a city, stores 1 and 2, one
// payment condition and the tenders of both stores by key: "01" credit (type 1), "03" agreement
// (type 3), "04" payroll agreement (type 4), "05" card (type 5, another credit type), "09" web
// agreement (type 9). Key "77" is configured nowhere.
extern const QStringList ReferenciaAvaliacao;

// The data module connected to a back-office database of its own (the schema and the reference
// rows above, no demo data), with Firebird installation values (BD_RTG 0, CodStPdv 1, CrPadrao
// 300,00). Tests add the rows they need with `executa`, on the open connection.
class AvaliacaoBaseTeste : public ::testing::Test {
protected:
    void SetUp() override;

    // Runs each statement on the data module's connection, committed at once.
    void executa(const QStringList& comandos);
    // Whether any statement the assessment uses is still open.
    QStringList consultasAbertas();

    std::unique_ptr<BaseGestaoTeste> base; // declared first: outlives the connection
    TDM dm;
    ParametrosComportamento parametros;
    MonitorAvaliacao monitor;
};

// Amounts in failure messages: the exact count of ten-thousandths beside the value.

// An amount written with two decimals, e.g. centavos(74963) is 749,63.
inline Currency centavos(std::int64_t valor) {
    return Currency::fromScaled(valor, 2);
}
