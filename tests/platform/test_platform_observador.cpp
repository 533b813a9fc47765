/*
 * Exercises the folder watch on real files by counting the signals it gives. Observacao ties a
 * temporary folder to a watcher for the prefix RETAG. and a counter; sinaisApos performs an
 * action, runs the event loop and returns how many signals that added. The tests cover which
 * changes count as an arrival, files still open, bursts, a watch that was stopped or lost its
 * folder, and paths that cannot be watched.
 */
#include "platform/ObservadorPasta.h"
#include "support/TempFolder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Lets the event loop run for `ms`: long enough for a pending notification to be delivered.
void processaPor(int ms) {
    QDeadlineTimer prazo(ms);
    // processEvents returns once nothing is pending instead of waiting, so it is called again
    // until the deadline and the full time is spent.
    while (!prazo.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// A watch on a real temporary folder, counting the signals it gives.
struct Observacao {
    TempFolder pasta;
    // Declared after pasta, so it is destroyed first and the watch ends before its folder goes.
    TObservadorPasta observador;
    int sinais = 0;

    Observacao() {
        // The lambda keeps this, so the object has to stay where it was built.
        QObject::connect(&observador, &TObservadorPasta::chegou, [this] { ++sinais; });
        QString erro;
        EXPECT_TRUE(observador.observa(pasta.path(), QStringLiteral("RETAG."), erro)) << erro.toStdString();
    }

    // Whether a signal came within a while after `acao`; several arrivals pending at once count as
    // one signal.
    int sinaisApos(const std::function<void()>& acao) {
        const int antes = sinais;
        acao();
        // There is no early return on the first signal: a surplus one must be counted too, and an
        // expected 0 needs the whole wait.
        processaPor(150);
        return sinais - antes;
    }
};

bool renomeia(const QString& de, const QString& para) {
    // rename(2) is called directly because QFile::rename may fall back to copying, which would
    // write a new file in the folder instead of moving one in.
    return ::rename(QFile::encodeName(de).constData(), QFile::encodeName(para).constData()) == 0;
}

} // namespace

TEST(ObservadorPasta, TellsWhatIsInPlaceNeverWhatIsMerelyCreated) {
    TempFolder fora;
    struct Caso {
        const char* oQue;
        std::function<void(const TempFolder& pasta)> acao;
        int sinais;
    };
    // The order matters, as the cases share one folder: the claim renames the RETAG.001 left by
    // the first case, and the deletion removes the retag.002 left by the second.
    const Caso casos[] = {
        {"request written and closed", [](const TempFolder& p) { p.write("RETAG.001", "pedido"); }, 1},
        {"name in another case", [](const TempFolder& p) { p.write("retag.002", "pedido"); }, 1},
        {"empty request", [](const TempFolder& p) { p.write("RETAG.003", ""); }, 1},
        {"renamed into place",
         [](const TempFolder& p) {
             // This name lacks the prefix, so the one expected signal can come only from the
             // rename.
             p.write("ESCRITA.004", "pedido");
             ASSERT_TRUE(renomeia(p.filePath("ESCRITA.004"), p.filePath("RETAG.004")));
         },
         1},
        {"moved in from another folder",
         [&fora](const TempFolder& p) {
             fora.write("RETAG.005", "pedido");
             ASSERT_TRUE(renomeia(fora.filePath("RETAG.005"), p.filePath("RETAG.005")));
         },
         1},
        {"claimed file of the program itself", [](const TempFolder& p) { p.write("PDVTMP.006", "x"); }, 0},
        {"request renamed away by its claim",
         [](const TempFolder& p) {
             ASSERT_TRUE(renomeia(p.filePath("RETAG.001"), p.filePath("PDVTMP.001")));
         },
         0},
        {"another prefix", [](const TempFolder& p) { p.write("RETAGX.007", "x"); }, 0},
        {"folder created under a request's name", [](const TempFolder& p) { p.mkdir("RETAG.dir"); }, 0},
        {"request deleted", [](const TempFolder& p) { ASSERT_TRUE(QFile::remove(p.filePath("retag.002"))); },
         0},
    };
    Observacao o;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.oQue);
        EXPECT_EQ(o.sinaisApos([&] { c.acao(o.pasta); }), c.sinais);
    }
    // Renames, deletions and a new subfolder inside the watched folder must not end the watch.
    EXPECT_TRUE(o.observador.observando());
}

