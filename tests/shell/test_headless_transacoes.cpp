// The service on a database that a chain shares: between request files and while it is idle, it
// holds no transaction that the engine counts against its garbage collection, so the record
// versions other programs leave behind are collected while it runs. Seen from another session,
// in the server's monitoring tables. Skipped without the test server.
#include "data/DM.h"
#include "platform/db/Consulta.h"
#include "support/FirebirdTeste.h"
#include "support/HeadlessTeste.h"

#include <QThread>
#include <gtest/gtest.h>

namespace {

// A transaction of the service's session as the monitoring tables show it.
struct TransacaoVista {
    std::int64_t numero = 0;
    bool somenteLeitura = false;
    int isolamento = 0; // MON$ISOLATION_MODE: 0 consistency, 1 concurrency, 2 and 3 read committed
};

class Monitor {
public:
    explicit Monitor(const InstalacaoHeadless& inst) : dm_(inst.conectaBanco()) {}

    // Every transaction of the sessions that process `pid` holds. Each reading opens a fresh
    // transaction, and with it a fresh picture of the monitoring tables.
    std::vector<TransacaoVista> transacoesDe(qint64 pid) {
        db::Consulta q(dm_->FCnxGestao);
        q.setTexto(
            QStringLiteral("SELECT T.MON$TRANSACTION_ID AS NUMERO, T.MON$READ_ONLY AS SOMENTE_LEITURA, "
                           "T.MON$ISOLATION_MODE AS ISOLAMENTO FROM MON$TRANSACTIONS T "
                           "JOIN MON$ATTACHMENTS A ON A.MON$ATTACHMENT_ID = T.MON$ATTACHMENT_ID "
                           "WHERE A.MON$REMOTE_PID = :PID"));
        q.setParametro(QStringLiteral("PID"), std::int64_t{pid});
        std::vector<TransacaoVista> r;
        for (q.abre(); !q.eof(); q.proximo()) {
            r.push_back({q.campoInteiro(QStringLiteral("NUMERO")),
                         q.campoInteiro(QStringLiteral("SOMENTE_LEITURA")) == 1,
                         static_cast<int>(q.campoInteiro(QStringLiteral("ISOLAMENTO")))});
        }
        return r;
    }

    int sessoesDe(qint64 pid) {
        return static_cast<int>(um(QStringLiteral("SELECT COUNT(*) AS N FROM MON$ATTACHMENTS WHERE "
                                                  "MON$REMOTE_PID = %1")
                                       .arg(pid)));
    }

    std::int64_t oldestSnapshot() {
        return um(QStringLiteral("SELECT MON$OLDEST_SNAPSHOT AS N FROM MON$DATABASE"));
    }

    // One committed update of a customer row, as another program of the chain makes them; the
    // number of its transaction.
    std::int64_t atualizaCliente() {
        db::Conexao& c = dm_->FCnxGestao;
        c.iniciaTransacaoMantendoSessao();
        db::Consulta atualiza(c);
        atualiza.setTexto(
            QStringLiteral("UPDATE TAB_CLIENTE SET NUM_FONE = NUM_FONE WHERE NUM_CGC = '52998224725'"));
        atualiza.executa();
        db::Consulta numero(c);
        numero.setTexto(QStringLiteral("SELECT CURRENT_TRANSACTION AS N FROM RDB$DATABASE"));
        numero.abre();
        const std::int64_t n = numero.campoInteiro(QStringLiteral("N"));
        numero.fecha();
        c.confirmaTransacao();
        return n;
    }

private:
    std::int64_t um(const QString& sql) {
        db::Consulta q(dm_->FCnxGestao);
        q.setTexto(sql);
        q.abre();
        return q.campoInteiro(QStringLiteral("N"));
    }

    std::unique_ptr<TDM> dm_;
};

// Read-only read-committed transactions are the only kind the engine leaves out of its count.
::testing::AssertionResult nenhumaRetemVersoes(const std::vector<TransacaoVista>& transacoes) {
    for (const TransacaoVista& t : transacoes) {
        if (!t.somenteLeitura || (t.isolamento != 2 && t.isolamento != 3)) {
            return ::testing::AssertionFailure() << "transaction " << t.numero << " read-only "
                                                 << t.somenteLeitura << " isolation " << t.isolamento;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(HeadlessTransacoes, NoTransactionHoldsBackOldRecordVersionsBetweenFilesOrWhileIdle) {
    InstalacaoHeadless inst(ProgramaHeadless::Quelvanod);
    if (!inst.usaServidor()) {
        GTEST_SKIP() << teste::motivoSemServidor().toStdString();
    }
    inst.gravaSconf();
    ProcessoHeadless servico(inst,
                             inst.argumentos({QStringLiteral("--headless"), QStringLiteral("--debug")}));
    ASSERT_TRUE(servico.inicia());
    ASSERT_TRUE(servico.esperaAtivo()) << servico.relato().toStdString();
    Monitor monitor(inst);

    // Idle, with the history of the day loaded.
    ASSERT_EQ(monitor.sessoesDe(servico.pid()), 1);
    EXPECT_TRUE(nenhumaRetemVersoes(monitor.transacoesDe(servico.pid())));

    // Between files: each answered and registered.
    for (int i = 1; i <= 3; ++i) {
        const QString nome = QStringLiteral("RETAG.00%1").arg(i);
        inst.deixaPedido(nome, {linhaClienteDemo(QStringLiteral("00000%1").arg(i))});
        ASSERT_TRUE(esperaAte([&] { return inst.linhasRegistro() == i; })) << servico.relato().toStdString();
        EXPECT_TRUE(inst.existe(inst.recebe, nome));
        EXPECT_TRUE(nenhumaRetemVersoes(monitor.transacoesDe(servico.pid()))) << "after file " << i;
    }

    // Another program updates a customer 300 times; the oldest snapshot follows it.
    const std::int64_t primeira = monitor.atualizaCliente();
    for (int i = 1; i < 300; ++i) {
        monitor.atualizaCliente();
    }
    const std::int64_t ultima = monitor.atualizaCliente();
    ASSERT_GT(ultima, primeira + 290);
    EXPECT_GT(monitor.oldestSnapshot(), primeira);
    EXPECT_TRUE(nenhumaRetemVersoes(monitor.transacoesDe(servico.pid())));

    // Idle for a while: still nothing held.
    QThread::msleep(1500);
    EXPECT_TRUE(nenhumaRetemVersoes(monitor.transacoesDe(servico.pid())));
    EXPECT_GE(monitor.oldestSnapshot(), ultima);
    EXPECT_TRUE(servico.rodando()) << servico.relato().toStdString();
}

} // namespace
