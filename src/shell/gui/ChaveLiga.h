#pragma once

#include <QAbstractButton>
#include <QColor>

// An on/off toggle switch: a rounded track with a round handle and the state caption beside it
// ("Ligado" / "Desligado", the button's text). It is a checkable button, so `toggled` reports every
// change of state, by a click or by the program. The handle shows the state by its colour as
// well: green on, red off, also while the switch is disabled.
class ChaveLiga : public QAbstractButton {
    Q_OBJECT
public:
    static inline const QString TextoLigado = QStringLiteral("Ligado");
    static inline const QString TextoDesligado = QStringLiteral("Desligado");
    static inline const QColor CorLigado = QColor(0x2e, 0xb8, 0x4b);
    static inline const QColor CorDesligado = QColor(Qt::red);

    explicit ChaveLiga(QWidget* parent = nullptr);

    // The track and the longer caption, in the switch's font.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* evento) override;
    // Every change of state, by a click or by setChecked (also with the signals blocked), sets the
    // caption.
    void checkStateSet() override;
    void nextCheckState() override;

private:
    void mostraEstado();
};
