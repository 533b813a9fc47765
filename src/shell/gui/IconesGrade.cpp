/*
 * Paints the program's small pictures in code, with no image files behind them. The pictures and
 * icons start from a transparent square and are drawn over it with QPainter, with antialiasing
 * where there are curves or slanted lines. The grid's three pictures are painted once and then
 * handed out again, while the icons are painted anew at each call. A QPixmap needs the application
 * object, so nothing here may run before that exists.
 */
#include "shell/gui/IconesGrade.h"

#include "monitor/HistoricoConsultas.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// A new QPixmap has undefined pixels; the fill gives it a clear background and must come before a
// painter draws on it.
QPixmap transparente(int lado) {
    QPixmap p(lado, lado);
    p.fill(Qt::transparent);
    return p;
}

QPixmap desenhaRosto(const QColor& cor, bool sorrindo) {
    QPixmap p = transparente(16);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(cor.darker(160), 1.0));
    g.setBrush(cor);
    g.drawEllipse(QRectF(1.0, 1.0, 14.0, 14.0));
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(20, 20, 20));
    g.drawEllipse(QRectF(4.5, 4.5, 2.2, 2.6));
    g.drawEllipse(QRectF(9.3, 4.5, 2.2, 2.6));
    g.setPen(QPen(QColor(20, 20, 20), 1.3, Qt::SolidLine, Qt::RoundCap));
    g.setBrush(Qt::NoBrush);
    QPainterPath boca;
    // The control point pulls the curve only half of the way, and y grows downwards: the smile
    // sinks from 9.5 to 11.5 at its middle, the frown rises from 12.5 to 10.5.
    if (sorrindo) {
        boca.moveTo(4.5, 9.5);
        boca.quadTo(8.0, 13.5, 11.5, 9.5);
    } else {
        boca.moveTo(4.5, 12.5);
        boca.quadTo(8.0, 8.5, 11.5, 12.5);
    }
    g.drawPath(boca);
    return p;
}

QPixmap desenhaTraco() {
    QPixmap p = transparente(16);
    QPainter g(&p);
    g.fillRect(QRect(4, 7, 8, 2), QColor(60, 60, 60));
    return p;
}

} // namespace

QPixmap iconeGrade(int numero) {
    // Function statics are built at the first call instead of at program load, when there would be
    // no application object yet.
    static const QPixmap triste = desenhaRosto(QColor(220, 30, 30), false);
    static const QPixmap feliz = desenhaRosto(QColor(120, 195, 245), true);
    static const QPixmap traco = desenhaTraco();
    switch (numero) {
    case icones::CaraTriste:
        return triste;
    case icones::CaraFeliz:
        return feliz;
    case icones::Traco:
        return traco;
    default:
        return {};
    }
}

QIcon iconeAplicacao() {
    QIcon icone;
    // The measures are fractions of the side, so the three sizes keep one shape: the corner radius
    // is 3.2 at 16 and 12.8 at 64.
    for (int lado : {16, 32, 64}) {
        QPixmap p = transparente(lado);
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        const double l = lado;
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(112, 128, 144));
        g.drawRoundedRect(QRectF(0.0, 0.0, l, l), l * 0.2, l * 0.2);
        g.setBrush(QColor(235, 240, 244));
        g.drawEllipse(QRectF(l * 0.18, l * 0.18, l * 0.64, l * 0.64));
        g.setBrush(QColor(112, 128, 144));
        g.drawEllipse(QRectF(l * 0.33, l * 0.33, l * 0.34, l * 0.34));
        g.setPen(QPen(QColor(235, 240, 244), l * 0.12, Qt::SolidLine, Qt::RoundCap));
        g.drawLine(QPointF(l * 0.6, l * 0.6), QPointF(l * 0.86, l * 0.86));
        icone.addPixmap(p);
    }
    return icone;
}

QIcon iconePesquisar() {
    QPixmap p = transparente(16);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(40, 70, 110), 2.0));
    g.setBrush(QColor(200, 225, 245));
    g.drawEllipse(QRectF(2.0, 2.0, 8.0, 8.0));
    g.setPen(QPen(QColor(40, 40, 40), 2.5, Qt::SolidLine, Qt::RoundCap));
    g.drawLine(QPointF(9.5, 9.5), QPointF(14.0, 14.0));
    return QIcon(p);
}

QIcon iconeLimpar() {
    QPixmap p = transparente(16);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(60, 60, 60), 1.0));
    g.setBrush(QColor(245, 245, 245));
    g.drawRect(QRectF(3.5, 1.5, 9.0, 13.0));
    g.setPen(QPen(QColor(200, 40, 40), 2.0, Qt::SolidLine, Qt::RoundCap));
    g.drawLine(QPointF(5.5, 5.0), QPointF(10.5, 11.0));
    g.drawLine(QPointF(10.5, 5.0), QPointF(5.5, 11.0));
    return QIcon(p);
}
