/*
 * Setters repaint only when a value changed; painting lets the slider draw itself, then lays the
 * range over its bottom edge.
 */
#include "trackbar.h"

#include <QPainter>

TTrackBar::TTrackBar(QWidget *Parent) : QSlider(Qt::Horizontal, Parent) { setTickPosition(QSlider::NoTicks); }

void TTrackBar::SetSelStart(qint64 V) {
    if (V != FSelStart) {
        FSelStart = V;
        update();
    }
}
void TTrackBar::SetSelEnd(qint64 V) {
    if (V != FSelEnd) {
        FSelEnd = V;
        update();
    }
}
void TTrackBar::SetShowSelRange(bool V) {
    if (V != FShowSel) {
        FShowSel = V;
        update();
    }
}

void TTrackBar::paintEvent(QPaintEvent *Event) {
    QSlider::paintEvent(Event);
    if (!FShowSel || maximum() <= minimum())
        return;
    const double span = double(maximum() - minimum());
    // With values 0 to 200, a start of 50 and a width of 400, x1 is 100.
    const int x1 = int(width() * (double(FSelStart - minimum()) / span));
    const int x2 = int(width() * (double(FSelEnd - minimum()) / span));
    QPainter p(this);
    // Marks in reverse order give the same bar, three pixels high.
    p.fillRect(QRect(QPoint(qMin(x1, x2), height() - 3), QPoint(qMax(x1, x2), height() - 1)), QColor(0x00, 0x78, 0xD7));
}
