#include "mainplayer.h"

#include "core/dialogs.h"
#include "core/log.h"
#include "core/texts/outcomefirst.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "library/libraryservices.h"
#include "library/previewplayer.h"
#include "settings/ui/settingslive.h"
#include "widgets/accessibletexts.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

namespace {
const QString Module = QStringLiteral("AudioPlayer");

// The position bar counts milliseconds: the keys move it by seconds. End
// lands shortly before the end, so that the presenter hears how a title
// ends instead of stopping it.
constexpr int kPosStepMs = 1000;
constexpr int kPosPageMs = 10000;
constexpr int kPosEndLeadMs = 5000;

// Only one error box at a time: a failing stream that is asked for again and
// again must not stack boxes on the presenter.
bool gBoxOpen = false;
} // namespace

QList<int> PlayerButtonWidths(const QList<TButtonMeasure> &Buttons, int Room) {
    QList<int> w;
    int sum = 24;
    for (const TButtonMeasure &b : Buttons) {
        const int tg = b.TextWidth + b.GlyphWidth;
        w << (tg <= 60 ? 75 : tg + 14);
        sum += w.last();
    }
    if (Room > 0 && Room < sum) {
        for (int excess = sum - Room; excess > 0; --excess) {
            int widest = 0;
            for (int i = 1; i < w.size(); ++i)
                if (w[i] > w[widest])
                    widest = i;
            if (w.isEmpty() || w[widest] <= 50)
                break;
            --w[widest];
        }
    }
    return w;
}

