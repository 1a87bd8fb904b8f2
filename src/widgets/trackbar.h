#pragma once
// A track bar with a selection range (the intro/outro marks of the current
// title), drawn over a plain horizontal slider.

#include <QSlider>

class TTrackBar : public QSlider {
    Q_OBJECT
public:
    explicit TTrackBar(QWidget *Parent = nullptr);
    qint64 SelStart() const { return FSelStart; }
    qint64 SelEnd() const { return FSelEnd; }
    bool ShowSelRange() const { return FShowSel; }
    void SetSelStart(qint64 V);
    void SetSelEnd(qint64 V);
    void SetShowSelRange(bool V);

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    qint64 FSelStart = 0, FSelEnd = 0;
    bool FShowSel = false;
};
