// The status lookup against a real embedded Firebird: what each status code gives, the codes that
// stop before the database, and the statement closed on success and on failure.
#include "exchange/StatusPDV.h"
#include "platform/db/Consulta.h"
#include "support/AvaliacaoTeste.h"
#include "util/Erro.h"

namespace {

class StatusDoPDV : public AvaliacaoBaseTeste {
protected:
    // What an earlier consultation left in the three fields.
    QString DesStatusPDV = QStringLiteral("DESCRICAO ANTERIOR");
    QString StatusPDV = QStringLiteral("88");
    std::int16_t TipoStatus = 7;
};

struct CasoStatus {
    const char* nome;
    QString CodStatusPDV;
    QString DesStatusPDV;
    QString StatusPDV;
    std::int16_t TipoStatus;
};

TEST_F(StatusDoPDV, CodeFromTheStatusTable) {
    const CasoStatus casos[] = {
        {"liberado", "2", "LIBERADO", "00", 0},
        {"bloqueio", "3", "BLOQUEADO", "03", 2},
        {"aviso com acento", "5", "CONSULTAR GERÊNCIA", "05", 1},
        {"nao cadastrado", "1", "CLIENTE NAO CADASTRADO", "33", 33},
        {"codigo sem linha esvazia", "42", "", "", 0},
        {"codigo vazio para antes do banco", "", "", "", 0},
        {"caractere zero para antes do banco", QString(QChar(u'\0')), "", "", 0},
    };
    for (const CasoStatus& c : casos) {
        SCOPED_TRACE(c.nome);
        DesStatusPDV = QStringLiteral("DESCRICAO ANTERIOR");
        StatusPDV = QStringLiteral("88");
        TipoStatus = 7;
        AtribuiValorStatusPDV(dm.QryConsStatus, c.CodStatusPDV, DesStatusPDV, StatusPDV, TipoStatus);
        EXPECT_EQ(DesStatusPDV, c.DesStatusPDV);
        EXPECT_EQ(StatusPDV, c.StatusPDV);
        EXPECT_EQ(TipoStatus, c.TipoStatus);
        EXPECT_FALSE(dm.QryConsStatus.aberta());
    }
}

// The code goes to CODST as text: the database reads it as the integer column's value.
TEST_F(StatusDoPDV, CodeIsSentAsText) {
    AtribuiValorStatusPDV(dm.QryConsStatus, QStringLiteral("7"), DesStatusPDV, StatusPDV, TipoStatus);
    EXPECT_EQ(std::get<QString>(dm.QryConsStatus.parametro(QStringLiteral("CODST"))), QStringLiteral("7"));
    EXPECT_EQ(DesStatusPDV, QStringLiteral("CONVÊNIO SUSPENSO"));
}

// An empty code never reaches the database: it works with the connection closed.
TEST_F(StatusDoPDV, EmptyCodeDoesNotUseTheDatabase) {
    dm.FCnxGestao.fecha();
    EXPECT_NO_THROW(AtribuiValorStatusPDV(dm.QryConsStatus, QString(), DesStatusPDV, StatusPDV, TipoStatus));
    EXPECT_TRUE(DesStatusPDV.isEmpty());
    EXPECT_TRUE(StatusPDV.isEmpty());
    EXPECT_EQ(TipoStatus, 0);
}

TEST_F(StatusDoPDV, FailurePassesOnWithTheStatementClosed) {
    // A code that is not a number cannot be compared with the integer column.
    EXPECT_THROW(
        AtribuiValorStatusPDV(dm.QryConsStatus, QStringLiteral("ABC"), DesStatusPDV, StatusPDV, TipoStatus),
        EBancoDados);
    EXPECT_FALSE(dm.QryConsStatus.aberta());
    EXPECT_TRUE(DesStatusPDV.isEmpty());
    EXPECT_TRUE(StatusPDV.isEmpty());
    EXPECT_EQ(TipoStatus, 0);

    // A failure after the statement was opened: a text without the columns read.
    dm.QryConsStatus.setTexto(QStringLiteral("SELECT COD_STATUS_PDV FROM TAB_CLIENTE_STATUS_PDV "
                                             "WHERE COD_STATUS_PDV = :CODST"));
    EXPECT_THROW(
        AtribuiValorStatusPDV(dm.QryConsStatus, QStringLiteral("2"), DesStatusPDV, StatusPDV, TipoStatus),
        EBancoDados);
    EXPECT_FALSE(dm.QryConsStatus.aberta());
}

} // namespace
