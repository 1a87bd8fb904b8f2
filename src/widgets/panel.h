#pragma once
// A captioned panel: a plain-text label that may hold child controls and
// reports clicks and double-clicks.

#include <QLabel>

class TPanel : public QLabel {
    Q_OBJECT
public:
    explicit TPanel(QWidget *Parent = nullptr);
    // The caption is always shown as plain text.
    void SetCaption(const QString &Caption) { setText(Caption); }
    QString Caption() const { return text(); }
    // Background colour (the panel fills itself).
    void SetColor(const QColor &C);
    QColor Color() const;

signals:
    void Clicked();
    void DblClicked();
    void Resized();

protected:
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
};
