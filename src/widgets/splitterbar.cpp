/*
 * Dragging resizes the target from the width and global x stored at the press, so moving the bar
 * itself along does not disturb the sum.
 */
#include "splitterbar.h"

#include <QMouseEvent>

TSplitterBar::TSplitterBar(QWidget *Parent) : QWidget(Parent) { setCursor(Qt::SplitHCursor); }

void TSplitterBar::mousePressEvent(QMouseEvent *Event) {
    FStartX = int(Event->globalPosition().x());
    FStartWidth = FTarget ? FTarget->width() : 0;
}

void TSplitterBar::mouseMoveEvent(QMouseEvent *Event) {
    if (!FTarget || !(Event->buttons() & Qt::LeftButton))
        return;
    // Pressed at x 500 with width 200, a move to 450 gives 250; FMinWidth is the floor.
    const int w = qMax(FMinWidth, FStartWidth - (int(Event->globalPosition().x()) - FStartX));
    FTarget->setFixedWidth(w);
}
