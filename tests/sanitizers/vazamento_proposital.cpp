// Leaks on purpose, for the test that keeps the sanitizer run's leak suppressions narrow: one block
// from each place our code runs in (main, a slot called by Qt's event loop, a thread), each lost
// from a function of its own that the report must name.
#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <cstdlib>

namespace {

// The last pointer to each block is overwritten at once; volatile keeps the compiler from dropping
// the allocation.
void* volatile ultimoBloco = nullptr;

[[gnu::noinline]] void vazaNoMain() {
    ultimoBloco = std::malloc(24);
    ultimoBloco = nullptr;
}

[[gnu::noinline]] void vazaNoLacoDeEventos() {
    ultimoBloco = std::malloc(40);
    ultimoBloco = nullptr;
}

[[gnu::noinline]] void vazaNaThread() {
    ultimoBloco = std::malloc(56);
    ultimoBloco = nullptr;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    vazaNoMain();
    QThread* thread = QThread::create([] { vazaNaThread(); });
    thread->start();
    thread->wait();
    delete thread;
    QTimer::singleShot(0, &app, [] {
        vazaNoLacoDeEventos();
        QCoreApplication::quit();
    });
    return app.exec();
}
