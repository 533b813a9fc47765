#include "shell/gui/ChaveLiga.h"

#include <QPainter>

ChaveLiga::ChaveLiga(QWidget* parent) : QAbstractButton(parent), corAlca_(Qt::red) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void ChaveLiga::paintEvent(QPaintEvent*) {
    QPainter g(this);
    g.setRenderHint(QPainter::Antialiasing);
    const double altura = std::min(height(), 20);
    const double largura = 40.0;
    const double topo = (height() - altura) / 2.0;
    const QRectF trilho(0.5, topo + 0.5, largura - 1.0, altura - 1.0);

    const QColor borda = palette().color(QPalette::WindowText);
    g.setPen(QPen(borda, 1.0));
    g.setBrush(isChecked() ? palette().color(QPalette::Highlight) : Qt::transparent);
    g.drawRoundedRect(trilho, trilho.height() / 2.0, trilho.height() / 2.0);

    // The handle keeps its colour when the switch is disabled.
    const double d = altura - 6.0;
    const double x = isChecked() ? largura - 3.0 - d : 3.0;
    g.setPen(Qt::NoPen);
    g.setBrush(corAlca_);
    g.drawEllipse(QRectF(x, topo + 3.0, d, d));

    g.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    g.drawText(QRectF(largura + 5.0, 0.0, width() - largura - 5.0, height()),
               Qt::AlignVCenter | Qt::AlignLeft, isChecked() ? QStringLiteral("On") : QStringLiteral("Off"));
    if (hasFocus()) {
        g.setPen(QPen(borda, 1.0, Qt::DotLine));
        g.setBrush(Qt::NoBrush);
        g.drawRoundedRect(trilho.adjusted(-0.0, -0.0, 0.0, 0.0), trilho.height() / 2.0,
                          trilho.height() / 2.0);
    }
}
