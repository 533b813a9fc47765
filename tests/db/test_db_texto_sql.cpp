/*
 * Checks the SQL text helpers on plain strings, with no connection opened. Macros are expanded
 * first and the resulting text goes to the parameter analysis, which swaps named parameters for
 * positional markers and reports their names. The filter parser stands apart: it splits one
 * equality into a column and a typed value, or throws EBancoDados.
 */
#include "platform/db/TextoSql.h"
#include "util/Erro.h"

#include <gtest/gtest.h>

using namespace db::textosql;

namespace {

TEST(TextoSql, ParametersBecomeMarkersOutsideLiteralsAndComments) {
    struct Caso {
        const char* texto;
        const char* posicional;
        // One upper-cased name per marker, in marker order and with repeats, so :pA, :Pa and :pb
        // give PA, PA, PB.
        QStringList ocorrencias;
    };
    // A doubled quote does not end a literal, and an unclosed literal or block comment runs to the
    // end of the text. A colon stays as it is in := and ::, and before a digit or a space.
    const Caso casos[] = {
        {"WHERE A = :pA AND B = :Pa OR C = :pb", "WHERE A = ? AND B = ? OR C = ?", {"PA", "PA", "PB"}},
        {"cod_cliente =:pCodConvenio", "cod_cliente =?", {"PCODCONVENIO"}},
        {"X = ':nao' AND Y = \":nem\" AND Z = :SIM", "X = ':nao' AND Y = \":nem\" AND Z = ?", {"SIM"}},
        {"X = 'it''s :nao' AND Z = :P1", "X = 'it''s :nao' AND Z = ?", {"P1"}},
        {"A -- :comentario\n= :P /* :bloco\n:mais */", "A -- :comentario\n= ? /* :bloco\n:mais */", {"P"}},
        {"x := 1; y::int; :a$b_1", "x := 1; y::int; ?", {"A$B_1"}},
        {"EXECUTE PROCEDURE STP_ATUAL_CONVWEB(:PAR_COD_CLI) ",
         "EXECUTE PROCEDURE STP_ATUAL_CONVWEB(?) ",
         {"PAR_COD_CLI"}},
        {"':aberto sem fim", "':aberto sem fim", {}},
        {"/* sem fim :x", "/* sem fim :x", {}},
        {"A = :1 OR B = : C", "A = :1 OR B = : C", {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        const Parametros p = analisaParametros(QString::fromUtf8(c.texto));
        EXPECT_EQ(p.textoPosicional.toStdString(), c.posicional);
        EXPECT_EQ(p.ocorrencias, c.ocorrencias);
    }
}

TEST(TextoSql, DistinctNamesComeInTheOrderOfFirstOccurrence) {
    // Names are compared after upper-casing, so :b and :B are one entry, placed where :b first
    // stood.
    const Parametros p = analisaParametros(QStringLiteral("A = :b OR C = :a OR D = :B"));
    EXPECT_EQ(p.nomes, (QStringList{"B", "A"}));
}

TEST(TextoSql, MacrosBecomeRawTextBeforeTheParameters) {
    const QString texto = QStringLiteral("WHERE INATIVO = 'N'\n&MACROLOJA\nORDER BY X -- &nao\n'&nem'");
    EXPECT_EQ(nomesMacros(texto), QStringList{"MACROLOJA"});
    // A macro with no value becomes empty text; its line breaks stay, which leaves a blank line.
    EXPECT_EQ(substituiMacros(texto, {}),
              QStringLiteral("WHERE INATIVO = 'N'\n\nORDER BY X -- &nao\n'&nem'"));
    // The value goes in verbatim and may bring parameters of its own: :LOJA is found only because
    // the analysis runs on the expanded text.
    const QString comLoja = substituiMacros(texto, {{"MACROLOJA", " AND cod_loja = :LOJA"}});
    EXPECT_EQ(comLoja,
              QStringLiteral("WHERE INATIVO = 'N'\n AND cod_loja = :LOJA\nORDER BY X -- &nao\n'&nem'"));
    EXPECT_EQ(analisaParametros(comLoja).nomes, QStringList{"LOJA"});
}

TEST(TextoSql, FilterAcceptsAColumnEqualToANumberOrText) {
    const Filtro numero = analisaFiltro(QStringLiteral("  cod_loja =  17 "));
    EXPECT_EQ(numero.coluna, QStringLiteral("COD_LOJA"));
    EXPECT_EQ(std::get<std::int64_t>(numero.valor), 17);
    EXPECT_EQ(std::get<std::int64_t>(analisaFiltro(QStringLiteral("COD_LOJA=-3")).valor), -3);
    // Only the first equals sign separates; the one inside the quotes belongs to the value, and
    // the doubled quote is read as one.
    const Filtro texto = analisaFiltro(QStringLiteral("STATUS = 'D''Avila = 1'"));
    EXPECT_EQ(texto.coluna, QStringLiteral("STATUS"));
    EXPECT_EQ(std::get<QString>(texto.valor), QStringLiteral("D'Avila = 1"));
}

TEST(TextoSql, FilterRefusesOtherForms) {
    // The whole expression must match, so anything left after the value is refused, as are a
    // fraction and a number beyond 64 bits.
    for (const char* expressao : {"", "COD_LOJA", "COD_LOJA > 2", "COD_LOJA = ", "= 2", "COD_LOJA = 'abc",
                                  "COD_LOJA = 'a' 'b'", "COD_LOJA = 2 AND STATUS = 'NC'", "COD_LOJA = 2.5",
                                  "COD_LOJA = 99999999999999999999", "1X = 2", "COD_LOJA == 2"}) {
        EXPECT_THROW(analisaFiltro(QString::fromUtf8(expressao)), EBancoDados) << expressao;
    }
}

} // namespace
