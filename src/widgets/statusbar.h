#pragma once
// The main window's status bar: a row of fixed-width text panels, of which
// one may be drawn by its owner (the listener-message panel).

#include <QLabel>
#include <QList>
#include <QStatusBar>
#include <functional>

class TStatusPanel : public QLabel {
    Q_OBJECT
public:
    explicit TStatusPanel(QWidget *Parent = nullptr);
    bool OwnerDraw = false;
    std::function<void(QPainter &, const QRect &, TStatusPanel *)> OnDraw;
    int PanelWidth() const { return width(); }
    void SetPanelWidth(int W) { setFixedWidth(qMax(0, W)); }

protected:
    void paintEvent(QPaintEvent *Event) override;
};

class TStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit TStatusBar(QWidget *Parent = nullptr);
    int PanelCount() const { return int(FPanels.size()); }
    TStatusPanel *Panel(int I) const { return (I >= 0 && I < FPanels.size()) ? FPanels[I] : nullptr; }
    TStatusPanel *AddPanel(int Width, bool OwnerDraw = false);
    void DeletePanel(int I);
    // Panel I takes the room the others leave. Its width is the layout's to
    // give, never a minimum of the bar, so the bar cannot widen the window.
    void SetFillPanel(int I);
    QString PanelText(int I) const;
    void SetPanelText(int I, const QString &Text);

signals:
    void MouseDown(Qt::MouseButton Button, int X, int Y);

protected:
    void mousePressEvent(QMouseEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    QList<TStatusPanel *> FPanels;
    TStatusPanel *FFill = nullptr;
};
