#include "platform/VersaoExe.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream(stdout) << "Quelvano " << BuscaVersaoExe() << Qt::endl;
    return 0;
}
