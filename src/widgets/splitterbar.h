#pragma once
// A thin vertical bar that changes the width of the control to its right by
// dragging (the source column of the main window).

#include <QPointer>
#include <QWidget>

class TSplitterBar : public QWidget {
    Q_OBJECT
public:
    explicit TSplitterBar(QWidget *Parent = nullptr);
    void SetTarget(QWidget *Target, int MinWidth) {
        FTarget = Target;
        FMinWidth = MinWidth;
    }

protected:
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;

private:
    QPointer<QWidget> FTarget;
    int FStartX = 0, FStartWidth = 0, FMinWidth = 0;
};
