// The main timer (every 100 ms) and the status bar's state and message panels.
#include "mainform.h"
#include "mainwindow/playlists/playlisteditor.h"

#include "core/clock.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "library/libraryservices.h"
#include "library/msgwatch/msgwatch.h"
#include "files/listrows.h"
#include "mainstate.h"
#include "mainwindow/onair/rules/onairlogic.h"
#include "mainwindow/onair/onairrefresh.h"
#include "widgets/paintbox.h"
#include "widgets/panel.h"
#include "widgets/statusbar.h"
#include "widgets/styles.h"
#include "widgets/trackbar.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QSoundEffect>
#include <QTreeWidget>
#include <cmath>

namespace {
void SetLabelColor(QLabel *L, const QColor &C) {
    QPalette p = L->palette();
    if (p.color(QPalette::Window) == C && L->autoFillBackground())
        return;
    p.setColor(QPalette::Window, C);
    L->setAutoFillBackground(true);
    L->setPalette(p);
}
} // namespace

void TMainForm::Timer1Timer() {
    if (Terminating() || FDestroyed)
        return;
    ++FTickCount;

    // 1. Listener messages.
    MsgWatchTick();
    UpdateMsgPanel();

    // 2. Recorder display.
    quint32 level = 0;
    if (RecChannelLevel(level)) {
        if (ShowVU)
            DrawRecordLevel(level, true);
    } else {
        DrawRecordLevel(0, false);
    }

    // 3. Player display (the audio player fills it).
    PlayerDisplayTick();

    // 4. Appended status texts age.
    if (StatusAcc() > 0)
        SetStatusAcc(StatusAcc() - 1);

    // 5. Once a minute: the database, when it is down, is probed in the
    // background. The file server and the database are not asked here: a
    // stalled server would hold the window's thread. Each checks (and
    // renews) its connection at its next use instead.
    const qint64 nowMs = Clock().MonotonicMs();
    if (nowMs - LastFTPActivity > 60000) {
        LastFTPActivity = nowMs;
        DBKeepAlive();
    }

    // 6. On-air header.
    if (PnlTopVisible()) {
        PnlTopClock->SetCaption(Clock().Now().toString(QStringLiteral("hh:mm:ss")));
        if (PnlTopTitles->isVisibleTo(PnlTop)) {
            if (RefreshTicks <= 0) {
                RefreshTicks = 200;
                OnAir_RefreshPlaybackInfo(OnAirLocal);
            } else {
                --RefreshTicks;
                THeaderTickIn in;
                in.Max = TrackProg->maximum();
                in.Pos = TrackProg->value();
                in.IntroMs = CurIntroMs;
                in.OutroMs = CurOutroMs;
                in.OnAirPos = OnAirPos;
                in.RefreshTicks = RefreshTicks;
                in.RelayOn = PlayRelayOn;
                in.RelayActive = PlayRelayActive;
                in.Dark = IsDarkStyle(StyleName());
                // With the playout gone the clock has nothing to follow: the
                // remaining time stands still instead of counting on.
                in.Playing = PlayState == QLatin1String("play") && OnAirFeed().PeerState(OnAirLocal) != psNoAnswer;
                in.ListHasEntries = OnAirList->topLevelItemCount() > 0;
                const THeaderTickOut o = HeaderTick(in);
                TrackProg->SetSelStart(o.SelStart);
                TrackProg->SetSelEnd(o.SelEnd);
                TrackProg->SetShowSelRange(o.ShowSel);
                if (o.Pos != in.Pos)
                    TrackProg->setValue(int(o.Pos));
                RefreshTicks = o.RefreshTicks;
                SetLabelColor(LblTopCurr, o.LblColor);
                PnlTopCurDur->SetColor(o.DurColor);
                PnlTopCurDur->SetCaption(o.CaptionIsKey ? Tr(o.Caption) : o.Caption);
                if (o.RedZone && AlarmMatches(BossAlarm, CurFileName) && !Recording) {
                    const QString key = QString::number(OnAirPos) + QLatin1Char('|') + CurFileName +
                                        QLatin1Char('|') + QString::number(in.Max);
                    if (AlarmDue(FAlarm, key, o.Pos, o.SelEnd))
                        MakeNoise();
                }
            }
        }
        StatusBar1->SetPanelText(1, StatusPanel1Text(FTPStateTag(), PresetModified, FEditor->Document().Changed() && !FEditor->Document().IsNew(), FEditor->Document().IsNew(), PlayRelayOn,
                                                     PlayRelayActive, DBConnected(), RefreshTicks));
    }

    // 7. Hint announcement.
    const QString hint = CurrentHint();
    if (!hint.isEmpty() && hint != LastSpokenHint && !SearchRunning && !AdminRunning) {
        // A menu speaks its items itself (the window policy).
        if (QApplication::activePopupWidget() && qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            LastSpokenHint = hint;
        } else if (MouseMoveHints && QCursor::pos() != FLastMousePos) {
            FLastMousePos = QCursor::pos();
            LastSpokenHint = hint;
            StatusNew(hint);
        }
    }
}

