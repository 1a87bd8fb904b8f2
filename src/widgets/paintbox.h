#pragma once
// A drawing surface: routines paint into its canvas image, which the widget
// shows as it is.

#include <QImage>
#include <QWidget>

class TPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPaintBox(QWidget *Parent = nullptr);
    // The canvas, sized to the widget (at least 1 x 1).
    QImage &Canvas();

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    QImage FCanvas;
};
