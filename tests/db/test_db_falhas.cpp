// Failures of the database layer, forced where the engine would not fail on its own (a commit, the
// Nth fetch, an execute) through a driver that wraps the real one, and provoked for real where the
// engine or the layer refuses (update table, a text over the engine's limit, a column type the
// layer cannot read). Each one is raised with its kind and code, and leaves nothing open in the
// engine: no statement, no transaction.
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "support/DriverFalho.h"
#include "support/FirebirdTeste.h"
#include "support/ImpressaoQt.h"
#include "util/Erro.h"

#include <functional>
#include <gtest/gtest.h>
#include <ibase.h>

using db::CampoDeclarado;
using db::Conexao;
using db::Consulta;
using teste::ChamadaDriver;
using TipoFalha = EBancoDados::Tipo;

namespace {

const QStringList Esquema = {
    QStringLiteral("CREATE TABLE T_VALOR (ID INTEGER NOT NULL PRIMARY KEY)"),
    QStringLiteral("CREATE TABLE T_REG (COD_LOJA INTEGER NOT NULL, STATUS VARCHAR(13))"),
    QStringLiteral("CREATE TABLE T_TEXTO (TXT BLOB SUB_TYPE TEXT)"),
    QStringLiteral("CREATE TABLE T_MATRIZ (ID INTEGER, M INTEGER[3])"),
    QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 10) DO BEGIN "
                   "INSERT INTO T_VALOR (ID) VALUES (:I); I = I + 1; END END"),
    QStringLiteral("INSERT INTO T_MATRIZ (ID) VALUES (1)"),
};

class FalhasBanco : public ::testing::Test {
protected:
    static void SetUpTestSuite() { banco_ = teste::BancoTeste::criaEmbutido({}, Esquema); }
    static void TearDownTestSuite() { banco_.reset(); }

    void SetUp() override {
        banco_->configura(conexao_);
        conexao_.abre();
        limpa(QStringLiteral("DELETE FROM T_REG"));
        limpa(QStringLiteral("DELETE FROM T_TEXTO"));
    }

    void limpa(const QString& sql) {
        Consulta q(conexao_);
        q.setTexto(sql);
        q.executa();
    }

    // What this connection holds in the engine besides the monitoring query itself. Statements
    // count when they run or have a cursor open: one kept prepared between its uses is idle.
    std::int64_t abertosNoMotor(const char* tabela) {
        Consulta q(conexao_);
        const QLatin1String nome(tabela);
        q.setTexto(
            QStringLiteral("SELECT COUNT(*) AS N FROM %1 WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION%2")
                .arg(nome, nome == QLatin1String("MON$STATEMENTS") ? QStringLiteral(" AND MON$STATE <> 0")
                                                                   : QString()));
        q.abre();
        return q.campoInteiro("N") - 1;
    }

    void nadaAbertoNoMotor(const char* caso) {
        falhas_->desarma();
        EXPECT_EQ(abertosNoMotor("MON$STATEMENTS"), 0) << caso;
        EXPECT_EQ(abertosNoMotor("MON$TRANSACTIONS"), 0) << caso;
    }

    std::int64_t conta(const QString& sql) {
        Consulta q(conexao_);
        q.setTexto(sql);
        q.abre();
        return q.campoInteiro(q.colunas().first());
    }

    // Runs `acao`, which must fail with `tipo` and `codigo`; returns the failure's message.
    static QString falhaCom(const std::function<void()>& acao, TipoFalha tipo, std::int64_t codigo,
                            const char* caso) {
        try {
            acao();
        } catch (const EBancoDados& e) {
            EXPECT_EQ(e.tipo(), tipo) << caso << ": " << e.what();
            EXPECT_EQ(e.codigoMotor(), codigo) << caso << ": " << e.what();
            return e.mensagem();
        }
        ADD_FAILURE() << caso << ": não falhou";
        return QString();
    }

    static std::unique_ptr<teste::BancoTeste> banco_;
    std::shared_ptr<teste::FalhasDriver> falhas_ = std::make_shared<teste::FalhasDriver>();
    Conexao conexao_{teste::fabricaComFalhas(falhas_)};
};

