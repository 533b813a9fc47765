/*
 * Gives evaluation tests a database of their own and tells which queries of dm are still open.
 * SetUp creates the base, connects dm to it, sets the parameters and loads the reference rows
 * through executa, which also takes further statements on the same connection. consultasAbertas
 * can then be called at any point to look for queries left open.
 */
#include "support/AvaliacaoTeste.h"

#include "platform/db/Consulta.h"

// Order matters at the end: the last statement reads TAB_ENTIDADE and TAB_LOJA, so both must be
// filled before it. It pairs each of the 5 entities with each of the 2 stores, giving 10 rows, and
// builds DES_TECLA from a zero and NUM_TIPO, so type 3 gets '03'.
const QStringList ReferenciaAvaliacao = {
    "INSERT INTO TAB_CLIENTE_STATUS_PDV (COD_STATUS_PDV, DES_STATUS_PDV, STATUS_PDV, TIPO_CONDICAO) "
    "VALUES (1, 'CLIENTE NAO CADASTRADO', '33', 33)",
    "INSERT INTO TAB_CLIENTE_STATUS_PDV (COD_STATUS_PDV, DES_STATUS_PDV, STATUS_PDV, TIPO_CONDICAO) "
    "VALUES (2, 'LIBERADO', '00', 0)",
    "INSERT INTO TAB_CLIENTE_STATUS_PDV (COD_STATUS_PDV, DES_STATUS_PDV, STATUS_PDV, TIPO_CONDICAO) "
    "VALUES (3, 'BLOQUEADO', '03', 2)",
    "INSERT INTO TAB_CLIENTE_STATUS_PDV (COD_STATUS_PDV, DES_STATUS_PDV, STATUS_PDV, TIPO_CONDICAO) "
    "VALUES (5, 'CONSULTAR GERÊNCIA', '05', 1)",
    "INSERT INTO TAB_CLIENTE_STATUS_PDV (COD_STATUS_PDV, DES_STATUS_PDV, STATUS_PDV, TIPO_CONDICAO) "
    "VALUES (6, 'LISTA NEGRA', '06', 2)",
    "INSERT INTO TAB_CLIENTE_STATUS_PDV (COD_STATUS_PDV, DES_STATUS_PDV, STATUS_PDV, TIPO_CONDICAO) "
    "VALUES (7, 'CONVÊNIO SUSPENSO', '07', 2)",
    "INSERT INTO TAB_CIDADE (COD_CIDADE, DES_CIDADE, DES_SIGLA) VALUES (1, 'SÃO PAULO', 'SP')",
    "INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, MOD_ONLINE) VALUES (1, 'LOJA CENTRO', 'S')",
    "INSERT INTO TAB_LOJA (COD_LOJA, DES_LOJA, MOD_ONLINE) VALUES (2, 'LOJA JARDIM', 'S')",
    "INSERT INTO TAB_CONDICAO (COD_CONDICAO, DES_DEFINICAO) VALUES (1, 'A VISTA')",
    "INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO) VALUES (10, 'CREDIÁRIO', 1)",
    "INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO) VALUES (30, 'CONVÊNIO EMPRESA', 3)",
    "INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO) VALUES (40, 'CONVÊNIO FOLHA', 4)",
    "INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO) VALUES (50, 'CARTÃO', 5)",
    "INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO) VALUES (90, 'CONVÊNIO WEB', 9)",
    "INSERT INTO TAB_ENTIDADE_LOJA (COD_ENTIDADE, COD_LOJA, DES_TECLA, COD_CONDICAO) "
    "SELECT E.COD_ENTIDADE, L.COD_LOJA, '0' || E.NUM_TIPO, 1 FROM TAB_ENTIDADE E CROSS JOIN TAB_LOJA L",
};

void AvaliacaoBaseTeste::SetUp() {
    // Must exist before the connection is opened, which needs its path.
    base = std::make_unique<BaseGestaoTeste>(ConteudoBase::Esquema);
    abreBaseEmbutida(dm.FCnxGestao, base->caminho());

    dm.Parametros.BD_RTG = 0;
    dm.Parametros.CodStPdv = 1;
    dm.Parametros.CrPadrao = Currency::fromUnits(300);

    // Runs through dm's connection, so it has to follow abreBaseEmbutida.
    executa(ReferenciaAvaliacao);
}

void AvaliacaoBaseTeste::executa(const QStringList& comandos) {
    // Statements run one by one in list order, so a later one may rely on rows from an earlier
    // one.
    for (const QString& comando : comandos) {
        executaSql(dm.FCnxGestao, comando);
    }
}

QStringList AvaliacaoBaseTeste::consultasAbertas() {
    QStringList abertas;
    // Names come out in the order of the calls below, not in the order of opening, and an empty
    // list means none of these is open. A query added to dm is not noticed until it gets a call
    // here.
    const auto verifica = [&](const char* nome, const db::Consulta& q) {
        if (q.aberta()) {
            abertas.append(QLatin1String(nome));
        }
    };
    verifica("QryConsCli", dm.QryConsCli);
    verifica("QryEntidade", dm.QryEntidade);
    verifica("QryAtualizaLimiteCestaWeb", dm.QryAtualizaLimiteCestaWeb);
    verifica("QryDescConvenio", dm.QryDescConvenio);
    verifica("QryConsLNegra", dm.QryConsLNegra);
    verifica("qrVerificaCliInativo", dm.qrVerificaCliInativo);
    verifica("QryConsStatus", dm.QryConsStatus);
    return abertas;
}
