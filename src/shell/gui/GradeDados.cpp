#include "shell/gui/GradeDados.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QStyle>
#include <QTextDocument>
#include <QToolTip>

GradeDados::GradeDados(QWidget* parent) : QTableView(parent) {
    // After the event that laid the rows out, as the table view does its own check.
    busca_.setSingleShot(true);
    busca_.setInterval(0);
    connect(&busca_, &QTimer::timeout, this, &GradeDados::buscaSeVisivel);
}

void GradeDados::updateGeometries() {
    QTableView::updateGeometries();
    busca_.start();
}

void GradeDados::verticalScrollbarValueChanged(int valor) {
    QTableView::verticalScrollbarValueChanged(valor);
    busca_.start();
}

void GradeDados::buscaSeVisivel() {
    QAbstractItemModel* m = model();
    if (m == nullptr || !m->canFetchMore(rootIndex())) {
        return;
    }
    const int ultima = m->rowCount(rootIndex()) - 1;
    // rowViewportPosition is the row's top edge, whatever the column in view.
    if (ultima < 0 || rowViewportPosition(ultima) < viewport()->height()) {
        m->fetchMore(rootIndex());
    }
}

bool GradeDados::viewportEvent(QEvent* evento) {
    if (evento->type() != QEvent::ToolTip) {
        return QTableView::viewportEvent(evento);
    }
    const auto* ajuda = static_cast<QHelpEvent*>(evento);
    const QModelIndex indice = indexAt(ajuda->pos());
    const QString texto = indice.isValid() ? indice.data(Qt::DisplayRole).toString() : QString();
    if (!texto.isEmpty() && textoCortado(texto, visualRect(indice), font(), this)) {
        // Rich text, so that a long entry wraps instead of running off the screen.
        QToolTip::showText(ajuda->globalPos(), Qt::convertFromPlainText(texto, Qt::WhiteSpaceNormal),
                           viewport(), visualRect(indice));
    } else {
        QToolTip::hideText();
        evento->ignore();
    }
    return true;
}

bool textoCortado(const QString& texto, const QRect& celula, const QFont& fonte, const QWidget* grade) {
    if (texto.contains(u'\n')) {
        return true;
    }
    // The item delegate leaves this margin on each side of the text.
    const QStyle* estilo = grade != nullptr ? grade->style() : QApplication::style();
    const int margem = estilo->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grade) + 1;
    return QFontMetrics(fonte).horizontalAdvance(texto) > celula.width() - 2 * margem;
}
