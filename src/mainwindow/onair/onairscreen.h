#pragma once
// The on-air screen: a large, high-contrast mirror of the main window's on-air
// header and list for a second monitor or a presenter away from the desk.
// It never asks the playout system anything; every 200 ms it copies what the
// main window shows (through IOnAirScreenHost) and repaints only on change.

#include "widgets/fullscreen.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QPainter;
class QTimer;

// What the screen shows, copied from the main window.
struct TOnAirView {
    QString Clock, Prev, Curr, Next, Remain;
    QColor CurrColor = QColor(0, 100, 0);
    qint64 ProgMax = 0, ProgPos = 0, SelStart = 0, SelEnd = 0;
    bool ShowSel = false;
    QStringList Then; // up to 6 titles after the next one

    // Changes when the picture must be redrawn; the position counts in
    // quarter seconds so an idle screen does not repaint.
    QString Signature() const;
};

// The title without the first of the known audio endings (case ignored), trimmed.
QString StripAudioExt(const QString &Text);
// The titles after the playing (1-based Pos) and the next entry, at most 6.
QStringList OnAirThenTitles(const QStringList &Captions, int Pos);
// Black text on it reads better than white.
bool IsLightColor(const QColor &C);
// Shrinks the painter's font from Size towards MinSize until Text fits
// MaxWidth, then cuts the text with "..."; returns the text to draw.
QString FitText(QPainter &P, const QString &Text, int MaxWidth, int Size, int MinSize);
// Paints the whole screen into R.
void PaintOnAir(QPainter &P, const QRect &R, const TOnAirView &V, const QString &NextLabel);

// What the screen needs of the main window.
class IOnAirScreenHost {
public:
    virtual ~IOnAirScreenHost() = default;
    // The header and list as the main window shows them now (clock excluded).
    virtual TOnAirView OnAirView() const = 0;
    // The monitor chosen for the on-air screen ([Anzeige] "SendeansichtMonitor").
    virtual QString OnAirMonitor() const = 0;
};

// Paints through OnDraw into a bitmap of its own size and copies it in one
// step; the background is never erased, so a repaint does not flicker.
class TOnAirCanvas : public QWidget {
public:
    explicit TOnAirCanvas(QWidget *Parent);
    std::function<void(QPainter &, const QRect &)> OnDraw;
    const QImage &Buffer() const { return FBuffer; }
    // Paints the bitmap at the widget's size (also used by tests).
    void Render();

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    QImage FBuffer;
};

class TOnAirScreenForm : public QWidget {
public:
    explicit TOnAirScreenForm(IOnAirScreenHost *Host);
    ~TOnAirScreenForm() override;
    void ToggleFullScreen();
    bool FullScreenActive() const { return FFull.Active(); }
    // One timer step: copy the main window's display, repaint when it changed.
    void OnAirTimerTick();
    const TOnAirView &View() const { return FView; }
    TOnAirCanvas *Canvas() const { return FBox; }
    // How often a repaint was requested (tests).
    int RepaintRequests() const { return FRepaints; }

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;

private:
    void CopyDisplay();

    IOnAirScreenHost *FHost;
    TFormFullScreen FFull;
    QTimer *FTimer = nullptr;
    TOnAirCanvas *FBox = nullptr;
    QString FSignature;
    TOnAirView FView;
    int FRepaints = 0;
};

// The one open on-air screen (null when none).
TOnAirScreenForm *OnAirScreen();
// Closes the open screen, or opens one on Host and shows it.
void ToggleOnAirScreen(IOnAirScreenHost *Host);
// Ctrl+Alt+O toggles the screen; true when the key was taken.
bool OnAirShortCut(int Key, bool AltDown, bool CtrlDown, IOnAirScreenHost *Host);
// Frees the open screen (the main window's end).
void CloseOnAirScreen();
