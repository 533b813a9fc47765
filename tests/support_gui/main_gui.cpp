#include "platform/db/ConexaoAccessIsolada.h"
#include "shell/gui/TfrmPrincipal.h"

#include <QApplication>
#include <gtest/gtest.h>

// The window tests run inside a QApplication, on the offscreen platform unless told otherwise, so
// that they need no display, with the program's style, fonts and colours.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    TfrmPrincipal::aplicaEstilo(app);
    // The cheque registry reader of this build: the test programs are not beside it.
    db::ConexaoAccessIsolada::setProgramaPadrao(QStringLiteral(QUELVANO_CCF_EXE));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
