#include "platform/InstanciaUnica.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class InstanciaUnica : public ::testing::Test {
protected:
    QTemporaryDir pasta;
};

TEST_F(InstanciaUnica, SecondHolderOfTheSameNameIsRefusedUntilTheFirstEnds) {
    auto primeira = std::make_unique<TInstanciaUnica>(QStringLiteral("quelvano"), pasta.path());
    ASSERT_TRUE(primeira->adquirida());
    EXPECT_FALSE(primeira->ocupada());

    TInstanciaUnica segunda(QStringLiteral("quelvano"), pasta.path());
    EXPECT_TRUE(segunda.ocupada());
    EXPECT_FALSE(segunda.adquirida());

    // Another file name is another program.
    TInstanciaUnica outroNome(QStringLiteral("quelvano-copia"), pasta.path());
    EXPECT_TRUE(outroNome.adquirida());

    primeira.reset();
    TInstanciaUnica terceira(QStringLiteral("quelvano"), pasta.path());
    EXPECT_TRUE(terceira.adquirida());
}

TEST_F(InstanciaUnica, AnotherProcessSeesTheMarkAndTheMarkDiesWithItsHolder) {
    const QString arquivo = pasta.filePath(QStringLiteral("quelvano.lock"));
    {
        TInstanciaUnica marca(QStringLiteral("quelvano"), pasta.path());
        ASSERT_TRUE(marca.adquirida());
        // flock(1) exits with 1 when it cannot take the lock at once.
        EXPECT_EQ(QProcess::execute(QStringLiteral("flock"),
                                    {QStringLiteral("-n"), arquivo, QStringLiteral("true")}),
                  1);
    }
    EXPECT_EQ(
        QProcess::execute(QStringLiteral("flock"), {QStringLiteral("-n"), arquivo, QStringLiteral("true")}),
        0);

    // A holder killed outright leaves no mark behind.
    QProcess dono;
    // flock(1) takes the lock on the shell's descriptor 9 and exits; the shell says so and becomes
    // `sleep`, which keeps the descriptor: from then on the lock lives exactly as long as it.
    dono.start(QStringLiteral("sh"),
               {QStringLiteral("-c"),
                QStringLiteral("exec 9>\"$1\" && flock 9 && echo preso && exec sleep 60"),
                QStringLiteral("sh"), arquivo});
    ASSERT_TRUE(dono.waitForStarted());
    while (!dono.canReadLine() && dono.waitForReadyRead(10000)) {
    }
    ASSERT_EQ(dono.readLine().trimmed(), "preso") << "the helper never took the lock";
    TInstanciaUnica tentativa(QStringLiteral("quelvano"), pasta.path());
    EXPECT_TRUE(tentativa.ocupada());
    dono.kill();
    ASSERT_TRUE(dono.waitForFinished());
    TInstanciaUnica depois(QStringLiteral("quelvano"), pasta.path());
    EXPECT_TRUE(depois.adquirida());
}

} // namespace