std::unique_ptr<teste::BancoTeste> FalhasBanco::banco_;

// A statement that writes: the execute or the commit fails; the transaction is rolled back, the
// failure raised as the driver gave it, and nothing was written. The pending inserts keep the
// failed row, and the rows after it, for a later apply.
TEST_F(FalhasBanco, FailedWriteIsUndone) {
    enum class Via { Executa, Aplica };
    struct Caso {
        const char* nome;
        Via via;
        ChamadaDriver chamada;
        int vez;
        TipoFalha tipo;
        int gravadas;  // rows in T_REG after the failure
        int pendentes; // rows still pending
    };
    const Caso casos[] = {
        {"executa: o comando falha", Via::Executa, ChamadaDriver::Executa, 1, TipoFalha::Comando, 0, 0},
        {"executa: a confirmação falha", Via::Executa, ChamadaDriver::Confirma, 1, TipoFalha::Transacao, 0,
         0},
        {"aplica: a primeira inserção falha", Via::Aplica, ChamadaDriver::Executa, 1, TipoFalha::Comando, 0,
         3},
        {"aplica: a confirmação da primeira falha", Via::Aplica, ChamadaDriver::Confirma, 1,
         TipoFalha::Transacao, 0, 3},
        {"aplica: a confirmação da segunda falha", Via::Aplica, ChamadaDriver::Confirma, 2,
         TipoFalha::Transacao, 1, 2},
        {"aplica: a terceira não começa", Via::Aplica, ChamadaDriver::IniciaTransacao, 3,
         TipoFalha::Transacao, 2, 1},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        limpa(QStringLiteral("DELETE FROM T_REG"));
        Consulta reg(conexao_);
        reg.setCamposDeclarados({{"COD_LOJA", CampoDeclarado::Tipo::Inteiro, 0, true, "Loja"}});
        reg.setTabelaAtualizacao(QStringLiteral("T_REG"));
        reg.setTexto(QStringLiteral("SELECT COD_LOJA, STATUS FROM T_REG"));
        Consulta ins(conexao_);
        ins.setTexto(QStringLiteral("INSERT INTO T_REG (COD_LOJA, STATUS) VALUES (:L, 'NC')"));
        ins.setParametro("L", std::int64_t{1});
        std::function<void()> acao = [&] { ins.executa(); };
        if (caso.via == Via::Aplica) {
            reg.abre();
            for (std::int64_t loja = 1; loja <= 3; ++loja) {
                reg.acrescenta();
                reg.setCampo("COD_LOJA", loja);
                reg.grava();
            }
            acao = [&] { reg.aplicaAtualizacoes(); };
        }

        falhas_->arma(caso.chamada, caso.vez, teste::falhaDeRede(caso.tipo));
        falhaCom(acao, caso.tipo, teste::CodigoFalhaDeRede, caso.nome);
        EXPECT_TRUE(falhas_->disparou());
        // Every transaction that began was rolled back by the layer, the failed one included.
        EXPECT_EQ(falhas_->chamadas(ChamadaDriver::Desfaz),
                  caso.chamada == ChamadaDriver::IniciaTransacao ? 0 : 1);
        nadaAbertoNoMotor(caso.nome);
        EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM T_REG")), caso.gravadas);
        EXPECT_EQ(reg.atualizacoesPendentes(), caso.pendentes);

        // Once the failure is gone, what was left is written, once.
        acao();
        EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM T_REG")), caso.via == Via::Aplica ? 3 : 1);
        EXPECT_EQ(reg.atualizacoesPendentes(), 0);
    }
}