QString TMainForm::CurrentHint() const {
    // The hint of the hovered control or of the highlighted menu item.
    if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget()))
        if (QAction *a = menu->activeAction())
            return a->toolTip() == a->text() ? QString() : a->toolTip();
    if (QWidget *w = QApplication::widgetAt(QCursor::pos()))
        if (w->window() == this)
            return w->toolTip();
    return QString();
}

void TMainForm::DrawRecordLevel(quint32 Level, bool HasChannel) {
    QImage &img = ProgressBarVT->Canvas();
    const int W = img.width(), H = img.height();
    const QColor bg(0x20, 0x20, 0x20);
    QPainter p(&img);
    if (!HasChannel) {
        p.fillRect(0, 0, W, H, bg);
        FVUPeakL = FVUPeakR = 0;
        FVUPeakTickL = FVUPeakTickR = 0;
        p.end();
        ProgressBarVT->update();
        return;
    }
    auto meter = [](quint32 v) {
        double db = v == 0 ? -60.0 : 20.0 * std::log10(double(v) / 32768.0);
        if (db < -60.0)
            db = -60.0;
        return float((db + 60.0) / 60.0);
    };
    const float vals[2] = {meter(Level & 0xFFFF), meter(Level >> 16)};
    float *peaks[2] = {&FVUPeakL, &FVUPeakR};
    int *holds[2] = {&FVUPeakTickL, &FVUPeakTickR};
    const int h = (H - 1) / 2;
    for (int side = 0; side < 2; ++side) {
        float &peak = *peaks[side];
        int &hold = *holds[side];
        const float v = vals[side];
        if (v >= peak) {
            peak = v;
            hold = 20;
        } else if (hold > 0) {
            --hold;
        }
        if (hold == 0 && v < peak)
            peak = qMax(0.0f, peak - 0.025f);
        const int top = side == 0 ? 0 : h + 1;
        const int bottom = side == 0 ? h : 2 * h + 1; // exclusive
        const int bh = bottom - top;
        p.fillRect(0, top, W, bh, bg);
        const int x = int(std::lround(v * W));
        const int g = int(std::lround(0.7 * W)), y = int(std::lround(0.9 * W));
        p.fillRect(0, top, qMin(x, g), bh, QColor(0x00, 0xAA, 0x00));
        if (x > g)
            p.fillRect(g, top, qMin(x, y) - g, bh, QColor(0xCC, 0xCC, 0x00));
        if (x > y)
            p.fillRect(y, top, x - y, bh, QColor(0xCC, 0x00, 0x00));
        const int pk = int(std::lround(peak * W));
        if (pk >= 3)
            p.fillRect(pk - 2, top, 2, bh, Qt::white);
    }
    p.end();
    ProgressBarVT->update();
}

void TMainForm::MakeNoise() {
    ++AlarmCount;
    if (OnMakeNoise) {
        OnMakeNoise();
        return;
    }
    const QString file = QDir::current().absoluteFilePath(QStringLiteral("alarm.wav"));
    if (!QFileInfo::exists(file))
        return;
    auto *fx = new QSoundEffect(this);
    fx->setSource(QUrl::fromLocalFile(file));
    connect(fx, &QSoundEffect::playingChanged, fx, [fx] {
        if (!fx->isPlaying())
            fx->deleteLater();
    });
    fx->play();
}

