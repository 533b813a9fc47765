/*
 * Holds the SQL that the data module's queries send, as lists of lines, together with the result
 * fields some of them declare. TDM's constructor hands each text, and where there is one its field
 * list, to the matching query object. Two statements depend on the database and come from
 * functions instead, which is why the log text sits in the unnamed namespace: it is reached only
 * through TextoLogAplicacao. The other lists get external linkage from the extern declarations in
 * the header included here. They are filled during static initialisation, so a global object in
 * another source file must not rely on them.
 */
#include "data/CatalogoConsultas.h"

namespace {

using Campo = db::CampoDeclarado;
using Tipo = db::CampoDeclarado::Tipo;

// QryLogAplicacao
const QStringList TextoQryLogAplicacao = {
    QStringLiteral("select NUM_REGISTRO"),
    QStringLiteral("     , DTA_LOG"),
    QStringLiteral("     , COD_LOJA"),
    QStringLiteral("     , DES_LOG"),
    QStringLiteral("     , NUM_TIPO_LOG"),
    QStringLiteral("     , CAMINHO_MANDA"),
    QStringLiteral("    , CAMINHO_RECEBE"),
    QStringLiteral("from   TAB_LOG_ONLINE_QUELVANO"),
    QStringLiteral("where  TRUNC(DTA_LOG)   =:pDTA"),
    QStringLiteral("AND     CAMINHO_MANDA =:pMANDA"),
    QStringLiteral("AND     CAMINHO_RECEBE=:pRECEBE"),
    QStringLiteral("ORDER "),
    QStringLiteral("    BY NUM_REGISTRO desc"),
};

} // namespace

// QryLoja
const QStringList TextoQryLoja = {
    QStringLiteral("SELECT COD_LOJA,"),
    QStringLiteral("       DES_LOJA,"),
    QStringLiteral("       NUM_CGC,"),
    QStringLiteral("       COD_CIDADE,"),
    QStringLiteral("       DES_SIGLA,"),
    QStringLiteral("       MOD_ONLINE,"),
    QStringLiteral("       NUM_PDV,"),
    QStringLiteral("       TIPO_LOJA,"),
    QStringLiteral("       NUM_VER_BD_R,"),
    QStringLiteral("       NUM_DIA_VM,"),
    QStringLiteral("       TIPO_REDE_ONLINE,"),
    QStringLiteral("       QTD_DIA_VENCIDO_JUROS,"),
    QStringLiteral("       VAL_TAXA_JUROS"),
    QStringLiteral("FROM(SELECT LOJA.COD_LOJA,"),
    QStringLiteral("            LOJA.DES_LOJA,"),
    QStringLiteral("            LOJA.NUM_CGC,"),
    QStringLiteral("            LOJA.COD_CIDADE,"),
    QStringLiteral("            LOJA.DES_SIGLA,"),
    QStringLiteral("            LOJA.MOD_ONLINE,"),
    QStringLiteral("            LOJA.NUM_PDV,"),
    QStringLiteral("            LOJA.TIPO_LOJA,"),
    QStringLiteral("            LOJA.NUM_VER_BD_R,"),
    QStringLiteral("            PARLOJA.NUM_DIA_VM,"),
    QStringLiteral("            PARLOJA.TIPO_REDE_ONLINE,"),
    QStringLiteral("            PAREMP.QTD_DIA_VENCIDO_JUROS,"),
    QStringLiteral("            PAREMP.VAL_TAXA_JUROS"),
    QStringLiteral("     FROM TAB_LOJA LOJA "),
    QStringLiteral("          LEFT JOIN TAB_PARAMETRO_LOJA PARLOJA ON (LOJA.COD_LOJA = PARLOJA.COD_LOJA)"),
    QStringLiteral("          LEFT JOIN  TAB_PARAMETRO_EMPRESA PAREMP ON (LOJA.COD_LOJA = LOJA.COD_LOJA)"),
    QStringLiteral("     "),
    QStringLiteral("     "),
    QStringLiteral("     UNION"),
    QStringLiteral("     "),
    QStringLiteral("     SELECT 0 AS COD_LOJA,"),
    QStringLiteral("            'Todas' DES_LOJA,"),
    QStringLiteral("            '' AS NUM_CGC,"),
    QStringLiteral("            0 AS COD_CIDADE,"),
    QStringLiteral("            '' AS DES_SIGLA,"),
    QStringLiteral("            'S' MOD_ONLINE,"),
    QStringLiteral("            0 AS NUM_PDV,"),
    QStringLiteral("            1 AS TIPO_LOJA,"),
    QStringLiteral("            '' AS NUM_VER_BD_R,"),
    QStringLiteral("            0 AS NUM_DIA_VM,"),
    QStringLiteral("            0 AS TIPO_REDE_ONLINE,"),
    QStringLiteral("            0 AS QTD_DIA_VENCIDO_JUROS,"),
    QStringLiteral("            0 AS VAL_TAXA_JUROS"),
    QStringLiteral("     FROM TAB_LOJA)"),
    QStringLiteral("ORDER BY COD_LOJA"),
};

