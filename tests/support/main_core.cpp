#include "platform/db/ConexaoAccessIsolada.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

// Every test runs inside a QCoreApplication, so timers and Qt's event loop work as in the program.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The cheque registry reader of this build: the test programs are not beside it.
    db::ConexaoAccessIsolada::setProgramaPadrao(QStringLiteral(QUELVANO_CCF_EXE));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