void TMainForm::AdjustStatusPanels() {
    // The message panel fills what the others leave. A fixed width taken from
    // the bar's own width made the bar a few pixels wider than the window on
    // every resize, and so the window grew with every session.
    StatusBar1->SetFillPanel(0);
}

void TMainForm::BuildMsgPanel() {
    if (MsgWatchEnabled()) {
        if (StatusBar1->PanelCount() < 3) {
            TStatusPanel *p = StatusBar1->AddPanel(170, true);
            p->OnDraw = [this](QPainter &P, const QRect &R, TStatusPanel *Panel) { DrawMsgPanel(P, R, Panel->text()); };
        }
        StatusBar1->setToolTip(Tr(QStringLiteral("Msg-Bar-Hnt")));
    } else {
        while (StatusBar1->PanelCount() > 2)
            StatusBar1->DeletePanel(StatusBar1->PanelCount() - 1);
        StatusBar1->setToolTip(QString());
    }
    AdjustStatusPanels();
    UpdateMsgPanel();
}

void TMainForm::UpdateMsgPanel() {
    if (StatusBar1->PanelCount() < 3)
        return;
    const int n = MsgNewCount();
    const QString text = n > 0 ? TrCount(n, QStringLiteral("Msg-Bar-Msg"), {n}) : QString();
    StatusBar1->SetPanelText(2, text);
    if (FMsgPhase != MsgBlink()) {
        FMsgPhase = MsgBlink();
        StatusBar1->Panel(2)->update();
    }
}

void TMainForm::DrawMsgPanel(QPainter &P, const QRect &R, const QString &Text) {
    if (Text.isEmpty())
        return;
    P.fillRect(R, MsgBlink() ? QColor(Qt::red) : QColor(0x80, 0x00, 0x00));
    P.setPen(Qt::white);
    P.drawText(R, Qt::AlignCenter | Qt::TextSingleLine, Text);
}

void TMainForm::StatusBarMouseDown(Qt::MouseButton Button, int X, int) {
    if (Button != Qt::LeftButton || StatusBar1->PanelCount() < 3)
        return;
    if (X >= StatusBar1->Panel(2)->geometry().left() ||
        X >= StatusBar1->Panel(0)->PanelWidth() + StatusBar1->Panel(1)->PanelWidth())
        ShowMsgForm();
}

void TMainForm::PnlTopClockDblClick() {
    SetStyleName(StyleName() == QLatin1String("Windows10 Dark") ? QStringLiteral("Windows10")
                                                                : QStringLiteral("Windows10 Dark"));
    FormAdjColors();
}

void TMainForm::PnlTopResize() {
    if (!PnlTopVisible())
        return;
    // The speech switch keeps its room also while it is hidden.
    const int w = ((PnlTop->width() - PnlTopClock->width() - PnlTopSpeak->width()) / 10) * 3;
    if (w <= 0)
        return;
    PnlTopPrev->setFixedWidth(w);
    PnlTopNext->setFixedWidth(w);
}

bool TMainForm::eventFilter(QObject *Watched, QEvent *Event) {
    if (Watched == PnlTop && Event->type() == QEvent::Resize)
        RunHandler(QStringLiteral("PnlTopResize"), PnlTop);
    // Hints reach the status line through the hint announcement (step 7 of
    // the timer); Qt's own status tips would cover the status line with a
    // message of the status bar that stays until the next tip clears it.
    if (Watched == this && Event->type() == QEvent::StatusTip)
        return true;
    return QMainWindow::eventFilter(Watched, Event);
}

void TMainForm::resizeEvent(QResizeEvent *Event) {
    QMainWindow::resizeEvent(Event);
    AdjustStatusPanels();
    // The tags panel lays itself out only while it is shown.
    if (PnlTags && !PnlTags->isHidden())
        RunHandler(QStringLiteral("FormResizeTags"), this);
}
