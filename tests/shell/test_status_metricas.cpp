// The texts the service gives its monitoring: the status line, and the figures in the exposition
// format.

#include "shell/EscritaMetricas.h"
#include "shell/LinhaStatus.h"
#include "shell/TextoMetricas.h"
#include "util/MetricasServico.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// LinhaStatus receives the current day as an argument, so a fixed date makes the expected texts
// independent of the clock.
const QDate Hoje(2026, 12, 15);

TEST(LinhaStatus, TellsTheExchangeTheAnswersTheDatabaseAndTheChequeRegistry) {
    struct Caso {
        const char* nome;
        // The cases fill it in order: exchange on, answers today, last answer, re-connecting
        // since, last connection error, state of the cheque registry. A default-built value gives
        // the "just started" line.
        FatosStatus fatos;
        const char* linha;
    };
    // Single-digit hour, minute and second show the zero padding: 09:05:07.
    const QDateTime manha(Hoje, QTime(9, 5, 7));
    const QDateTime ontem(Hoje.addDays(-1), QTime(22, 0, 1));
    // A moment on Hoje is written as a time alone, one on another day with its date, as in
    // 14/12/2026 22:00:01. A null last answer drops its clause, a null re-connecting time means
    // the database is connected, and an empty error drops the "último erro" part. The count is
    // worded apart for none, one and several.
    const Caso casos[] = {
        {"just started", {}, "Troca desativada; nenhuma resposta hoje; banco conectado; CheqSAT desligado"},
        {"one answer",
         {true, 1, manha, {}, {}, FatosStatus::Cheques::Conectado},
         "Troca ativada; 1 resposta hoje, a última às 09:05:07; banco conectado; CheqSAT conectado"},
        {"several answers, the last yesterday's",
         {true, 0, ontem, {}, {}, FatosStatus::Cheques::ForaDoAr},
         "Troca ativada; nenhuma resposta hoje, a última em 14/12/2026 22:00:01; banco conectado; "
         "CheqSAT fora do ar"},
        {"re-connecting, the error's first line only",
         {true, 12, manha, manha, "connection lost\nsecond line", FatosStatus::Cheques::SemConexao},
         "Troca ativada; 12 respostas hoje, a última às 09:05:07; banco reconectando desde 09:05:07, "
         "último erro: connection lost; CheqSAT sem conexão"},
        {"re-connecting since yesterday, no error text",
         {false, 0, {}, ontem, {}, FatosStatus::Cheques::Desligado},
         "Troca desativada; nenhuma resposta hoje; banco reconectando desde 14/12/2026 22:00:01; "
         "CheqSAT desligado"},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(LinhaStatus(c.fatos, Hoje), QString::fromUtf8(c.linha)) << c.nome;
    }
}

TEST(LinhaStatus, ALongErrorIsCutSoTheLineStaysShort) {
    FatosStatus f;
    f.reconectandoDesde = QDateTime(Hoje, QTime(8, 0));
    f.ultimoErroConexao = QString(1000, u'x');
    // The 120 characters leave room for the fixed wording around the error; uncut, the 1000
    // characters of error would have to fit as well.
    EXPECT_LT(LinhaStatus(f, Hoje).size(), LimiteErroStatus + 120);
}

TEST(HistogramaTempo, EachTimeCountsInEveryBucketFromItsOwnOnAndBeyondTheLastOnlyInTheTotal) {
    HistogramaTempo h({0.01, 0.1, 1});
    // Buckets are cumulative. 0 and 10 ms fit 0.01 s, 11 and 100 ms raise the 0.1 s bucket to 4,
    // 999 and 1000 ms raise the 1 s bucket to 6, and 5000 ms shows only in the total of 7. The sum
    // is 7120 ms, or 7.12 s.
    for (const int ms : {0, 10, 11, 100, 999, 1000, 5000}) {
        h.registra(std::chrono::milliseconds(ms));
    }
    EXPECT_EQ(h.ateLimite(0), 2u); // 0 and 10 ms: a bound holds a time equal to it
    EXPECT_EQ(h.ateLimite(1), 4u);
    EXPECT_EQ(h.ateLimite(2), 6u);
    EXPECT_EQ(h.quantidade(), 7u);
    EXPECT_DOUBLE_EQ(h.somaSegundos(), 7.12);
}

