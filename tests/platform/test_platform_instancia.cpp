#include "platform/InstanciaUnica.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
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
    // The shell becomes `sleep` and keeps the locked descriptor: the lock lives exactly as long as it.
    dono.start(QStringLiteral("sh"),
               {QStringLiteral("-c"), QStringLiteral("exec 9>\"$1\" && flock 9 && exec sleep 60"),
                QStringLiteral("sh"), arquivo});
    ASSERT_TRUE(dono.waitForStarted());
    bool vista = false;
    for (int i = 0; i < 500 && !vista; ++i) {
        TInstanciaUnica tentativa(QStringLiteral("quelvano"), pasta.path());
        vista = tentativa.ocupada();
        if (!vista) {
            QThread::msleep(10);
        }
    }
    ASSERT_TRUE(vista) << "the helper never took the lock";
    dono.kill();
    ASSERT_TRUE(dono.waitForFinished());
    TInstanciaUnica depois(QStringLiteral("quelvano"), pasta.path());
    EXPECT_TRUE(depois.adquirida());
}

} // namespace