// QryConsCli
const QStringList TextoQryConsCli = {
    QStringLiteral("SELECT"),
    QStringLiteral("CLI.COD_CLIENTE,"),
    QStringLiteral("CLI.COD_CONVENIO,"),
    QStringLiteral("CLI.NUM_CGC,"),
    QStringLiteral("CLI.DES_CLIENTE,"),
    QStringLiteral("CLI.VAL_LIMITE_CREDITO,"),
    QStringLiteral("CLI.VAL_CREDITO,"),
    QStringLiteral("CLI.VAL_DEBITO,"),
    QStringLiteral("CLI.VAL_LIMITE_CONV,"),
    QStringLiteral("CLI.VAL_CRED_CONV,"),
    QStringLiteral("CLI.VAL_DEB_CONV,"),
    QStringLiteral("CLI.NUM_CGC,"),
    QStringLiteral("CLI.NUM_FONE,"),
    QStringLiteral("CLI.DES_ENDERECO,"),
    QStringLiteral("CLI.NUM_ENDERECO,"),
    QStringLiteral("CLI.DES_BAIRRO,"),
    QStringLiteral("CLI.DTA_NASCIMENTO,"),
    QStringLiteral("CLI.COD_STATUS_PDV,"),
    QStringLiteral("CLI.COD_STATUS_PDV_CONV,"),
    QStringLiteral("CLI.FLG_EMPRESA,"),
    QStringLiteral("CLI.DES_EMPRESA_TRAB,"),
    QStringLiteral("CID.DES_CIDADE,"),
    QStringLiteral("CLI.DES_SIGLA,"),
    QStringLiteral("CLI.NUM_CEP,"),
    QStringLiteral("CLI.VAL_SALDO_CONV_WEB as VAL_LIMITE_WEB,"),
    QStringLiteral("CLI.FLG_FIDELIDADE"),
    QStringLiteral("FROM"),
    QStringLiteral("TAB_CLIENTE CLI LEFT JOIN TAB_CIDADE CID"),
    QStringLiteral("  ON (CLI.COD_CIDADE = CID.COD_CIDADE)"),
    QStringLiteral("LEFT JOIN TAB_CLIENTE_AUTORIZ ON"),
    QStringLiteral(" (CLI.COD_CLIENTE = TAB_CLIENTE_AUTORIZ.COD_CLIENTE)"),
    QStringLiteral("LEFT JOIN tab_loja_cliente ON"),
    QStringLiteral(" (CLI.COD_CLIENTE = tab_loja_cliente.COD_CLIENTE)"),
    QStringLiteral("WHERE"),
    QStringLiteral("(CLI.NUM_CGC LIKE :STR_CGC_CPF_COD"),
    QStringLiteral("OR"),
    QStringLiteral("TAB_CLIENTE_AUTORIZ.NUM_CGC_CPF LIKE :STR_CGC_CPF_COD_AUT"),
    QStringLiteral("OR"),
    QStringLiteral("(CLI.COD_CLIENTE =  :INT_CGC_CPF_COD"),
    QStringLiteral(" AND"),
    QStringLiteral(" CLI.FLG_ENVIA_CODIGO = 'S'))"),
    QStringLiteral("AND"),
    QStringLiteral("tab_loja_cliente.INATIVO = 'N'"),
    QStringLiteral("&MACROLOJA"),
    QStringLiteral("ORDER BY"),
    QStringLiteral(" CLI.FLG_ENVIA_CODIGO DESC"),
    QStringLiteral(""),
};