// Every sample line of the text: "name{labels} value".
QStringList amostras(const QByteArray& texto) {
    QStringList r;
    // Lines starting with # carry HELP and TYPE, not samples; skipping empty parts drops the piece
    // after a final newline.
    for (const QString& l : QString::fromUtf8(texto).split(u'\n', Qt::SkipEmptyParts)) {
        if (!l.startsWith(u'#')) {
            r << l;
        }
    }
    return r;
}

TEST(TextoMetricas, EveryFamilyHasHelpAndTypeCountersEndInTotalAndLabelValuesAreEscaped) {
    MetricasServico m;
    // The start is in milliseconds since the epoch and comes out in seconds, 1700000000.5. The
    // version holds a quote and a backslash, the characters whose escaping is checked below.
    m.defineInicio(1'700'000'000'500, QStringLiteral("1.2\"3\\4"));
    m.contaPedido(QStringLiteral("01"), MetricasServico::Resultado::Respondido);
    // An empty record code still gives a sample, with an empty label value.
    m.contaPedido(QString(), MetricasServico::Resultado::PassadoAdiante);
    m.contaReabertura(false, 1'700'000'100'000);
    const QByteArray texto = TextoMetricas(m);

    // The multiline option lets ^ and $ match at every line, so each TYPE line is found and not
    // just a text that consists of one.
    const QRegularExpression tipo(QStringLiteral("^# TYPE (\\S+) (counter|gauge|histogram)$"),
                                  QRegularExpression::MultilineOption);
    int familias = 0;
    for (auto it = tipo.globalMatch(QString::fromUtf8(texto)); it.hasNext();) {
        const auto achado = it.next();
        const QString nome = achado.captured(1);
        ++familias;
        // The space after the name keeps a longer family name with the same beginning from passing
        // for this one.
        EXPECT_TRUE(texto.contains("# HELP " + nome.toUtf8() + ' ')) << nome.toStdString();
        // Comparing the two truths checks both directions: a counter without _total fails, and so
        // does a gauge or histogram with it.
        EXPECT_EQ(achado.captured(2) == u"counter", nome.endsWith(QStringLiteral("_total")))
            << nome.toStdString();
        EXPECT_TRUE(nome.startsWith(QStringLiteral("quelvano_"))) << nome.toStdString();
    }
    // Without this the loop's checks would pass unnoticed on a text with no families.
    EXPECT_GT(familias, 0);
    const QStringList linhas = amostras(texto);
    EXPECT_TRUE(
        linhas.contains(QStringLiteral("quelvano_requests_total{record=\"01\",outcome=\"answered\"} 1")));
    EXPECT_TRUE(
        linhas.contains(QStringLiteral("quelvano_requests_total{record=\"\",outcome=\"passed_over\"} 1")));
    EXPECT_TRUE(linhas.contains(QStringLiteral("quelvano_build_info{version=\"1.2\\\"3\\\\4\"} 1")));
    EXPECT_TRUE(linhas.contains(QStringLiteral("quelvano_start_time_seconds 1700000000.5")));
    EXPECT_TRUE(
        linhas.contains(QStringLiteral("quelvano_database_reconnecting_since_timestamp_seconds 1700000100")));
    // Counting an answered request, as done above, does not set the time of the last answer; it
    // stays at 0.
    EXPECT_TRUE(linhas.contains(QStringLiteral("quelvano_last_answer_timestamp_seconds 0")));
}

} // namespace

