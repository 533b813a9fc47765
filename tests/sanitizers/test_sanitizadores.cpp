// The leak suppressions of the sanitizer run (scripts/sanitizers/lsan.supp) name only what the
// libraries keep; a leak in our own code must still fail the run, wherever it runs from.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <gtest/gtest.h>

TEST(SupressoesVazamento, ALeakInOurOwnCodeIsStillReportedWhereverItRunsFrom) {
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    // The settings of scripts/test-sanitizers.sh that decide what is reported.
    ambiente.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=1"));
    ambiente.insert(
        QStringLiteral("LSAN_OPTIONS"),
        QStringLiteral("suppressions=" QUELVANO_SOURCE_DIR "/scripts/sanitizers/lsan.supp:use_tls=0"));
    QProcess programa;
    programa.setProcessEnvironment(ambiente);
    programa.setProcessChannelMode(QProcess::MergedChannels);
    programa.start(QStringLiteral(QUELVANO_VAZAMENTO_EXE), QStringList());
    ASSERT_TRUE(programa.waitForFinished(120000)) << "the program did not end";
    const QString saida = QString::fromLocal8Bit(programa.readAll());

    EXPECT_NE(programa.exitCode(), 0) << qPrintable(saida);
    EXPECT_TRUE(saida.contains(QStringLiteral("ERROR: LeakSanitizer: detected memory leaks")))
        << qPrintable(saida);
    for (const char* funcao : {"vazaNoMain", "vazaNoLacoDeEventos", "vazaNaThread"}) {
        EXPECT_TRUE(saida.contains(QLatin1String(funcao))) << funcao << " not reported:\n"
                                                           << qPrintable(saida);
    }
}
