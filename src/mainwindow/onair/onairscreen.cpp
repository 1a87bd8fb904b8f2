/*
 * Draws a large clock, the titles and a progress bar, and runs the one window that shows them. A
 * timer copies the host's view into FView, builds a signature from it and asks for a repaint when
 * that text differs from the last one. The repaint goes through TOnAirCanvas, whose OnDraw calls
 * PaintOnAir with FView, so painting uses the last copy and does not ask the host. gScreen points
 * to the open window and is cleared before that window is freed, so a toggle can open a new one at
 * once. The host is held as a plain pointer and must outlive the window.
 */
#include "onairscreen.h"

#include "core/clock.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {
// Does not own the window; a QPointer turns null by itself when the widget is deleted.
QPointer<TOnAirScreenForm> gScreen;

const QString kFontFamily = QStringLiteral("Segoe UI");

// Cut by the font's own measure; the loop always ends.
int TextWidth(QPainter &P, const QString &Text) { return P.fontMetrics().horizontalAdvance(Text); }

// Pixels, not points, so the text scales with the window's height. QFont accepts only sizes above
// 0, hence the floor of 1.
void SetFontHeight(QPainter &P, int Px, bool Bold) {
    QFont f(kFontFamily);
    f.setPixelSize(std::max(1, Px));
    f.setBold(Bold);
    P.setFont(f);
}

enum TAlign { alLeft, alCentre, alRight };

struct TPainterCtx {
    QPainter &P;
    int W, M;
    // Height is both the box to centre in and the font size FitText starts from; the weight comes
    // from the painter's current font. A font is often taller than its pixel size: with Height 60
    // and a font height of 80 the line starts 10 above Top and ends 10 below the box.
    void DrawTextLine(const QString &Text, int Top, int Height, const QColor &Colour, TAlign Align, int MinSize) {
        P.setPen(Colour);
        // FitText leaves the painter at the size it chose, so the metrics below must be read after
        // it.
        const QString s = FitText(P, Text, W - 2 * M, Height, MinSize);
        const QFontMetrics fm = P.fontMetrics();
        const int tw = fm.horizontalAdvance(s);
        int x = (W - tw) / 2;
        if (Align == alLeft)
            x = M;
        else if (Align == alRight)
            x = W - M - tw;
        const int th = fm.height();
        // drawText wants the baseline, so the ascent is added to the top of the line.
        P.drawText(x, Top + (Height - th) / 2 + fm.ascent(), s);
    }
};
} // namespace

// The clock text is part of it, so the signature changes with each new second even when the titles
// stand still. A ProgPos of 1000 to 1249 gives the same 4.
QString TOnAirView::Signature() const {
    const QChar bar = QLatin1Char('|');
    QString s;
    s += Clock + bar + Prev + bar + Curr + bar + Next + bar + Remain + bar;
    // The colour as the platform's number (red in the low byte).
    const qint64 col = qint64(CurrColor.red()) | (qint64(CurrColor.green()) << 8) | (qint64(CurrColor.blue()) << 16);
    s += QString::number(col) + bar + QString::number(ProgMax) + bar + QString::number(ProgPos / 250) + bar +
         QString::number(SelStart) + bar + QString::number(SelEnd) + bar;
    s += Then.join(QLatin1Char('/'));
    return s;
}

// Trimmed first, or a trailing blank would hide the ending. One ending goes at most: "a.mp3.wav"
// becomes "a.mp3".
QString StripAudioExt(const QString &Text) {
    QString s = Text.trimmed();
    static const char *const kExt[] = {".mp3", ".wav", ".flac", ".ogg", ".m4a", ".aac", ".opus"};
    for (const char *e : kExt) {
        const QString ext = QLatin1String(e);
        if (s.endsWith(ext, Qt::CaseInsensitive)) {
            s.chop(ext.size());
            break;
        }
    }
    return s;
}

// With Pos 3 the playing entry has index 2 and the next one index 3, so the list starts at index 4
// and ends at index 9 at the latest. Without a playing entry it is empty.
QStringList OnAirThenTitles(const QStringList &Captions, int Pos) {
    QStringList r;
    if (Pos <= 0)
        return r;
    for (qsizetype i = qsizetype(Pos) + 1; i < Captions.size() && r.size() < 6; ++i)
        r << StripAudioExt(Captions.at(i));
    return r;
}

