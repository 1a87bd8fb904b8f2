#pragma once
// The 8 x 8 draw grid of the pad window: every cell is drawn by its owner,
// the current cell moves with the arrow keys, and mouse and drag events are
// handed to the owner with the cell under the pointer. Rows and columns
// count from 0 here.

#include <QWidget>
#include <functional>
#include <optional>

class QPainter;

class TPadGrid : public QWidget {
    Q_OBJECT
public:
    explicit TPadGrid(QWidget *AParent = nullptr);

    int CurrentRow() const { return FRow; }
    int CurrentCol() const { return FCol; }
    // Moves the current cell; OnCurrentChanged follows unless ASilent.
    void SetCurrent(int ARow, int ACol, bool ASilent);
    // The cell under a point of the grid's client area.
    std::optional<QPoint> CellAt(const QPoint &APos) const; // x: column, y: row
    QRect CellRect(int ARow, int ACol) const;
    // Column width, row height and font size from the client size.
    void LayoutCells();
    int CellFontSize() const { return FFontSize; }

    std::function<void(QPainter &, int ARow, int ACol, const QRect &, bool ASelected)> OnDrawCell;
    std::function<void(int ARow, int ACol)> OnCurrentChanged;
    // Enter or Space; true when the key was taken.
    std::function<bool(QKeyEvent *)> OnKey;
    std::function<void(QMouseEvent *)> OnMouseDown, OnMouseMove, OnMouseUp, OnClick, OnDoubleClick;
    std::function<bool(QDragMoveEvent *)> OnDragOver; // accepted
    std::function<void(QDropEvent *)> OnDrop;
    std::function<void()> OnDragLeave;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *) override;
    void dragEnterEvent(QDragEnterEvent *) override;
    void dragMoveEvent(QDragMoveEvent *) override;
    void dragLeaveEvent(QDragLeaveEvent *) override;
    void dropEvent(QDropEvent *) override;

private:
    int FRow = 0, FCol = 0;
    int FColWidth = 40, FRowHeight = 28, FFontSize = 9;
    bool FPressed = false;
};