namespace {

TEST(EscritaMetricas, TheFileComesFromTheSettingAndIsOffWhenTheSettingIsEmpty) {
    // The expected default depends on the machine running the test: the collector's file where the
    // folder exists, otherwise no path.
    const QString padrao = QFileInfo(QString::fromLatin1(TEscritaMetricas::PastaColetorTexto)).isDir()
                               ? QStringLiteral("/var/lib/prometheus/node-exporter/quelvano.prom")
                               : QString();
    struct Caso {
        const char* nome;
        QString valor; // null: unset
        QString caminho;
    };
    const Caso casos[] = {
        {"set", QStringLiteral("/srv/metricas/loja.prom"), QStringLiteral("/srv/metricas/loja.prom")},
        {"set empty", QStringLiteral(""), QString()},
        {"unset: the node exporter's folder where it exists", QString(), padrao},
    };
    for (const Caso& c : casos) {
        // Any other name reads as unset, so a path can only come from this one setting.
        const QString caminho = TEscritaMetricas::CaminhoConfigurado([&c](const QString& nome) {
            return nome == QStringLiteral("QUELVANO_METRICS_FILE") ? c.valor : QString();
        });
        // QString treats null and empty as equal, so either one counts as "no file" here.
        EXPECT_EQ(caminho, c.caminho) << c.nome;
    }
}

TEST(EscritaMetricas, AReaderOfTheOldFileKeepsItWholeWhileTheNewOneTakesItsName) {
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("quelvano.prom"));
    MetricasServico m;
    TEscritaMetricas escrita(m, caminho);
    // grava returns the error text, and an empty string means success.
    ASSERT_EQ(escrita.grava(), QString());
    const QByteArray antes = TextoMetricas(m);
    // Opened before the second write and read only after it. Had the file been rewritten in place,
    // this handle would see the new figures; replacing it by name leaves the old contents to
    // whoever has them open.
    QFile velho(caminho);
    ASSERT_TRUE(velho.open(QIODevice::ReadOnly));

    m.contaPedido(QStringLiteral("05"), MetricasServico::Resultado::Respondido);
    ASSERT_EQ(escrita.grava(), QString());
    EXPECT_EQ(velho.readAll(), antes);
    QFile novo(caminho);
    ASSERT_TRUE(novo.open(QIODevice::ReadOnly));
    EXPECT_EQ(novo.readAll(), TextoMetricas(m));
    // A collector running under another account needs this permission to read the file.
    EXPECT_TRUE(QFileInfo(caminho).permissions().testFlag(QFileDevice::ReadOther));
    // Hidden entries are listed too, so a leftover temporary file would show up.
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"quelvano.prom"});
}

TEST(EscritaMetricas, AFolderThatCannotBeWrittenIsToldOnceUntilAWriteSucceeds) {
    QTemporaryDir pasta;
    // Not created yet, so the first writes have no folder to go to.
    const QString subpasta = pasta.filePath(QStringLiteral("ainda-nao"));
    MetricasServico m;
    TEscritaMetricas escrita(m, subpasta + QStringLiteral("/quelvano.prom"));
    QStringList falhas;
    // Connected before inicia, so that a failure reported during the start is not missed.
    QObject::connect(&escrita, &TEscritaMetricas::falhou, [&falhas](const QString& e) { falhas << e; });
    escrita.inicia();
    // Covers a first write made from the event loop as well as one made inside inicia; either way
    // exactly one report is expected.
    QCoreApplication::processEvents();
    ASSERT_EQ(falhas.size(), 1);
    EXPECT_TRUE(falhas.first().startsWith(QStringLiteral("Não foi possível gravar as métricas em ")))
        << falhas.first().toStdString();
    // A repeated failure is still returned to the caller.
    EXPECT_FALSE(escrita.grava().isEmpty());
    ASSERT_TRUE(QDir().mkpath(subpasta));
    // The same object recovers once the folder exists; it needs no restart.
    EXPECT_EQ(escrita.grava(), QString());
}

} // namespace