TEST(ObservadorPasta, AFileBeingWrittenIsToldOnlyOnceClosed) {
    Observacao o;
    const int fd = ::open(QFile::encodeName(o.pasta.filePath("RETAG.001")).constData(),
                          O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    // The file was created just before this call, but its notification is delivered during it, so
    // the 0 covers creation as well as the first write.
    EXPECT_EQ(o.sinaisApos([&] { ASSERT_EQ(::write(fd, "Z0000010101", 11), 11); }), 0);
    EXPECT_EQ(o.sinaisApos([&] { ASSERT_EQ(::write(fd, " resto\r\n", 8), 8); }), 0);
    EXPECT_EQ(o.sinaisApos([&] { ::close(fd); }), 1);
}

TEST(ObservadorPasta, ArrivalsPendingTogetherGiveOneSignal) {
    Observacao o;
    EXPECT_EQ(o.sinaisApos([&] {
        // The event loop does not run between the writes, so RETAG.000 to RETAG.299 are all
        // waiting when it starts.
        for (int i = 0; i < 300; ++i) {
            o.pasta.write(QStringLiteral("RETAG.%1").arg(i, 3, 10, QChar(u'0')), "pedido");
        }
    }),
              1);
}

TEST(ObservadorPasta, StoppedOrOnAFolderThatWentAwayItTellsNothing) {
    {
        Observacao o;
        o.observador.para();
        EXPECT_FALSE(o.observador.observando());
        EXPECT_EQ(o.sinaisApos([&] { o.pasta.write("RETAG.001", "pedido"); }), 0);
    }
    for (const bool movida : {false, true}) {
        SCOPED_TRACE(movida ? "moved away" : "deleted");
        Observacao o;
        const QString outra = o.pasta.path() + QStringLiteral(".movida");
        // The count is ignored here; the call gives the watcher time to learn that its folder is
        // gone.
        o.sinaisApos([&] {
            if (movida) {
                ASSERT_TRUE(renomeia(o.pasta.path(), outra));
            } else {
                ASSERT_TRUE(QDir(o.pasta.path()).removeRecursively());
            }
        });
        // Nobody called para: the watcher has to stop by itself.
        EXPECT_FALSE(o.observador.observando());
        // A folder made again under the path, or the moved one, is not watched until asked anew.
        ASSERT_TRUE(QDir().mkpath(o.pasta.path()));
        EXPECT_EQ(o.sinaisApos([&] { o.pasta.write("RETAG.001", "pedido"); }), 0);
        if (movida) {
            EXPECT_EQ(
                o.sinaisApos([&] { QFile(outra + QStringLiteral("/RETAG.002")).open(QIODevice::WriteOnly); }),
                0);
            // The moved folder lies outside the path pasta knows, so it is removed by hand.
            QDir(outra).removeRecursively();
        }
        QString erro;
        // The same object can watch again after a loss, and the connection made in the constructor
        // still counts its signals.
        ASSERT_TRUE(o.observador.observa(o.pasta.path(), QStringLiteral("RETAG."), erro));
        EXPECT_EQ(o.sinaisApos([&] { o.pasta.write("RETAG.003", "pedido"); }), 1);
    }
}

TEST(ObservadorPasta, AFolderThatCannotBeWatchedIsReported) {
    TempFolder pasta;
    pasta.write("arquivo", "x");
    for (const QString& caminho : {pasta.filePath("nao_existe"), pasta.filePath("arquivo")}) {
        TObservadorPasta observador;
        QString erro;
        EXPECT_FALSE(observador.observa(caminho, QStringLiteral("RETAG."), erro));
        // The reason must quote the path, whether it is missing or names a plain file.
        EXPECT_TRUE(erro.contains(caminho)) << erro.toStdString();
        EXPECT_FALSE(observador.observando());
    }
}
