/*
 * Paints a checkable button as a sliding switch and keeps its caption in step with its state. Both
 * state hooks of QAbstractButton lead to mostraEstado, which sets the text; paintEvent then draws
 * from the checked state and that text. The track width and the gap are shared by sizeHint and
 * paintEvent, so the space asked for matches what is drawn.
 */
#include "shell/gui/ChaveLiga.h"

#include <QPainter>

namespace {

constexpr double LarguraTrilho = 40.0;
constexpr double EspacoTexto = 5.0;

} // namespace

ChaveLiga::ChaveLiga(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // No state has changed yet, so neither hook has run and the caption would be empty.
    mostraEstado();
}

void ChaveLiga::checkStateSet() {
    QAbstractButton::checkStateSet();
    mostraEstado();
}

void ChaveLiga::nextCheckState() {
    QAbstractButton::nextCheckState();
    mostraEstado();
}

void ChaveLiga::mostraEstado() {
    setText(isChecked() ? TextoLigado : TextoDesligado);
}

QSize ChaveLiga::sizeHint() const {
    const QFontMetrics medidas(font());
    // Measuring both captions keeps the hint the same when the switch is toggled.
    const int texto =
        std::max(medidas.horizontalAdvance(TextoLigado), medidas.horizontalAdvance(TextoDesligado));
    return {static_cast<int>(LarguraTrilho + EspacoTexto) + texto + 2, std::max(20, medidas.height())};
}

void ChaveLiga::paintEvent(QPaintEvent*) {
    QPainter g(this);
    g.setRenderHint(QPainter::Antialiasing);
    // The track is at most 20 pixels high and centred: in a widget 30 high it starts at 5.
    const double altura = std::min(height(), 20);
    const double topo = (height() - altura) / 2.0;
    // The half-pixel inset keeps the one-pixel outline inside the track's area and sharp.
    const QRectF trilho(0.5, topo + 0.5, LarguraTrilho - 1.0, altura - 1.0);

    const QColor borda = palette().color(QPalette::WindowText);
    g.setPen(QPen(borda, 1.0));
    g.setBrush(isChecked() ? palette().color(QPalette::Highlight) : Qt::transparent);
    g.drawRoundedRect(trilho, trilho.height() / 2.0, trilho.height() / 2.0);

    // The handle keeps its colour when the switch is disabled: the state stays readable.
    const double d = altura - 6.0;
    // Leaves 3 pixels at either end: with a height of 20 the handle is 14 wide and starts at 23
    // when on, at 3 when off.
    const double x = isChecked() ? LarguraTrilho - 3.0 - d : 3.0;
    g.setPen(Qt::NoPen);
    g.setBrush(isChecked() ? CorLigado : CorDesligado);
    g.drawEllipse(QRectF(x, topo + 3.0, d, d));

    g.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    g.drawText(QRectF(LarguraTrilho + EspacoTexto, 0.0, width() - LarguraTrilho - EspacoTexto, height()),
               Qt::AlignVCenter | Qt::AlignLeft, text());
    if (hasFocus()) {
        g.setPen(QPen(borda, 1.0, Qt::DotLine));
        g.setBrush(Qt::NoBrush);
        g.drawRoundedRect(trilho, trilho.height() / 2.0, trilho.height() / 2.0);
    }
}