// Weighted brightness from 0 to 255, as the eye takes green as brighter than blue. The default
// green (0, 100, 0) gives 58 and so white text, yellow (255, 255, 0) gives 225 and so black;
// exactly 150 still counts as dark.
bool IsLightColor(const QColor &C) { return (299 * C.red() + 587 * C.green() + 114 * C.blue()) / 1000 > 150; }

QString FitText(QPainter &P, const QString &Text, int MaxWidth, int Size, int MinSize) {
    const bool bold = P.font().bold();
    // A Size below MinSize starts at MinSize, so a low box never makes the text smaller than that.
    int s = std::max(Size, MinSize);
    SetFontHeight(P, s, bold);
    while (TextWidth(P, Text) > MaxWidth && s > MinSize) {
        // Shrinks by a twelfth, but by at least one pixel so that it ends: 120, 110, 101, 93. The
        // outer max makes the last step land on MinSize exactly.
        s = std::max(MinSize, s - std::max(1, s / 12));
        SetFontHeight(P, s, bold);
    }
    if (TextWidth(P, Text) <= MaxWidth)
        return Text;
    QString title = Text;
    QString shown = Text;
    // Always cuts from the bare title, so the dots do not pile up. One character with the dots is
    // the shortest result and is returned even if it is still too wide.
    while (TextWidth(P, shown) > MaxWidth && title.size() > 1) {
        title.chop(1);
        shown = title + QStringLiteral("...");
    }
    return shown;
}

// y runs down the screen and each block adds its height, which is a share of H with a lower limit.
// Text and bars are placed from 0,0, so R has to start there, as the one from Render does.
void PaintOnAir(QPainter &P, const QRect &R, const TOnAirView &V, const QString &NextLabel) {
    const int W = R.width(), H = R.height();
    const int m = std::max(8, H / 40);
    P.fillRect(R, Qt::black);
    P.setBackgroundMode(Qt::TransparentMode);
    TPainterCtx c{P, W, m};

    // Clock and remaining time
    SetFontHeight(P, H / 7, true);
    P.setPen(Qt::white);
    const QFontMetrics fm = P.fontMetrics();
    P.drawText(m, m + fm.ascent(), V.Clock);
    if (!V.Remain.isEmpty())
        P.drawText(W - m - fm.horizontalAdvance(V.Remain), m + fm.ascent(), V.Remain);
    int y = m + fm.height() + m / 2;

    // Previous title
    SetFontHeight(P, 10, false);
    const int h1 = std::max(14, H / 22);
    if (!V.Prev.isEmpty())
        c.DrawTextLine(V.Prev, y, h1 + m, QColor(170, 170, 170), alCentre, 10);
    // Added even without a previous title, so the blocks below keep their place.
    y += h1 + m;

    // Current title band
    const int h2 = std::max(40, H / 4);
    const QColor fill = V.Curr.isEmpty() ? QColor(40, 40, 40) : V.CurrColor;
    P.fillRect(QRect(0, y, W, h2), fill);
    // Only the weight counts here, since FitText sets the size anew from the band's height.
    SetFontHeight(P, 14, true);
    c.DrawTextLine(V.Curr, y, h2, IsLightColor(fill) ? Qt::black : Qt::white, alCentre, 14);
    y += h2 + m / 2;

    // Progress with the intro/outro range
    const int h3 = std::max(8, H / 24);
    // A QRect made of two points includes both corners, hence the -1 on the right and at the
    // bottom.
    P.fillRect(QRect(QPoint(m, y), QPoint(W - m - 1, y + h3 - 1)), QColor(50, 50, 50));
    // Without a length there is nothing to divide by, and the empty bar stays.
    if (V.ProgMax > 0) {
        const double span = W - 2 * m;
        if (V.ShowSel && V.SelEnd > V.SelStart) {
            // Capped at the bar's end. At 960 x 540 the margin is 13 and the span 934, so a
            // SelStart of 30000 in 120000 gives 233.5, rounded to 234, and x1 is 247.
            const int x1 = m + int(std::lround(span * std::min(1.0, double(V.SelStart) / double(V.ProgMax))));
            const int x2 = m + int(std::lround(span * std::min(1.0, double(V.SelEnd) / double(V.ProgMax))));
            if (x2 > x1)
                P.fillRect(QRect(x1, y, x2 - x1, h3), QColor(90, 90, 90));
        }
        // Drawn after the range, so the played part covers it. A position below 0 or past the end
        // stays within the bar.
        const double f = std::clamp(double(V.ProgPos) / double(V.ProgMax), 0.0, 1.0);
        const int x = m + int(std::lround(span * f));
        if (x > m)
            P.fillRect(QRect(m, y, x - m, h3), QColor(230, 230, 230));
    }
    y += h3 + m;

    // Next title
    const int h4 = std::max(16, H / 12);
    if (!V.Next.isEmpty()) {
        SetFontHeight(P, 12, true);
        c.DrawTextLine(NextLabel + QStringLiteral(": ") + V.Next, y, h4 + m, QColor(255, 210, 90), alLeft, 12);
    }
    y += h4 + m;

    // Later titles, as many as fit above the bottom margin
    const int h5 = std::max(12, H / 20);
    SetFontHeight(P, 10, false);
    for (const QString &t : V.Then) {
        if (y + h5 > H - m)
            break;
        c.DrawTextLine(t, y, h5, QColor(200, 200, 200), alLeft, 10);
        y += h5;
    }
}