// QryEntidade
const QStringList TextoQryEntidade = {
    QStringLiteral("SELECT"),
    QStringLiteral("TAB_ENTIDADE.COD_ENTIDADE,"),
    QStringLiteral("TAB_ENTIDADE.DES_ENTIDADE,"),
    QStringLiteral("TAB_ENTIDADE.FLG_PGTO_BCO,"),
    QStringLiteral("TAB_ENTIDADE.FLG_FINANC_LIQ,"),
    QStringLiteral("TAB_ENTIDADE.NUM_TIPO,"),
    QStringLiteral("TAB_ENTIDADE_LOJA.COD_CONDICAO,"),
    QStringLiteral("TAB_ENTIDADE_LOJA.NUM_CONDICAO,"),
    QStringLiteral("TAB_ENTIDADE.COD_CATEGORIA,"),
    QStringLiteral("TAB_ENTIDADE.COD_SUBCATEGORIA,"),
    QStringLiteral("TAB_CONDICAO.DES_DEFINICAO,"),
    QStringLiteral("TAB_ENTIDADE_LOJA.FLG_SINTETICO,"),
    QStringLiteral("TAB_ENTIDADE.VAL_DESCONTO,"),
    QStringLiteral("TAB_ENTIDADE_LOJA.COD_BANCO,"),
    QStringLiteral("TAB_ENTIDADE_LOJA.DES_CC,"),
    QStringLiteral("TAB_ENTIDADE.FLG_CALC_VENCTO,"),
    QStringLiteral("TAB_ENTIDADE.FLG_QUIT_AUT"),
    QStringLiteral("FROM"),
    QStringLiteral("TAB_ENTIDADE INNER JOIN TAB_ENTIDADE_LOJA ON"),
    QStringLiteral("  TAB_ENTIDADE.COD_ENTIDADE = TAB_ENTIDADE_LOJA.COD_ENTIDADE"),
    QStringLiteral("LEFT JOIN TAB_CONDICAO"),
    QStringLiteral("  ON TAB_CONDICAO.COD_CONDICAO =  TAB_ENTIDADE_LOJA.COD_CONDICAO"),
    QStringLiteral("WHERE"),
    QStringLiteral("TAB_ENTIDADE_LOJA.DES_TECLA = :DES_TECLA"),
    QStringLiteral("AND"),
    QStringLiteral("TAB_ENTIDADE_LOJA.COD_LOJA = :COD_LOJA"),
};

// QryConsStatus
const QStringList TextoQryConsStatus = {
    QStringLiteral("SELECT "),
    QStringLiteral("NEGATIVAR, "),
    QStringLiteral("DES_STATUS_PDV, "),
    QStringLiteral("TIPO_CONDICAO, "),
    QStringLiteral("STATUS_PDV "),
    QStringLiteral("FROM "),
    QStringLiteral("TAB_CLIENTE_STATUS_PDV "),
    QStringLiteral("WHERE "),
    QStringLiteral("COD_STATUS_PDV = :CODST"),
};

// QryDescConvenio
const QStringList TextoQryDescConvenio = {
    QStringLiteral("select DES_CLIENTE as DESC_CONVENIO"),
    QStringLiteral("from  tab_cliente "),
    QStringLiteral("where cod_cliente =:pCodConvenio"),
};

// QryConsLNegra
const QStringList TextoQryConsLNegra = {
    QStringLiteral("SELECT "),
    QStringLiteral("ln.COD_STATUS_PDV, "),
    QStringLiteral("ln.NUM_CPF_CGC,"),
    QStringLiteral("ln.DES_LISTA_NEGRA, "),
    QStringLiteral("sp.DES_STATUS_PDV, "),
    QStringLiteral("sp.STATUS_PDV,"),
    QStringLiteral("sp.TIPO_CONDICAO,"),
    QStringLiteral("sp.NEGATIVAR "),
    QStringLiteral("FROM "),
    QStringLiteral("TAB_LISTA_NEGRA ln, "),
    QStringLiteral("TAB_CLIENTE_STATUS_PDV sp "),
    QStringLiteral("WHERE "),
    QStringLiteral("ln.NUM_CPF_CGC LIKE :NUMCPFCGC "),
    QStringLiteral("AND "),
    QStringLiteral("sp.COD_STATUS_PDV = ln.COD_STATUS_PDV"),
};

