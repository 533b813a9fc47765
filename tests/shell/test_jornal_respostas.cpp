// The journal line of a published reply: the fields an administrator follows the day by, and of the
// customer the shortened identifier alone.

#include "shell/JornalRespostas.h"

#include <gtest/gtest.h>

namespace {

TEST(JornalRespostas, IdentifierKeepsTooLittleToFindTheCustomerAndItsLengthShowsItsKind) {
    struct Caso {
        const char* identificador;
        const char* encurtado;
    };
    const Caso casos[] = {
        {"52998224725", "529******25"},       // CPF
        {"11222333000181", "112*********81"}, // CNPJ
        {"000052998224725", "000**********25"},
        {"12345678", "******78"}, // a customer code
        {"1234", "**34"},
        {"123", "***"},
        {" 52998224725 ", "529******25"},
        {"ABORTADO", "ABORTADO"}, // the exchange's marker, not the customer's
        {"", ""},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(IdentificadorEncurtado(QString::fromLatin1(c.identificador)).toStdString(), c.encurtado)
            << c.identificador;
    }
}

TEST(JornalRespostas, LineHoldsReplyStoreTerminalRecordStatusShortenedCustomerAndTime) {
    RespostaPublicada r{QStringLiteral("RETAG.001"),   12, 3, QStringLiteral("01"), QStringLiteral("051"),
                        QStringLiteral("52998224725"), 14};
    EXPECT_EQ(
        LinhaJornalResposta(r).toStdString(),
        "Resposta publicada: RETAG.001, loja 12, PDV 3, registro 01, status 051, cliente 529******25, 14 ms");
    // A file without a line that was answered still gets its (empty) reply.
    r = RespostaPublicada{QStringLiteral("RETAG.ABC"), 0, 0, {}, {}, {}, 2};
    EXPECT_EQ(LinhaJornalResposta(r).toStdString(),
              "Resposta publicada: RETAG.ABC, loja 0, PDV 0, registro -, status -, cliente -, 2 ms");
}

} // namespace
