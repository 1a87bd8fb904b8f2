/*
 * Paints an 8 x 8 grid through a callback and keeps one current cell, which keys, left presses and
 * SetCurrent move. Mouse and drag events go on to optional callbacks; an unset one is skipped.
 * LayoutCells derives the cell size that both CellRect and CellAt use, so what is painted and what
 * is hit agree.
 */
#include "pads/ui/padgrid.h"

#include <QDragMoveEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

TPadGrid::TPadGrid(QWidget *AParent) : QWidget(AParent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    // Qt no longer clears the background, so paintEvent has to fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPadGrid::SetCurrent(int ARow, int ACol, bool ASilent)
{
    // Clamping lets the key handler step past the edge: column 8 becomes 7 again, and the return
    // below then spares the repaint and the callback.
    ARow = std::clamp(ARow, 0, 7);
    ACol = std::clamp(ACol, 0, 7);
    if (ARow == FRow && ACol == FCol)
        return;
    FRow = ARow;
    FCol = ACol;
    update();
    if (!ASilent && OnCurrentChanged)
        OnCurrentChanged(FRow, FCol);
}

QRect TPadGrid::CellRect(int ARow, int ACol) const
{
    return QRect(ACol * FColWidth, ARow * FRowHeight, FColWidth, FRowHeight);
}

std::optional<QPoint> TPadGrid::CellAt(const QPoint &APos) const
{
    if (!rect().contains(APos) || APos.x() < 0 || APos.y() < 0)
        return std::nullopt;
    // The division leaves a rest at the right and bottom: at width 500 a column is 62 wide, so x =
    // 497 gives column 8 and hits no cell.
    const int Col = APos.x() / FColWidth, Row = APos.y() / FRowHeight;
    if (Col > 7 || Row > 7)
        return std::nullopt;
    return QPoint(Col, Row);
}

void TPadGrid::LayoutCells()
{
    // Below a width of 322 the columns stay at 40, so the last ones are cut off instead of
    // shrinking.
    FColWidth = std::max((width() - 2) / 8, 40);
    FRowHeight = std::max((height() - 2) / 8, 28);
    FFontSize = std::clamp(FRowHeight / 6, 9, 14);
    repaint();
}

void TPadGrid::paintEvent(QPaintEvent *)
{
    QPainter P(this);
    P.fillRect(rect(), palette().window());
    for (int R = 0; R < 8; ++R)
        for (int C = 0; C < 8; ++C)
            if (OnDrawCell) {
                // Pen, font or clipping set while drawing one cell must not reach the next.
                P.save();
                OnDrawCell(P, R, C, CellRect(R, C), R == FRow && C == FCol);
                P.restore();
            }
}

void TPadGrid::resizeEvent(QResizeEvent *)
{
    LayoutCells();
}

void TPadGrid::keyPressEvent(QKeyEvent *AEvent)
{
    // The owner sees each key first; a key it takes does not move the current cell.
    if (OnKey && OnKey(AEvent))
        return;
    int R = FRow, C = FCol;
    switch (AEvent->key()) {
    case Qt::Key_Left:
        --C;
        break;
    case Qt::Key_Right:
        ++C;
        break;
    case Qt::Key_Up:
        --R;
        break;
    case Qt::Key_Down:
        ++R;
        break;
    case Qt::Key_Home:
        C = 0;
        if (AEvent->modifiers() & Qt::ControlModifier)
            R = 0;
        break;
    case Qt::Key_End:
        C = 7;
        if (AEvent->modifiers() & Qt::ControlModifier)
            R = 7;
        break;
    case Qt::Key_PageUp:
        R = 0;
        break;
    case Qt::Key_PageDown:
        R = 7;
        break;
    default:
        QWidget::keyPressEvent(AEvent);
        return;
    }
    SetCurrent(R, C, false);
}

void TPadGrid::mousePressEvent(QMouseEvent *AEvent)
{
    // OnMouseDown runs before the current cell moves, so it still reads the previous one.
    FPressed = AEvent->button() == Qt::LeftButton;
    if (OnMouseDown)
        OnMouseDown(AEvent);
    // A press moves the current cell, as the key does.
    if (FPressed)
        if (const auto Cell = CellAt(AEvent->position().toPoint()))
            SetCurrent(Cell->y(), Cell->x(), false);
}

void TPadGrid::mouseMoveEvent(QMouseEvent *AEvent)
{
    if (OnMouseMove)
        OnMouseMove(AEvent);
}

void TPadGrid::mouseReleaseEvent(QMouseEvent *AEvent)
{
    // A click needs a left press and a left release, not the same cell. The flag is cleared before
    // the callbacks run.
    const bool WasPressed = FPressed && AEvent->button() == Qt::LeftButton;
    FPressed = false;
    if (OnMouseUp)
        OnMouseUp(AEvent);
    if (WasPressed && OnClick)
        OnClick(AEvent);
}

void TPadGrid::mouseDoubleClickEvent(QMouseEvent *AEvent)
{
    // The base class is not called, as it would treat this as another press; the release that
    // follows therefore gives no second click.
    if (AEvent->button() == Qt::LeftButton && OnDoubleClick)
        OnDoubleClick(AEvent);
}

void TPadGrid::dragEnterEvent(QDragEnterEvent *AEvent)
{
    dragMoveEvent(AEvent);
    if (!AEvent->isAccepted())
        AEvent->ignore();
}

void TPadGrid::dragMoveEvent(QDragMoveEvent *AEvent)
{
    if (OnDragOver && OnDragOver(AEvent))
        AEvent->acceptProposedAction();
    else
        AEvent->ignore();
}

void TPadGrid::dragLeaveEvent(QDragLeaveEvent *)
{
    if (OnDragLeave)
        OnDragLeave();
}

void TPadGrid::dropEvent(QDropEvent *AEvent)
{
    if (OnDrop)
        OnDrop(AEvent);
}