// qrVerificaCliInativo
const QStringList TextoqrVerificaCliInativo = {
    QStringLiteral("SELECT"),
    QStringLiteral("CLI.COD_CLIENTE,"),
    QStringLiteral("CLI.COD_CONVENIO,"),
    QStringLiteral("CLI.NUM_CGC,"),
    QStringLiteral("CLI.DES_CLIENTE,"),
    QStringLiteral("CLI.VAL_LIMITE_CREDITO,"),
    QStringLiteral("CLI.VAL_CREDITO,"),
    QStringLiteral("CLI.VAL_DEBITO,"),
    QStringLiteral("CLI.VAL_LIMITE_CONV,"),
    QStringLiteral("CLI.VAL_CRED_CONV,"),
    QStringLiteral("CLI.VAL_DEB_CONV,"),
    QStringLiteral("CLI.NUM_CGC,"),
    QStringLiteral("CLI.NUM_FONE,"),
    QStringLiteral("CLI.DES_ENDERECO,"),
    QStringLiteral("CLI.NUM_ENDERECO,"),
    QStringLiteral("CLI.DES_BAIRRO,"),
    QStringLiteral("CLI.DTA_NASCIMENTO,"),
    QStringLiteral("CLI.COD_STATUS_PDV,"),
    QStringLiteral("CLI.COD_STATUS_PDV_CONV,"),
    QStringLiteral("CLI.FLG_EMPRESA,"),
    QStringLiteral("CLI.DES_EMPRESA_TRAB,"),
    QStringLiteral("CID.DES_CIDADE,"),
    QStringLiteral("CLI.DES_SIGLA,"),
    QStringLiteral("CLI.NUM_CEP,"),
    QStringLiteral("CLI.VAL_LIMITE_WEB"),
    QStringLiteral("FROM"),
    QStringLiteral("TAB_CLIENTE CLI LEFT JOIN TAB_CIDADE CID"),
    QStringLiteral("  ON (CLI.COD_CIDADE = CID.COD_CIDADE)"),
    QStringLiteral("LEFT JOIN TAB_CLIENTE_AUTORIZ ON"),
    QStringLiteral(" (CLI.COD_CLIENTE = TAB_CLIENTE_AUTORIZ.COD_CLIENTE)"),
    QStringLiteral("LEFT JOIN tab_loja_cliente ON"),
    QStringLiteral(" (CLI.COD_CLIENTE = tab_loja_cliente.COD_CLIENTE)"),
    QStringLiteral("WHERE"),
    QStringLiteral("(CLI.NUM_CGC LIKE :STR_CGC_CPF_COD"),
    QStringLiteral("OR"),
    QStringLiteral("TAB_CLIENTE_AUTORIZ.NUM_CGC_CPF LIKE :STR_CGC_CPF_COD_AUT"),
    QStringLiteral("OR"),
    QStringLiteral("(CLI.COD_CLIENTE =  :INT_CGC_CPF_COD"),
    QStringLiteral(" AND"),
    QStringLiteral(" CLI.FLG_ENVIA_CODIGO = 'S'))"),
    QStringLiteral("AND"),
    QStringLiteral("tab_loja_cliente.INATIVO = 'S'"),
    QStringLiteral("ORDER BY"),
    QStringLiteral(" CLI.FLG_ENVIA_CODIGO DESC"),
    QStringLiteral(""),
    QStringLiteral(" "),
};

// QryVerificaSenha
const QStringList TextoQryVerificaSenha = {
    QStringLiteral("SELECT COUNT(*) as REG FROM TAB_CLIENTE"),
    QStringLiteral("WHERE"),
    QStringLiteral("DES_SENHA = :DES_SENHA"),
    QStringLiteral("AND"),
    QStringLiteral("(NUM_CGC LIKE :STR_CGC_CPF_COD"),
    QStringLiteral("OR"),
    QStringLiteral("COD_CLIENTE =  :INT_CGC_CPF_COD)"),
};

