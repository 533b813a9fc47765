#include "shell/gui/MensagemJanela.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QTimer>

namespace {

// The window manager writes the title in its own font, often bold and larger than the window's,
// beside the box's icon and its buttons (close, and some draw minimize and maximize as well).
constexpr double PontosTituloMinimo = 11.0;
constexpr int MolduraTitulo = 4 * 28;

int larguraTitulo(const QString& titulo) {
    QFont fonte = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    fonte.setBold(true);
    if (fonte.pointSizeF() < PontosTituloMinimo) {
        fonte.setPointSizeF(PontosTituloMinimo);
    }
    return QFontMetrics(fonte).horizontalAdvance(titulo) + MolduraTitulo;
}

// The program's window the operator sees, to own the box: the active one, else any shown.
QWidget* janelaVisivel() {
    if (QWidget* ativa = QApplication::activeWindow()) {
        return ativa;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && !w->isMinimized() && w->windowType() == Qt::Window) {
            return w;
        }
    }
    return nullptr;
}

} // namespace

void TMensagemJanela::Mensagem(const QString& aTitulo, const QString& aMensagem, TTipoMensagem aTipo) {
    QMessageBox::Icon icone = QMessageBox::Information;
    switch (aTipo) {
    case TTipoMensagem::Erro:
        icone = QMessageBox::Critical;
        break;
    case TTipoMensagem::Atencao:
        icone = QMessageBox::Warning;
        break;
    case TTipoMensagem::Informacao:
        icone = QMessageBox::Information;
        break;
    }
    // Owned by the window on show, the box stays above it and centred on it. Before the window is
    // shown (the start-up's boxes) or while it is hidden in the tray, the box has no window of the
    // program to belong to: a window manager that keeps a new program's windows from taking the
    // focus may then map it under the active window of another program, where it looks lost
    // while the start-up waits for it. It is kept above the others and activated instead.
    QWidget* dono = janelaVisivel();
    QMessageBox caixa(icone, aTitulo, aMensagem, QMessageBox::Ok, dono);
    if (dono == nullptr) {
        caixa.setWindowFlag(Qt::WindowStaysOnTopHint);
        QTimer::singleShot(0, &caixa, [&caixa] {
            caixa.raise();
            caixa.activateWindow();
        });
    }
    // The box sizes itself to its text; a short text would leave too little room for the title,
    // which the window manager then cuts.
    if (auto* grade = qobject_cast<QGridLayout*>(caixa.layout())) {
        grade->addItem(new QSpacerItem(larguraTitulo(aTitulo), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                       grade->rowCount(), 0, 1, grade->columnCount());
    }
    caixa.exec();
}