QString PlayPosText(qint64 Ms) {
    const qint64 s = qMax<qint64>(0, Ms) / 1000;
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QList<int> PlayerButtonLefts(const QList<int> &Widths) {
    QList<int> l;
    int left = 1;
    for (int w : Widths) {
        l << left;
        left += w + 6;
    }
    return l;
}

TMainPlayer::TMainPlayer(IMainPlayerHost &Host, const TMainPlayerWidgets &Widgets, QObject *Parent)
    : QObject(Parent), FHost(Host), FW(Widgets), FPlayer(new TPreviewPlayer(this)) {
    struct TFwd {
        QWidget *Control;
        const char *Event, *Handler;
        void (TMainPlayer::*Fn)();
    };
    const TFwd fwds[] = {
        {FW.Play, "OnClick", "bPlayClick", &TMainPlayer::PlayerPlay},
        {FW.Pause, "OnClick", "bPauseClick", &TMainPlayer::PlayerPause},
        {FW.Stop, "OnClick", "bStopClick", &TMainPlayer::PlayerStop},
        {FW.Live, "OnClick", "BitBtnLiveClick", &TMainPlayer::PlayerLive},
        {FW.Position, "OnTracking", "TrackPlayPosTracking", &TMainPlayer::PlayPosTracking},
    };
    for (const TFwd &f : fwds) {
        auto fn = f.Fn;
        FHost.SetHandler(QLatin1String(f.Handler), [this, fn](const THandlerCall &) { (this->*fn)(); });
        FHost.BindHandler(f.Control, QLatin1String(f.Event), QLatin1String(f.Handler));
    }
    if (QSlider *bar = FW.Position) {
        bar->setSingleStep(kPosStepMs);
        bar->setPageStep(kPosPageMs);
        // Qt moves the bar before the handler sees it: End is pulled back here.
        connect(bar, &QAbstractSlider::actionTriggered, this, [bar](int Action) {
            if (Action == QAbstractSlider::SliderToMaximum)
                bar->setSliderPosition(qMax(bar->minimum(), bar->maximum() - kPosEndLeadMs));
        });
        // A screen reader names the bar by its hint, as the voice guide does.
        MirrorAccessibleTexts(bar, [bar] { return bar->toolTip(); });
        bar->installEventFilter(this);
    }
    // Asked by the key control: whether a URL stream is requested or runs.
    FHost.SetHandler(QStringLiteral("PlayURLThread"), [this](const THandlerCall &C) { C.Handled = StreamRunning(); });

    connect(FPlayer, &TPreviewPlayer::StateChanged, this, &TMainPlayer::StateChanged);
    connect(FPlayer, &TPreviewPlayer::FileLoaded, this, &TMainPlayer::FileLoaded);
    connect(FPlayer, &TPreviewPlayer::FileFailed, this, &TMainPlayer::FileFailed);
    connect(FPlayer, &TPreviewPlayer::FileEnded, this, &TMainPlayer::FileEnded);
    connect(FPlayer, &TPreviewPlayer::StreamReport, this, &TMainPlayer::StreamReport);
    connect(FPlayer, &TPreviewPlayer::LiveEnabledWanted, this, [this](bool On) {
        if (FW.Live)
            FW.Live->setEnabled(On);
    });
}

TMainPlayer::~TMainPlayer() {
    // The window's controls may be gone already: nothing is shown any more.
    FFreed = true;
    Free();
}

void TMainPlayer::StartUp(std::shared_ptr<TAudioOutput> Output) {
    FFreed = false;
    FPlayer->SetOutput(std::move(Output));
    SetLibraryPlayer(FPlayer);
    SetPreviewPlayer(FPlayer);
    ApplyButtons();
}

void TMainPlayer::SetOutput(std::shared_ptr<TAudioOutput> Output) {
    // The buttons stay as the output change left them until the player
    // holds something again.
    FQuiet = true;
    FPlayer->SetOutput(std::move(Output));
    FQuiet = false;
    const TPlayerView v = FPlayer->View();
    FHost.PlayerFileChanged(v.LocalCopy, v.ServerFile);
    FShownState = v.State;
    FShownStream = v.IsStream;
    FShownOnce = true;
}

void TMainPlayer::BeforeOutputChange() {
    const bool had = HasChannel();
    SetOutput(nullptr);
    // The player's channel does not survive a change of output.
    if (had)
        for (QWidget *w : {static_cast<QWidget *>(FW.Play), static_cast<QWidget *>(FW.Pause),
                           static_cast<QWidget *>(FW.Stop), static_cast<QWidget *>(FW.Live),
                           static_cast<QWidget *>(FW.Position)})
            if (w)
                w->setEnabled(false);
}

void TMainPlayer::AfterOutputChange(std::shared_ptr<TAudioOutput> Output) {
    // Nothing plays any more: the live stream can be started again.
    if (FW.Live) {
        const QString live = FHost.StationLive();
        FW.Live->setVisible(!live.isEmpty());
        FW.Live->setEnabled(!live.isEmpty() && !FHost.TagsShown());
    }
    SetOutput(std::move(Output));
}

void TMainPlayer::Free() {
    FQuiet = true;
    if (LibraryPlayer() == FPlayer)
        SetLibraryPlayer(nullptr);
    if (PreviewPlayer() == FPlayer)
        SetPreviewPlayer(nullptr);
    FPlayer->SetOutput(nullptr);
    FFreed = true;
    FQuiet = false;
}

bool TMainPlayer::HasChannel() const { return FPlayer->HasStream(); }

bool TMainPlayer::StreamRunning() const { return FPlayer->StreamWorkerRunning(); }

TPlayerUi TMainPlayer::Ui() const {
    TPlayerUi u;
    u.StationLive = !FHost.StationLive().isEmpty();
    u.TagsShown = FHost.TagsShown();
    return u;
}

void TMainPlayer::Announce(const QString &Key, bool OnlyWithoutTags) {
    if (Key.isEmpty() || (OnlyWithoutTags && Ui().TagsShown))
        return;
    StatusAdd(Tr(Key), true);
}

void TMainPlayer::ApplyButtons() {
    const TMainPlayerWidgets &f = FW;
    if (!f.Play || !f.Pause || !f.Stop || !f.Live || !f.Position)
        return;
    const TPlayerView v = FPlayer->View();
    const TPlayerButtons b = PlayerButtonsFor(v, Ui());
    // A button that loses its use hands the focus on (Play to Stop, Stop to
    // Play, Live to Stop) before it is disabled, so the presenter stays on
    // the player instead of landing somewhere else in the window.
    QWidget *focus = QApplication::focusWidget();
    const QList<QPair<QPushButton *, bool>> wanted = {
        {f.Play, b.Play}, {f.Pause, b.Pause}, {f.Stop, b.Stop}, {f.Live, b.Live}};
    for (const auto &[btn, on] : wanted)
        if (on)
            btn->setEnabled(true);
    f.Position->setEnabled(b.PositionBar);
    for (const auto &[btn, on] : wanted) {
        if (on)
            continue;
        if (focus == btn) {
            for (QPushButton *next : {f.Stop, f.Play, f.Pause})
                if (next != btn && next->isEnabled()) {
                    next->setFocus();
                    break;
                }
        }
        btn->setEnabled(false);
    }
    if (f.Tags && f.Tags->isVisible())
        f.Tags->setEnabled(b.Tags);
    ShowPauseTexts(b.Paused);
    if (!v.IsStream && v.State != TPlayerState::Playing && v.State != TPlayerState::Paused) {
        f.Position->blockSignals(true);
        f.Position->setValue(0);
        f.Position->blockSignals(false);
    }
    if (v.State == TPlayerState::Empty && !v.StreamWorker && f.Status)
        f.Status->clear();
    FShownState = v.State;
    FShownStream = v.IsStream;
    FShownOnce = true;
}

void TMainPlayer::StateChanged() {
    if (FQuiet || FFreed)
        return;
    const TPlayerView v = FPlayer->View();
    // Every file loaded (a take, a reload after a trim, a local file, a
    // server file) puts its own title on the title line, which the cue
    // editor names; a stream's line follows its reports.
    const TPlayerHolding &held = FPlayer->Holding();
    if (held.Generation != FShownGeneration) {
        FShownGeneration = held.Generation;
        if (held.Kind == TPlayerKind::ServerCopy || held.Kind == TPlayerKind::RecordedTake ||
            held.Kind == TPlayerKind::LocalFile)
            FW.Title->setText(held.Title);
    }
    // The window's player state (the cue editor and the key table read it).
    FHost.PlayerFileChanged(v.LocalCopy, v.ServerFile);
    ApplyButtons();
}

void TMainPlayer::FileLoaded(const QString &, const QString &Title) {
    if (FFreed)
        return;
    FW.Title->setText(Title);
    FStationName.clear();
    // Each file that is loaded is said, the same one again too; only a
    // stream's repeated title reports are said once.
    FSpokenTitle.clear();
    FEndSaid = false;
    SpeakTitle(Title);
}

void TMainPlayer::FileFailed(const QString &Name, const QString &Reason) {
    if (FFreed)
        return;
    WriteLog(false, Module, QStringLiteral("PlayTrk"), Reason, QStringLiteral("File: ") + Name);
    const QString file = Name.mid(Name.lastIndexOf(QLatin1Char('/')) + 1);
    StatusAdd(TransLang(QStringLiteral("Play-File-Err-Msg"), {file}), true);
}

void TMainPlayer::FileEnded() {
    if (FFreed || FQuiet || FEndSaid)
        return;
    FEndSaid = true;
    // The presenter hears that the file ended by itself: the buttons alone
    // would change without a word. Said before the button the focus moves
    // to (Stop loses its use), which follows it instead of cutting it off.
    TOutcomeFirst first;
    HoldSpeechPurge(true);
    const QString title = FPlayer->View().Title.trimmed();
    StatusAdd(title.isEmpty() ? Tr(QStringLiteral("Play-End-Msg-0"))
                              : TransLang(QStringLiteral("Play-End-Msg-1"), {title}),
              true);
    ApplyButtons();
}

void TMainPlayer::SpeakTitle(const QString &Title) {
    if (Title.trimmed().isEmpty() || Title == FSpokenTitle)
        return;
    FSpokenTitle = Title;
    StatusAdd(TransLang(QStringLiteral("Play-Title-Msg"), {Title}), true);
}

void TMainPlayer::StreamReport(int Code, qint64 Number, const QString &Text) {
    if (FFreed)
        return;
    QLabel *title = FW.Title, *status = FW.Status;
    switch (Code) {
    case 0: // connecting: a new stream starts from nothing
        FStationName.clear();
        FStatusLine.clear();
        FBitRate.clear();
        FSpokenTitle.clear();
        FTitleSeen = false;
        title->setText(Tr(QStringLiteral("Play-Strm-Conn-Msg")));
        status->clear();
        break;
    case 1: {
        title->setText(Tr(QStringLiteral("Play-Strm-Idle-Msg")));
        FSpokenTitle.clear();
        // A stream that ended by itself is no error: no box then, but the
        // presenter hears that it ended, as of a file.
        if (Number == 0) {
            // Said before the button the stopped stream's focus moves to,
            // which follows it instead of cutting it off.
            TOutcomeFirst first;
            HoldSpeechPurge(true);
            StatusAdd(Tr(QStringLiteral("Play-Strm-End-Msg")), true);
            ApplyButtons();
            break;
        }
        if (gBoxOpen)
            break;
        WriteLog(false, Module, QStringLiteral("PlayURLThread"), Text, QString::number(Number));
        // A server that gave no sound in time is told in the program's
        // language (the log keeps which limit it was).
        const QString reason =
            Number == qint64(TStreamFailure::Stalled) ? Tr(QStringLiteral("Play-Strm-Stall-Msg")) : Text;
        // The box waits for the presenter; it opens after this report so that
        // the player's tick that reported it is not held up.
        const QString text = reason.isEmpty() ? TransLang(QStringLiteral("Play-Strm-Err-Msg"), {Number})
                                              : TransLang(QStringLiteral("Play-Strm-Err-Why-Msg"), {reason, Number});
        gBoxOpen = true;
        QTimer::singleShot(0, this, [text] {
            Dialogs().MessageDlg(QString(), text, mtError, mbOK, mbOK);
            gBoxOpen = false;
        });
        break;
    }
    case 2:
        title->setText(TransLang(QStringLiteral("Play-Strm-Buf-Msg"), {Number}));
        break;
    case 3: // the station's name stands on the title line until a title comes
        FStationName = Text;
        if (!FTitleSeen)
            title->setText(Text);
        break;
    case 4: // the bit rate follows the server's answer beside the title
        FBitRate = Text;
        status->setText(FStatusLine.isEmpty() ? FBitRate : FStatusLine + QStringLiteral(", ") + FBitRate);
        break;
    case 7:
        FTitleSeen = true;
        title->setText(Text);
        SpeakTitle(Text);
        break;
    case 8:
        FStatusLine = Text;
        status->setText(Text);
        break;
    default:
        break;
    }
}

// What a player key did is said before the button the focus is handed to
// (the player reports its new state, and the buttons follow, while the key
// still runs): TOutcomeFirst.

void TMainPlayer::AnnounceWithTitle(const QString &Key) {
    // Play and continue name the held file: the presenter hears which one.
    const QString title = FPlayer->View().Title.trimmed();
    if (Key == QLatin1String("Play-Btn-Play-Msg") && !title.isEmpty())
        StatusAdd(TransLang(QStringLiteral("Play-Btn-Play-Title-Msg"), {title}), true);
    else if (Key == QLatin1String("Play-Btn-Con-Msg") && !title.isEmpty())
        StatusAdd(TransLang(QStringLiteral("Play-Btn-Con-Title-Msg"), {title}), true);
    else
        Announce(Key, false);
}

void TMainPlayer::PlayerPlay() {
    TOutcomeFirst first;
    FEndSaid = false;
    // Said in the cue editor too, where P is the presenter's play key.
    AnnounceWithTitle(FPlayer->PlayerPlay());
    ApplyButtons();
}

void TMainPlayer::PlayerPause() {
    TOutcomeFirst first;
    AnnounceWithTitle(FPlayer->PlayerPause());
    ApplyButtons();
}

void TMainPlayer::PlayerStop() {
    TOutcomeFirst first;
    Announce(FPlayer->PlayerStop(), true);
    ApplyButtons();
}

void TMainPlayer::PlayerLive() {
    TOutcomeFirst first;
    const TPlayerUi u = Ui();
    const QString live = FHost.StationLive();
    bool liveEnabled = false;
    const QString key = FPlayer->PlayerLive(live, u.TagsShown, &liveEnabled);
    if (live.isEmpty())
        return;
    ApplyButtons();
    if (!liveEnabled && FW.Live->hasFocus() && FW.Stop->isEnabled())
        FW.Stop->setFocus();
    FW.Live->setEnabled(liveEnabled);
    Announce(key, false);
    // The stream's server may keep it waiting: that it connects is said
    // now, its sound or its failure follows.
    if (!key.isEmpty() && FPlayer->View().IsStream)
        StatusAdd(Tr(QStringLiteral("Play-Strm-Conn-Msg")), true);
}

void TMainPlayer::PlayPosTracking() {
    QSlider *bar = FW.Position;
    if (!bar || !bar->hasFocus())
        return;
    const int pos = bar->sliderPosition();
    if (!FPlayer->PlayPosTracking(pos))
        return;
    const TPlayerView v = FPlayer->View();
    StatusNew(PositionSaid(pos));
    if (v.State == TPlayerState::Paused && Ui().TagsShown)
        FHost.PlayPositionChanged(v.PositionMs / 1000.0);
}

bool TMainPlayer::eventFilter(QObject *Watched, QEvent *Event) {
    if (Watched == FW.Position && Event->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(Event);
        if (k->key() == Qt::Key_Space && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
            FW.Position->hasFocus()) {
            if (const QString at = PositionSaid(); !at.isEmpty())
                StatusNew(at);
            return true;
        }
    }
    return QObject::eventFilter(Watched, Event);
}

QString TMainPlayer::PositionSaid(qint64 PosMs) const {
    const TPlayerView v = FPlayer->View();
    if (v.IsStream || v.State == TPlayerState::Empty)
        return QString();
    const QString at = PlayPosText(PosMs < 0 ? v.PositionMs : PosMs);
    // A length only a count of the file's frames tells is read on a worker
    // meanwhile: said as such, never as 0:00.
    if (v.LengthMs < 0)
        return TransLang(QStringLiteral("Pnl-Bot-Trk-Pos-Cnt-Msg"), {at});
    return TransLang(QStringLiteral("Pnl-Bot-Trk-Pos-Msg"), {at, PlayPosText(v.LengthMs)});
}

void TMainPlayer::DisplayTick() {
    if (FFreed)
        return;
    const TPlayerView v = FPlayer->View();
    QSlider *bar = FW.Position;
    if (!v.IsStream && (v.State == TPlayerState::Playing || v.State == TPlayerState::Paused)) {
        if (bar && !bar->isSliderDown()) {
            bar->blockSignals(true);
            if (v.LengthMs > 0 && bar->maximum() != int(v.LengthMs))
                bar->setMaximum(int(v.LengthMs));
            bar->setValue(int(v.PositionMs));
            bar->blockSignals(false);
        }
        FHost.PlayPositionChanged(v.PositionMs / 1000.0);
    }
    // A file that stopped at its end by itself, seen here before the
    // player's report of the end arrives: the end is said first, then the
    // buttons follow (the report itself is then not said again).
    const bool atEnd = v.LengthMs > 0 && v.PositionMs >= v.LengthMs - 250;
    if (FShownOnce && FShownState == TPlayerState::Playing && v.State == TPlayerState::Stopped && !v.IsStream &&
        !FShownStream && atEnd)
        FileEnded();
    if (!FShownOnce || v.State != FShownState || v.IsStream != FShownStream)
        ApplyButtons();
}

int TMainPlayer::PlayerButtonRoom() const {
    // The buttons may take what the bar leaves once the position bar and the
    // title have 150 pixels each.
    const QWidget *bar = FW.Play ? FW.Play->parentWidget() : nullptr;
    return bar ? bar->width() - 300 - 7 : 0;
}

void TMainPlayer::ShowPauseTexts(bool Paused) {
    // Pause is a toggle: caption and hint say what it does now.
    if (!FW.Pause)
        return;
    FW.Pause->setText(Tr(Paused ? QStringLiteral("Play-Btn-Con-Capt") : QStringLiteral("Play-Btn-Pau-Capt")));
    FW.Pause->setToolTip(Tr(Paused ? QStringLiteral("Play-Btn-Con-Hnt") : QStringLiteral("Play-Btn-Pau-Hnt")));
}

void TMainPlayer::LayoutPlayerButtons() {
    // After the texts were set again: the toggle keeps what it does now.
    if (!FFreed)
        ShowPauseTexts(PlayerButtonsFor(FPlayer->View(), Ui()).Paused);
    QPushButton *btns[] = {FW.Play, FW.Pause, FW.Stop, FW.Tags, FW.Live};
    QList<TButtonMeasure> m;
    for (QPushButton *b : btns) {
        if (!b)
            return;
        TButtonMeasure x;
        x.TextWidth = QFontMetrics(b->font()).horizontalAdvance(b->text());
        x.GlyphWidth = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
        m << x;
    }
    const QList<int> w = PlayerButtonWidths(m, PlayerButtonRoom());
    for (int i = 0; i < w.size(); ++i)
        btns[i]->setFixedWidth(w[i]);
}