// QryQuelvanoGST
const QStringList TextoQryQuelvanoGST = {
    QStringLiteral("SELECT"),
    QStringLiteral("COD_LOJA,"),
    QStringLiteral("NUM_PDV,"),
    QStringLiteral("DTA_CONSULTA,"),
    QStringLiteral("NUM_CGC_CPF,"),
    QStringLiteral("DES_CLIENTE,"),
    QStringLiteral("STATUS,"),
    QStringLiteral("CHEQSAT,"),
    QStringLiteral("MENSAGEM,"),
    QStringLiteral("FINALIZADORA,"),
    QStringLiteral("VAL_LIMITE,"),
    QStringLiteral("VAL_VENDA,"),
    QStringLiteral("VAL_SALDO_ANT,"),
    QStringLiteral("VAL_SALDO_POST,"),
    QStringLiteral("OPERADOR_CX,"),
    QStringLiteral("FISCAL_CX"),
    QStringLiteral("FROM"),
    QStringLiteral("TAB_QUELVANO"),
    QStringLiteral("WHERE "),
    QStringLiteral("DTA_CONSULTA "),
    QStringLiteral("BETWEEN"),
    QStringLiteral(":DTA_INICIO"),
    QStringLiteral("AND"),
    QStringLiteral(":DTA_TERMINO"),
    QStringLiteral("order by DTA_CONSULTA DESC"),
};

// QryInsereLog
const QStringList TextoQryInsereLog = {
    QStringLiteral("    INSERT INTO TAB_LOG_ONLINE_QUELVANO"),
    QStringLiteral("    (DTA_LOG  ,"),
    QStringLiteral("     COD_LOJA ,"),
    QStringLiteral("     DES_LOG  ,"),
    QStringLiteral("     CAMINHO_MANDA,"),
    QStringLiteral("     CAMINHO_RECEBE)"),
    QStringLiteral("    VALUES"),
    QStringLiteral("     (:pDTA_LOG ,"),
    QStringLiteral("      :pCOD_LOJA, "),
    QStringLiteral("      :pDES_LOG ,"),
    QStringLiteral("      :pMANDA,"),
    QStringLiteral("      :pRECEBE)"),
};

// Names the same thirteen columns as TextoQryLoja but in another order: NUM_PDV is seventh in the
// select and first here, so neither list can be used to index the other. The second half of the
// union yields one row, code 0 and name 'Todas', because UNION drops the copies produced for each
// row of TAB_LOJA; if that table is empty there is no such row either. Oracle treats '' as null,
// so there NUM_CGC, DES_SIGLA and NUM_VER_BD_R are null in it. NUM_DIA_VM and TIPO_REDE_ONLINE are
// null for a shop without a row in TAB_PARAMETRO_LOJA.
const QList<Campo> CamposQryLoja = {
    {QStringLiteral("NUM_PDV"), Tipo::InteiroCurto, 0, false, {}},
    {QStringLiteral("COD_LOJA"), Tipo::Inteiro, 0, false, {}},
    {QStringLiteral("DES_LOJA"), Tipo::Texto, 50, true, {}},
    {QStringLiteral("NUM_CGC"), Tipo::Texto, 19, false, {}},
    {QStringLiteral("COD_CIDADE"), Tipo::Inteiro, 0, false, {}},
    {QStringLiteral("DES_SIGLA"), Tipo::TextoFixo, 2, false, {}},
    // DESCRICAO (text 60) is computed per row from COD_LOJA and DES_LOJA: DescricaoLoja().
    {QStringLiteral("MOD_ONLINE"), Tipo::TextoFixo, 1, true, {}},
    {QStringLiteral("NUM_DIA_VM"), Tipo::InteiroCurto, 0, false, {}},
    {QStringLiteral("TIPO_LOJA"), Tipo::InteiroCurto, 0, false, {}},
    {QStringLiteral("NUM_VER_BD_R"), Tipo::Texto, 25, false, {}},
    {QStringLiteral("TIPO_REDE_ONLINE"), Tipo::InteiroCurto, 0, false, {}},
    {QStringLiteral("VAL_TAXA_JUROS"), Tipo::Float, 0, false, {}},
    {QStringLiteral("QTD_DIA_VENCIDO_JUROS"), Tipo::Float, 0, false, {}},
};