// The Nth fetch fails: the failure is raised, the statement closes and its cursor and transaction
// are gone from the engine; opened again it reads every row.
TEST_F(FalhasBanco, FailedFetchClosesTheQuery) {
    struct Caso {
        const char* nome;
        int vez;
        std::function<void(Consulta&)> acao;
    };
    const Caso casos[] = {
        {"a primeira linha, ao abrir", 1, [](Consulta& q) { q.abre(); }},
        {"a terceira, ao avançar", 3,
         [](Consulta& q) {
             q.abre();
             q.proximo();
             q.proximo();
         }},
        {"a quinta, ao localizar", 5,
         [](Consulta& q) {
             q.abre();
             q.localiza("ID", std::int64_t{8});
         }},
        {"a sétima, ao carregar mais", 7,
         [](Consulta& q) {
             q.abre();
             q.carregaMais(20);
         }},
        {"a do fim, ao contar as linhas", 11,
         [](Consulta& q) {
             q.abre();
             q.carregaMais(20);
         }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Consulta q(conexao_);
        q.setTexto(QStringLiteral("SELECT ID FROM T_VALOR ORDER BY ID"));
        falhas_->arma(ChamadaDriver::Busca, caso.vez, teste::falhaDeRede(TipoFalha::Comando));
        falhaCom([&] { caso.acao(q); }, TipoFalha::Comando, teste::CodigoFalhaDeRede, caso.nome);
        EXPECT_EQ(falhas_->chamadas(ChamadaDriver::Busca), caso.vez);
        EXPECT_FALSE(q.aberta());
        EXPECT_EQ(q.linhasCarregadas(), 0);
        nadaAbertoNoMotor(caso.nome);

        q.abre();
        int n = 0;
        for (; !q.eof(); q.proximo()) {
            EXPECT_EQ(q.campoInteiro("ID"), ++n);
        }
        EXPECT_EQ(n, 10);
    }
}

// The update table goes into the INSERT's text: without one, or with anything but a table name,
// nothing reaches the engine and the rows stay pending; a table the engine does not know fails
// there. Either way the rows can be written once the table is right.
TEST_F(FalhasBanco, MissingOrInvalidUpdateTableKeepsTheRowsPending) {
    struct Caso {
        const char* tabela;
        std::int64_t codigo; // 0: refused by the layer
    };
    const Caso casos[] = {
        {"", 0},
        {"   ", 0},
        {"T_REG; DELETE FROM T_VALOR", 0},
        {"T_REG (COD_LOJA)", 0},
        {"T_REG --", 0},
        {"1T_REG", 0},
        {"\"T_REG\"", 0},
        {"T_NAO_EXISTE", isc_dsql_error}, // Table unknown
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.tabela);
        limpa(QStringLiteral("DELETE FROM T_REG"));
        Consulta reg(conexao_);
        reg.setTexto(QStringLiteral("SELECT COD_LOJA FROM T_REG"));
        reg.setTabelaAtualizacao(QString::fromUtf8(caso.tabela));
        reg.abre();
        reg.aplicaAtualizacoes(); // nothing pending: nothing to check, nothing to write
        for (std::int64_t loja = 1; loja <= 2; ++loja) {
            reg.acrescenta();
            reg.setCampo("COD_LOJA", loja);
        }
        falhas_->zera();
        const QString mensagem =
            falhaCom([&] { reg.aplicaAtualizacoes(); }, TipoFalha::Comando, caso.codigo, caso.tabela);
        if (caso.codigo == 0) {
            EXPECT_TRUE(mensagem.contains(QStringLiteral("Tabela de atualização inválida")))
                << mensagem.toStdString();
            EXPECT_EQ(falhas_->chamadas(ChamadaDriver::IniciaTransacao), 0);
        } else {
            EXPECT_TRUE(mensagem.contains(QStringLiteral("T_NAO_EXISTE"))) << mensagem.toStdString();
        }
        EXPECT_EQ(reg.atualizacoesPendentes(), 2);
        nadaAbertoNoMotor(caso.tabela);
        EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM T_VALOR")), 10);

        reg.setTabelaAtualizacao(QStringLiteral("T_REG"));
        reg.aplicaAtualizacoes();
        EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM T_REG")), 2);
    }
}

