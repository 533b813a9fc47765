// The alert rules the README gives the chain's IT team: valid for Prometheus, firing for exactly
// the stores they are meant for (promtool's unit tests), shown whole in the README, and written
// over figures the service really exports.

#include "shell/TextoMetricas.h"
#include "util/MetricasServico.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

const QString Regras = QStringLiteral(QUELVANO_SOURCE_DIR "/docs/quelvano-alertas.rules.yml");
const QString TestesRegras = QStringLiteral(QUELVANO_SOURCE_DIR "/tests/fixtures/quelvano-alertas.test.yml");

// A file that cannot be opened reads the same as an empty one, so each caller needs a check of its
// own that there was something to read.
QString leTexto(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(RegrasAlerta, PromtoolAcceptsTheRulesAndTheirUnitTestsPass) {
    const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
    if (promtool.isEmpty()) {
        GTEST_SKIP() << "promtool (Debian's prometheus package) is not installed";
    }
    // The first command looks at the rules file alone; the second runs the cases of the fixture
    // file.
    const QStringList comandos[] = {{QStringLiteral("check"), QStringLiteral("rules"), Regras},
                                    {QStringLiteral("test"), QStringLiteral("rules"), TestesRegras}};
    for (const QStringList& argumentos : comandos) {
        QProcess p;
        // Merged so that the search for SUCCESS and the failure message cover both output streams.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(promtool, argumentos);
        ASSERT_TRUE(p.waitForFinished(120000)) << argumentos.join(u' ').toStdString();
        const QString saida = QString::fromUtf8(p.readAll());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << argumentos.join(u' ').toStdString() << "\n" << saida.toStdString();
        EXPECT_TRUE(saida.contains(QStringLiteral("SUCCESS"))) << saida.toStdString();
    }
}

TEST(RegrasAlerta, TheReadmeShowsTheRulesFileWhole) {
    const QString regras = leTexto(Regras);
    ASSERT_FALSE(regras.isEmpty());
    // The match is exact, down to spaces. The closing fence follows the text directly, so the
    // rules file's own last newline is what puts the fence on a line of its own.
    EXPECT_TRUE(leTexto(QStringLiteral(QUELVANO_SOURCE_DIR "/README.md"))
                    .contains(QStringLiteral("```yaml\n") + regras + QStringLiteral("```\n")))
        << "README.md must quote docs/quelvano-alertas.rules.yml in a yaml block";
}

TEST(RegrasAlerta, EveryFigureTheRulesReadIsOneTheServiceExports) {
    // Freshly built figures are enough, as only the names on the TYPE lines are used.
    const QString exportadas = QString::fromUtf8(TextoMetricas(MetricasServico()));
    QSet<QString> familias;
    // Without MultilineOption, ^ would match only at the very start of the text. "# TYPE
    // quelvano_exchange_active gauge" yields quelvano_exchange_active.
    const QRegularExpression tipo(QStringLiteral("^# TYPE (\\S+) "), QRegularExpression::MultilineOption);
    for (auto it = tipo.globalMatch(exportadas); it.hasNext();) {
        familias.insert(it.next().captured(1));
    }
    int lidas = 0;
    // Names are taken whole from anywhere in the file, YAML comments included. A histogram series
    // ending in _bucket is not cut back to its family, so it passes only if a TYPE line carries
    // that full name.
    const QRegularExpression nome(QStringLiteral("\\bquelvano_[a-z_]+\\b"));
    for (auto it = nome.globalMatch(leTexto(Regras)); it.hasNext();) {
        const QString n = it.next().captured(0);
        ++lidas;
        EXPECT_TRUE(familias.contains(n)) << n.toStdString();
    }
    // An unreadable rules file, or one without such names, would skip the loop and pass unnoticed.
    EXPECT_GT(lidas, 0);
}

} // namespace