// Covers the sixteen columns of TextoQryEntidade, again in an order of its own. The third value is
// a length and is non-zero only for the two text types. DES_DEFINICAO comes through a LEFT JOIN,
// so it is null when COD_CONDICAO has no match in TAB_CONDICAO, while COD_CONDICAO itself is taken
// from TAB_ENTIDADE_LOJA and keeps its value. The join to TAB_ENTIDADE_LOJA is an inner one: an
// entity with no row there for the given shop and key gives no result at all.
const QList<Campo> CamposQryEntidade = {
    {QStringLiteral("COD_ENTIDADE"), Tipo::Inteiro, 0, true, {}},
    {QStringLiteral("FLG_PGTO_BCO"), Tipo::TextoFixo, 1, true, {}},
    {QStringLiteral("FLG_FINANC_LIQ"), Tipo::TextoFixo, 1, true, {}},
    {QStringLiteral("NUM_TIPO"), Tipo::InteiroCurto, 0, true, {}},
    {QStringLiteral("COD_CONDICAO"), Tipo::Inteiro, 0, true, {}},
    {QStringLiteral("NUM_CONDICAO"), Tipo::InteiroCurto, 0, true, {}},
    {QStringLiteral("COD_CATEGORIA"), Tipo::Inteiro, 0, false, {}},
    {QStringLiteral("COD_SUBCATEGORIA"), Tipo::Inteiro, 0, false, {}},
    {QStringLiteral("DES_DEFINICAO"), Tipo::Texto, 10, true, {}},
    {QStringLiteral("FLG_SINTETICO"), Tipo::TextoFixo, 1, true, {}},
    {QStringLiteral("VAL_DESCONTO"), Tipo::Float, 0, true, {}},
    {QStringLiteral("DES_ENTIDADE"), Tipo::Texto, 50, false, {}},
    {QStringLiteral("DES_CC"), Tipo::Texto, 10, false, {}},
    {QStringLiteral("COD_BANCO"), Tipo::Inteiro, 0, false, {}},
    {QStringLiteral("FLG_CALC_VENCTO"), Tipo::Texto, 1, false, {}},
    {QStringLiteral("FLG_QUIT_AUT"), Tipo::Texto, 1, false, {}},
};

// REG is the alias given to COUNT(*) in TextoQryVerificaSenha, so the two names must change
// together. An aggregate without GROUP BY returns exactly one row even when nothing matches: the
// answer "no such client" is a row with REG 0, not an empty result, and a test for an empty result
// would not detect it.
const QList<Campo> CamposQryVerificaSenha = {
    {QStringLiteral("REG"), Tipo::Inteiro, 0, false, {}},
};

// The last value is a caption, which only this list fills in. DTA_CONSULTA has none and moves from
// third place in the select to last place here. It is a date with a time, and the statement
// filters it with BETWEEN, which includes both ends: with :DTA_TERMINO at 31 May 00:00, a row of
// 31 May 10:00 is left out, whereas with 31 May 23:59:59 it is included. Rows come newest first.
// TDM also names TAB_QUELVANO as this query's update table, so a change of table in the text has
// to be made there too.
const QList<Campo> CamposQryQuelvanoGST = {
    {QStringLiteral("COD_LOJA"), Tipo::Inteiro, 0, true, QStringLiteral("Loja")},
    {QStringLiteral("NUM_PDV"), Tipo::InteiroCurto, 0, false, QStringLiteral("PDV")},
    {QStringLiteral("NUM_CGC_CPF"), Tipo::Texto, 19, false, QStringLiteral("CNPJ/CPF")},
    {QStringLiteral("DES_CLIENTE"), Tipo::Texto, 50, false, QStringLiteral("Cliente")},
    {QStringLiteral("STATUS"), Tipo::Texto, 13, true, QStringLiteral("Status")},
    {QStringLiteral("CHEQSAT"), Tipo::Texto, 13, true, QStringLiteral("Cheque")},
    {QStringLiteral("MENSAGEM"), Tipo::Texto, 50, false, QStringLiteral("Mensagem")},
    {QStringLiteral("FINALIZADORA"), Tipo::Texto, 13, true, QStringLiteral("Finalizadora")},
    {QStringLiteral("VAL_LIMITE"), Tipo::Float, 0, true, QStringLiteral("Limite")},
    {QStringLiteral("VAL_VENDA"), Tipo::Float, 0, true, QStringLiteral("Compra")},
    {QStringLiteral("VAL_SALDO_ANT"), Tipo::Float, 0, true, QStringLiteral("Saldo Ant")},
    {QStringLiteral("VAL_SALDO_POST"), Tipo::Float, 0, true, QStringLiteral("Saldo Post")},
    {QStringLiteral("OPERADOR_CX"), Tipo::Texto, 35, false, QStringLiteral("Operador CX")},
    {QStringLiteral("FISCAL_CX"), Tipo::Texto, 35, false, QStringLiteral("Fiscal CX")},
    {QStringLiteral("DTA_CONSULTA"), Tipo::DataHora, 0, false, {}},
};

