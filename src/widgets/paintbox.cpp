/*
 * Paints the widget from an image kept at its size; a changed size replaces the image with a blank
 * dark grey one, losing what was drawn.
 */
#include "paintbox.h"

#include <QPainter>

TPaintBox::TPaintBox(QWidget *Parent) : QWidget(Parent) {}

QImage &TPaintBox::Canvas() {
    const QSize s(qMax(1, width()), qMax(1, height()));
    if (FCanvas.size() != s) {
        FCanvas = QImage(s, QImage::Format_RGB32);
        FCanvas.fill(QColor(0x20, 0x20, 0x20));
    }
    return FCanvas;
}

void TPaintBox::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.drawImage(0, 0, Canvas());
}
