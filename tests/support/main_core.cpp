#include <QCoreApplication>
#include <gtest/gtest.h>

// Every test runs inside a QCoreApplication, so timers and Qt's event loop work as in the program.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