// DES_LOG is declared as wide as its column, so that the log view shows a failed start-up's whole
// message.
const QList<Campo> CamposQryLogAplicacao = {
    {QStringLiteral("NUM_REGISTRO"), Tipo::Inteiro, 0, false, {}},
    {QStringLiteral("COD_LOJA"), Tipo::Inteiro, 0, false, {}},
    {QStringLiteral("DES_LOG"), Tipo::Texto, 4000, false, {}},
    {QStringLiteral("NUM_TIPO_LOG"), Tipo::Inteiro, 0, false, {}},
    {QStringLiteral("DTA_LOG"), Tipo::DataHora, 0, false, {}},
};

// Both forms call the same procedure and name its one argument :PAR_COD_CLI, so code that binds
// the parameter need not know the database. Any value other than 3 selects the second form,
// including whatever the type holds before the settings have been read. The result reflects the
// type at the moment of the call; TDM therefore asks for the text in its constructor and again in
// AjustaQryAtualizaLimiteCestaWeb.
QString TextoAtualizaLimiteCestaWeb(quint16 pBD_RTG) {
    if (pBD_RTG == 3) {
        // Oracle has no EXECUTE PROCEDURE statement in its SQL, so the call is wrapped in a PL/SQL
        // block. Both semicolons belong to the block's syntax, including the one after "end";
        // without it the block does not compile.
        return QStringLiteral("begin STP_ATUAL_CONVWEB(:PAR_COD_CLI); end;");
    }
    // Firebird runs the procedure as a plain statement, which takes no begin and end around it and
    // no closing semicolon.
    return QStringLiteral("EXECUTE PROCEDURE STP_ATUAL_CONVWEB(:PAR_COD_CLI) ");
}

// Starts from the Oracle text and swaps a single line for Firebird, so a change to the columns,
// the order or the other conditions is made once and serves both. The parameters :pDTA, :pMANDA
// and :pRECEBE keep their names in both variants. The select returns seven columns, of which
// CamposQryLogAplicacao declares five: CAMINHO_MANDA and CAMINHO_RECEBE serve as filters and are
// not among the declared fields.
QStringList TextoLogAplicacao(bool oracle) {
    // A copy, because the shared list is const and has to stay in its Oracle form for later calls.
    // QStringList shares its data until written to, so on Oracle no line is actually duplicated.
    QStringList texto = TextoQryLogAplicacao;
    // TRUNC(DTA_LOG) is already in the list, so Oracle needs no change here.
    if (!oracle) {
        // Index 8 is the "where" line, counting from 0: the select and its columns take 0 to 6,
        // and "from" is 7. Adding or removing a line above it in TextoQryLogAplicacao moves the
        // condition, and this number must move with it; otherwise another line would be
        // overwritten and the TRUNC would remain. Like TRUNC, the cast drops the time of day, so a
        // row logged on 31 May at 10:30 compares as 31 May. The parameter therefore has to be a
        // plain day: on Oracle, a value with 10:30 in it would match no row.
        texto[8] = QStringLiteral("where  CAST(DTA_LOG AS DATE)   =:pDTA");
    }
    // The lines are returned still separate, as the constant texts are, so that setTexto receives
    // the same kind of list for every such query.
    return texto;
}
