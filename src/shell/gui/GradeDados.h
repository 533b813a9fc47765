#pragma once

#include <QTableView>
#include <QTimer>

// A read-only grid over a model that fetches its rows on demand. The table view asks for more rows
// only while the last row's cell of the first column is in view; once the grid is scrolled
// sideways (End moves the current cell to the last column) it would stop asking, and a reload
// would show its first row alone, without a scroll bar, until the first column came back into
// view. This grid asks by the rows' vertical place alone, whatever the sideways scrolling.
//
// A cell whose text the grid cuts shows its whole text in a tooltip.
class GradeDados : public QTableView {
    Q_OBJECT
public:
    explicit GradeDados(QWidget* parent = nullptr);

protected:
    void updateGeometries() override;
    void verticalScrollbarValueChanged(int valor) override;
    bool viewportEvent(QEvent* evento) override;

private:
    // Fetches more rows while the last one is in view or above the viewport's bottom.
    void buscaSeVisivel();

    QTimer busca_;
};

// Whether the grid's default cell drawing cuts `texto` in a cell of that rectangle and font.
bool textoCortado(const QString& texto, const QRect& celula, const QFont& fonte, const QWidget* grade);
