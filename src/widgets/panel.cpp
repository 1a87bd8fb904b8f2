/*
 * Turns a label into a coloured panel that signals clicks, double-clicks and resizes after the
 * label has handled the event.
 */
#include "panel.h"

#include <QMouseEvent>

TPanel::TPanel(QWidget *Parent) : QLabel(Parent) {
    setTextFormat(Qt::PlainText);
    // Without this the Window colour given to SetColor would not be painted.
    setAutoFillBackground(true);
}

void TPanel::SetColor(const QColor &C) {
    QPalette p = palette();
    // An unchanged colour returns early and spares the palette change.
    if (p.color(QPalette::Window) == C)
        return;
    p.setColor(QPalette::Window, C);
    setPalette(p);
}

QColor TPanel::Color() const { return palette().color(QPalette::Window); }

void TPanel::mousePressEvent(QMouseEvent *Event) {
    QLabel::mousePressEvent(Event);
    if (Event->button() == Qt::LeftButton)
        emit Clicked();
}

void TPanel::mouseDoubleClickEvent(QMouseEvent *Event) {
    QLabel::mouseDoubleClickEvent(Event);
    if (Event->button() == Qt::LeftButton)
        emit DblClicked();
}

void TPanel::resizeEvent(QResizeEvent *Event) {
    QLabel::resizeEvent(Event);
    emit Resized();
}
