// The service as the chain's monitoring sees it from afar: the figures a node exporter serves from
// the service's metrics file, the status line the service manager shows, and the priority of each
// journal line, over a few requests of each kind and one database outage.

#include "platform/VersaoExe.h"
#include "support/ExportadorTeste.h"
#include "support/FirebirdTeste.h"
#include "support/HeadlessTeste.h"
#include "support/SocketNotificacao.h"
#include "support/exchange_linhas.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <gtest/gtest.h>

namespace {

const QString ErroReconexao = QStringLiteral("Erro ao tentar reconectar-se ao banco de dados ");

QString comRegistro(const QString& linha, const QString& registro) {
    return comTexto(linha, 10, registro);
}

// The environment of `inst` with the metrics file and the manager's socket.
QStringList ambienteCom(const InstalacaoHeadless& inst, const QString& arquivoMetricas,
                        const SocketNotificacao& socket) {
    QStringList ambiente;
    for (const QString& v : inst.ambiente()) {
        if (!v.startsWith(QStringLiteral("QUELVANO_METRICS_FILE="))) {
            ambiente << v;
        }
    }
    return ambiente << QStringLiteral("QUELVANO_METRICS_FILE=") + arquivoMetricas << socket.variavel();
}

double valor(const QMap<QString, QString>& amostras, const QString& serie) {
    return amostras.contains(serie) ? amostras.value(serie).toDouble() : -1;
}

TEST(ServicoMetricas, TheExporterServesEachFigureTheStatusLineFollowsAndJournalLinesCarryTheirPriority) {
    if (ExportadorTeste::programa().isEmpty()) {
        GTEST_SKIP() << "prometheus-node-exporter is not installed";
    }
    InstalacaoHeadless inst(ProgramaHeadless::Quelvanod);
    if (!inst.usaServidor()) {
        GTEST_SKIP() << teste::motivoSemServidor().toStdString();
    }
    // The cheque registry on, so that consultations look it up.
    const QString registro = QDir(inst.base.pasta()).filePath(QStringLiteral("ccf.mdb"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUELVANO_FIXTURES_DIR "/ccf.mdb"), registro));
    inst.sconf.campos[15] = registro;
    inst.gravaSconf();
    inst.gravaIni({{QStringLiteral("integracaoCheques"), QStringLiteral("1")}});

    ExportadorTeste exportador;
    QString erro;
    ASSERT_TRUE(exportador.inicia(erro)) << erro.toStdString();
    const QString arquivo = QDir(exportador.pasta()).filePath(QStringLiteral("quelvano.prom"));
    SocketNotificacao socket;
    const qint64 antes = QDateTime::currentSecsSinceEpoch();
    ProcessoHeadless servico(inst.exe, {}, ambienteCom(inst, arquivo, socket));
    ASSERT_TRUE(servico.inicia());
    ASSERT_TRUE(socket.espera(QStringLiteral("READY=1"))) << servico.relato().toStdString();

    // One request of each record.
    const QString cliente = linhaClienteDemo();
    const QList<QPair<QString, QString>> pedidos = {
        {QStringLiteral("RETAG.001"), cliente},
        {QStringLiteral("RETAG.002"), comRegistro(cliente, QStringLiteral("02"))},
        {QStringLiteral("RETAG.003"), comRegistro(cliente, QStringLiteral("03"))},
        {QStringLiteral("RETAG.004"), linhaSenha(QStringLiteral("000004"), QStringLiteral("52998224725"),
                                                 QStringLiteral("0001"), QStringLiteral("XXXXXXXXXXXX"))},
    };
    for (const auto& pedido : pedidos) {
        const QString& nome = pedido.first;
        inst.deixaPedido(nome, {pedido.second});
        ASSERT_TRUE(esperaAte([&] { return inst.existe(inst.recebe, nome); }))
            << servico.relato().toStdString();
    }

    // An outage: the request waits, the line says since when the database is being re-connected.
    inst.tiraBancoDoAr();
    inst.deixaPedido(QStringLiteral("RETAG.005"), {cliente});
    ASSERT_TRUE(servico.esperaErro(ErroReconexao)) << servico.relato().toStdString();
    auto ultimoStatus = [&socket] {
        const auto linhas = socket.comPrefixo(QStringLiteral("STATUS="));
        return linhas.isEmpty() ? QString() : linhas.last().second;
    };
    ASSERT_TRUE(esperaAte([&] {
        return ultimoStatus().contains(QStringLiteral("; banco reconectando desde "));
    })) << ultimoStatus().toStdString();
    EXPECT_TRUE(ultimoStatus().contains(QStringLiteral(", último erro: "))) << ultimoStatus().toStdString();
    inst.voltaBancoAoAr();
    ASSERT_TRUE(esperaAte([&] { return inst.existe(inst.recebe, QStringLiteral("RETAG.005")); }, 60000))
        << servico.relato().toStdString();
    ASSERT_TRUE(esperaAte([&] {
        return ultimoStatus().startsWith(QStringLiteral("Troca ativada; 5 respostas hoje, a última às ")) &&
               ultimoStatus().endsWith(QStringLiteral("; banco conectado; CheqSAT conectado"));
    })) << ultimoStatus().toStdString();