// A text parameter travels as one VARCHAR of at most 32 765 bytes, the engine's limit; the layer
// counts the bytes of its UTF-8 form and refuses a longer one itself, before it is sent, with a
// message that says how long it was.
TEST_F(FalhasBanco, TextParameterBeyondTheEngineLimitIsRefusedBeforeItIsSent) {
    struct Caso {
        const char* nome;
        QString texto;
        bool aceito;
    };
    const Caso casos[] = {
        {"no limite", QString(32765, u'a'), true},
        {"um byte além", QString(32766, u'a'), false},
        {"acentos no limite", QString(10921, u'€') + QStringLiteral("ab"), true},
        {"acentos: menos caracteres, bytes demais", QString(10922, u'€'), false},
        {"vazio", QString(), true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const qsizetype bytes = caso.texto.toUtf8().size();
        Consulta le(conexao_);
        le.setTexto(
            QStringLiteral("SELECT OCTET_LENGTH(CAST(:T AS VARCHAR(32765) CHARACTER SET OCTETS)) AS N "
                           "FROM RDB$DATABASE"));
        le.setParametro("T", caso.texto);
        Consulta grava(conexao_);
        grava.setTexto(QStringLiteral("INSERT INTO T_TEXTO (TXT) VALUES (:T)"));
        grava.setParametro("T", caso.texto);
        if (caso.aceito) {
            le.abre();
            EXPECT_EQ(le.campoInteiro("N"), bytes);
            grava.executa();
            le.fecha();
            Consulta volta(conexao_);
            volta.setTexto(QStringLiteral("SELECT TXT FROM T_TEXTO"));
            volta.abre();
            EXPECT_EQ(volta.campoTexto("TXT"), caso.texto);
            limpa(QStringLiteral("DELETE FROM T_TEXTO"));
            continue;
        }
        for (const auto& [via, acao] :
             {std::pair<const char*, std::function<void()>>{"abre", [&] { le.abre(); }},
              {"executa", [&] { grava.executa(); }}}) {
            falhas_->zera();
            const QString mensagem = falhaCom(acao, TipoFalha::Conversao, 0, via);
            EXPECT_TRUE(mensagem.contains(QString::number(bytes))) << via << ": " << mensagem.toStdString();
            EXPECT_FALSE(le.aberta());
            nadaAbertoNoMotor(via);
        }
        EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM T_TEXTO")), 0);
    }
}

// A column the layer cannot read (an array) fails the statement as it opens, whether or not a row
// holds a value, with the column's name.
TEST_F(FalhasBanco, UnsupportedColumnTypeIsRefused) {
    for (const char* sql : {"SELECT ID, M FROM T_MATRIZ", "SELECT M FROM T_MATRIZ WHERE ID = 0"}) {
        SCOPED_TRACE(sql);
        Consulta q(conexao_);
        q.setTexto(QString::fromUtf8(sql));
        const QString mensagem = falhaCom([&] { q.abre(); }, TipoFalha::Conversao, 0, sql);
        EXPECT_TRUE(mensagem.contains(QStringLiteral("coluna M"))) << mensagem.toStdString();
        EXPECT_FALSE(q.aberta());
        nadaAbertoNoMotor(sql);
    }
}

// Failures the engine reports keep their code, whatever its wording.
TEST_F(FalhasBanco, EngineFailuresKeepTheirCode) {
    struct Caso {
        const char* sql;
        TipoFalha tipo;
        std::int64_t codigo;
    };
    const Caso casos[] = {
        {"SELEC ID FROM T_VALOR", TipoFalha::Comando, isc_dsql_error},
        {"INSERT INTO T_VALOR (ID) VALUES (1)", TipoFalha::Comando, isc_unique_key_violation},
        {"INSERT INTO T_REG (COD_LOJA) VALUES (NULL)", TipoFalha::Comando, isc_not_valid},
        {"INSERT INTO T_REG (COD_LOJA) VALUES ('x')", TipoFalha::Comando, isc_convert_error},
        {"INSERT INTO T_REG (COD_LOJA, STATUS) VALUES (1, '12345678901234')", TipoFalha::Comando,
         isc_arith_except}, // string right truncation
    };
    for (const Caso& caso : casos) {
        Consulta q(conexao_);
        q.setTexto(QString::fromUtf8(caso.sql));
        falhaCom([&] { q.executa(); }, caso.tipo, caso.codigo, caso.sql);
        nadaAbertoNoMotor(caso.sql);
    }
}

} // namespace