// ---------------------------------------------------------------------------

TOnAirCanvas::TOnAirCanvas(QWidget *Parent) : QWidget(Parent) {
    // Both attributes tell Qt that paintEvent covers the whole widget itself. That holds because
    // the bitmap has the widget's size and PaintOnAir fills it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

void TOnAirCanvas::Render() {
    // A QImage without width or height is null and cannot be painted on, so it is at least 1 x 1.
    const QSize sz = size().expandedTo(QSize(1, 1));
    if (FBuffer.size() != sz)
        FBuffer = QImage(sz, QImage::Format_RGB32);
    if (OnDraw) {
        QPainter p(&FBuffer);
        p.setRenderHint(QPainter::TextAntialiasing);
        OnDraw(p, QRect(QPoint(0, 0), sz));
    }
}

void TOnAirCanvas::paintEvent(QPaintEvent *) {
    Render();
    QPainter p(this);
    p.drawImage(0, 0, FBuffer);
}

// ---------------------------------------------------------------------------

TOnAirScreenForm::TOnAirScreenForm(IOnAirScreenHost *Host) : QWidget(nullptr), FHost(Host), FFull(this) {
    // close() then also deletes the window, but later, from the event loop.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("OnAirScreen"));
    setWindowTitle(TrOrDefault(QStringLiteral("OnAirScr-Capt"), QStringLiteral("Sendeansicht")));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    resize(960, 540);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    FBox = new TOnAirCanvas(this);
    // The canvas takes the focus but handles no keys, so Qt passes them up to the form's
    // keyPressEvent.
    FBox->setFocusPolicy(Qt::StrongFocus);
    lay->addWidget(FBox);
    FBox->OnDraw = [this](QPainter &P, const QRect &R) {
        PaintOnAir(P, R, FView, TrOrDefault(QStringLiteral("OnAirScr-Next"), QStringLiteral("Danach")));
    };
    FTimer = new QTimer(this);
    FTimer->setInterval(200);
    connect(FTimer, &QTimer::timeout, this, &TOnAirScreenForm::OnAirTimerTick);
    FTimer->start();
    // One copy now, so the first paint shows data.
    CopyDisplay();
}

TOnAirScreenForm::~TOnAirScreenForm() { FTimer->stop(); }

// Without a host the view is empty and the clock still runs. Clock is set last because it replaces
// whatever the host put there.
void TOnAirScreenForm::CopyDisplay() {
    FView = FHost ? FHost->OnAirView() : TOnAirView();
    FView.Clock = Clock().Now().toString(QStringLiteral("HH:mm:ss"));
}

void TOnAirScreenForm::OnAirTimerTick() {
    CopyDisplay();
    // FSignature starts empty and a real signature holds separators, so the first tick always asks
    // for a repaint.
    const QString sig = FView.Signature();
    if (sig == FSignature)
        return;
    FSignature = sig;
    ++FRepaints;
    FBox->update();
}

void TOnAirScreenForm::ToggleFullScreen() {
    FFull.Toggle(FHost ? FHost->OnAirMonitor() : QString());
    // Changing the frame re-creates the window, and for a moment the main
    // window has the focus (and announces it). Take the keys back, and say
    // the new state once that has settled, so it is not cut off.
    if (isVisible()) {
        activateWindow();
        raise();
        FBox->setFocus();
    }
    const bool on = FFull.Active();
    // The state is captured by value, and with the form as context the call is dropped if the form
    // is deleted first.
    QTimer::singleShot(0, this, [on] {
        StatusNew(on ? TrOrDefault(QStringLiteral("FS-On"), QStringLiteral("Vollbild an"))
                     : TrOrDefault(QStringLiteral("FS-Off"), QStringLiteral("Vollbild aus")));
    });
    // Forces a repaint at the next tick, even if the content is the same.
    FSignature.clear();
}

void TOnAirScreenForm::closeEvent(QCloseEvent *Event) {
    // Gone for the toggle at once, even before the deferred delete runs.
    if (gScreen == this)
        gScreen = nullptr;
    QWidget::closeEvent(Event);
}

namespace {
void SayClosed() {
    StatusAdd(TrOrDefault(QStringLiteral("OnAir-Closed-Msg"), QStringLiteral("Sendeansicht geschlossen")), true);
}
} // namespace

void TOnAirScreenForm::keyPressEvent(QKeyEvent *Event) {
    const int key = Event->key();
    // The keypad flag is removed so that Enter on the number pad compares like the main key.
    const Qt::KeyboardModifiers mods = Event->modifiers() & ~Qt::KeypadModifier;
    // Tested before the closing keys, so the Escape that leaves full screen does not also close
    // the window.
    if (IsAltEnter(key, mods) || IsEscLeave(this, key, mods, FFull.Active())) {
        ToggleFullScreen();
        Event->accept();
        return;
    }
    // The window's own Ctrl+Alt+O closes it too, so a presenter on the
    // second monitor need not go back to the main window; so does Escape
    // once it is no longer full screen.
    const bool ctrlAltO = key == Qt::Key_O && mods.testFlag(Qt::ControlModifier) && mods.testFlag(Qt::AltModifier);
    if (ctrlAltO || (key == Qt::Key_Escape && mods == Qt::NoModifier)) {
        Event->accept();
        SayClosed();
        // Not CloseOnAirScreen(), which would delete the form while its own key handler is still
        // running.
        close();
        return;
    }
    // The screen has the keyboard but no menus and no list: a key meant for
    // the main window (Alt+D, a letter) is answered with what works here.
    const bool modifierOnly = key == Qt::Key_Alt || key == Qt::Key_Control || key == Qt::Key_Shift ||
                              key == Qt::Key_Meta || key == Qt::Key_AltGr;
    // A modifier pressed alone is the start of a combination such as Alt+Enter and gets no
    // message; a held key gets it just once.
    if (!modifierOnly && !Event->isAutoRepeat()) {
        Event->accept();
        StatusNew(TrOrDefault(QStringLiteral("OnAir-Keys-Msg"),
                              QStringLiteral("Sendeansicht: Escape oder Strg+Alt+O schließt sie, Alt+Eingabe schaltet "
                                             "Vollbild. Menüs und Listen im Hauptfenster.")));
        return;
    }
    QWidget::keyPressEvent(Event);
}

TOnAirScreenForm *OnAirScreen() { return gScreen.data(); }

void ToggleOnAirScreen(IOnAirScreenHost *Host) {
    if (gScreen) {
        SayClosed();
        CloseOnAirScreen();
        return;
    }
    // The form has no parent; it is freed by closing it or by CloseOnAirScreen().
    gScreen = new TOnAirScreenForm(Host);
    gScreen->show();
}

bool OnAirShortCut(int Key, bool AltDown, bool CtrlDown, IOnAirScreenHost *Host) {
    if (Key != Qt::Key_O || !AltDown || !CtrlDown)
        return false;
    ToggleOnAirScreen(Host);
    return true;
}

// Deletes at once, without a close event, so after the return no timer step can reach the host any
// more. With no open screen it does nothing.
void CloseOnAirScreen() {
    TOnAirScreenForm *f = gScreen.data();
    gScreen = nullptr;
    delete f;
}
