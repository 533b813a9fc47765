#pragma once

#include <QAbstractButton>
#include <QColor>

// An on/off toggle switch: a rounded track with a round handle and the state caption beside it.
// It is a checkable button, so `toggled` reports every change of state, by a click or by the
// program.
class ChaveLiga : public QAbstractButton {
    Q_OBJECT
public:
    explicit ChaveLiga(QWidget* parent = nullptr);

    void setCorAlca(const QColor& cor) {
        corAlca_ = cor;
        update();
    }
    QSize sizeHint() const override { return {72, 20}; }

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    QColor corAlca_;
};