    // The figures, as the exporter serves them once the service has written them again.
    QMap<QString, QString> amostras;
    QString texto;
    ASSERT_TRUE(esperaAte(
        [&] {
            amostras = exportador.coleta(&texto);
            return valor(amostras,
                         QStringLiteral("quelvano_requests_total{outcome=\"answered\",record=\"01\"}")) == 2;
        },
        30000))
        << texto.toStdString();
    EXPECT_EQ(valor(amostras, QStringLiteral("node_textfile_scrape_error")), 0) << texto.toStdString();
    struct Caso {
        const char* serie;
        double esperado;
    };
    const Caso exatos[] = {
        {"quelvano_requests_total{outcome=\"answered\",record=\"02\"}", 1},
        {"quelvano_requests_total{outcome=\"answered\",record=\"03\"}", 1},
        {"quelvano_requests_total{outcome=\"answered\",record=\"05\"}", 1},
        {"quelvano_answer_duration_seconds_count", 5},
        {"quelvano_answer_duration_seconds_bucket{le=\"+Inf\"}", 5},
        {"quelvano_database_reconnecting_since_timestamp_seconds", 0},
        {"quelvano_cheque_registry_lookup_failures_total", 0},
        {"quelvano_exchange_active", 1},
    };
    for (const Caso& c : exatos) {
        EXPECT_EQ(valor(amostras, QString::fromUtf8(c.serie)), c.esperado) << c.serie << "\n"
                                                                           << texto.toStdString();
    }
    const Caso minimos[] = {
        {"quelvano_database_call_duration_seconds_count", 5}, {"quelvano_database_reopens_total", 1},
        {"quelvano_database_reopen_failures_total", 1},       {"quelvano_error_list_entries_total", 1},
        {"quelvano_cheque_registry_lookups_total", 3},        {"quelvano_answer_duration_seconds_sum", 0},
    };
    for (const Caso& c : minimos) {
        EXPECT_GE(valor(amostras, QString::fromUtf8(c.serie)), c.esperado) << c.serie << "\n"
                                                                           << texto.toStdString();
    }
    const double inicio = valor(amostras, QStringLiteral("quelvano_start_time_seconds"));
    EXPECT_GE(inicio, static_cast<double>(antes) - 1) << texto.toStdString();
    EXPECT_GE(valor(amostras, QStringLiteral("quelvano_last_answer_timestamp_seconds")), inicio)
        << texto.toStdString();
    EXPECT_EQ(valor(amostras, QStringLiteral("quelvano_build_info{version=\"") + BuscaVersaoExe() + "\"}"), 1)
        << texto.toStdString();
    // Readable by the exporter's own user.
    EXPECT_TRUE(QFileInfo(arquivo).permissions().testFlag(QFileDevice::ReadOther));

    // Each journal line ranked: the failed re-open as an error, the replies as information.
    EXPECT_EQ(servico.linhasJornal().size(), 5) << servico.relato().toStdString();
    const QStringList erros = servico.linhasPrioridade(3);
    EXPECT_FALSE(erros.filter(ErroReconexao).isEmpty()) << servico.relato().toStdString();
    for (const QString& linha : servico.erros().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        EXPECT_TRUE(linha.size() > 3 && linha.at(0) == u'<' && linha.at(2) == u'>') << linha.toStdString();
    }

    // The line changed at most once a second, and was sent only when it changed.
    const auto linhas = socket.comPrefixo(QStringLiteral("STATUS="));
    for (qsizetype i = 1; i < linhas.size(); ++i) {
        EXPECT_NE(linhas[i].second, linhas[i - 1].second) << linhas[i].second.toStdString();
        // The kernel's arrival times: a second between two looks, less a scheduling hiccup.
        EXPECT_GE(linhas[i].first - linhas[i - 1].first, 900) << linhas[i].second.toStdString();
    }

    servico.sinal(SIGTERM);
    ASSERT_TRUE(servico.esperaFim()) << servico.relato().toStdString();
    EXPECT_EQ(servico.codigoSaida(), 0);
}

} // namespace
