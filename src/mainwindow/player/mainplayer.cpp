#include "mainplayer.h"

#include "core/dialogs.h"
#include "core/log.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "library/libraryservices.h"
#include "library/previewplayer.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainstate.h"
#include "settings/ui/settingslive.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

namespace {
const QString Module = QStringLiteral("AudioPlayer");

// Only one error box at a time: a failing stream that is asked for again and
// again must not stack boxes on the presenter.
bool gBoxOpen = false;
} // namespace

TMainPlayer::TMainPlayer(TMainForm *Form) : QObject(Form), FForm(Form), FPlayer(new TPreviewPlayer(this)) {
    struct TFwd {
        QWidget *Control;
        const char *Event, *Handler;
        void (TMainPlayer::*Fn)();
    };
    const TFwd fwds[] = {
        {Form->BitBtnPlay, "OnClick", "bPlayClick", &TMainPlayer::PlayerPlay},
        {Form->BitBtnPause, "OnClick", "bPauseClick", &TMainPlayer::PlayerPause},
        {Form->BitBtnStop, "OnClick", "bStopClick", &TMainPlayer::PlayerStop},
        {Form->BitBtnLive, "OnClick", "BitBtnLiveClick", &TMainPlayer::PlayerLive},
        {Form->TrackPlayPos, "OnTracking", "TrackPlayPosTracking", &TMainPlayer::PlayPosTracking},
    };
    for (const TFwd &f : fwds) {
        auto fn = f.Fn;
        Form->SetHandler(QLatin1String(f.Handler), [this, fn](const THandlerCall &) { (this->*fn)(); });
        Form->BindHandler(f.Control, QLatin1String(f.Event), QLatin1String(f.Handler));
    }
    // Asked by the key control: whether a URL stream is requested or runs.
    Form->SetHandler(QStringLiteral("PlayURLThread"), [this](const THandlerCall &C) { C.Handled = StreamRunning(); });

    connect(FPlayer, &TPreviewPlayer::StateChanged, this, &TMainPlayer::StateChanged);
    connect(FPlayer, &TPreviewPlayer::FileLoaded, this, &TMainPlayer::FileLoaded);
    connect(FPlayer, &TPreviewPlayer::FileFailed, this, &TMainPlayer::FileFailed);
    connect(FPlayer, &TPreviewPlayer::StreamReport, this, &TMainPlayer::StreamReport);
    connect(FPlayer, &TPreviewPlayer::LiveEnabledWanted, this, [this](bool On) {
        if (FForm->BitBtnLive)
            FForm->BitBtnLive->setEnabled(On);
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
    ::PlayTrkLocal = v.LocalCopy;
    ::PlayTrkFile = v.ServerFile;
    FShownState = v.State;
    FShownStream = v.IsStream;
    FShownOnce = true;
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
    u.StationLive = !::StationLive.isEmpty();
    u.TagsShown = FForm->PnlTags && !FForm->PnlTags->isHidden();
    return u;
}

void TMainPlayer::Announce(const QString &Key, bool OnlyWithoutTags) {
    if (Key.isEmpty() || (OnlyWithoutTags && Ui().TagsShown))
        return;
    StatusAdd(Tr(Key), true);
}

void TMainPlayer::ApplyButtons() {
    TMainForm &f = *FForm;
    if (!f.BitBtnPlay || !f.BitBtnPause || !f.BitBtnStop || !f.BitBtnLive || !f.TrackPlayPos)
        return;
    const TPlayerView v = FPlayer->View();
    const TPlayerButtons b = PlayerButtonsFor(v, Ui());
    // A button that loses its use hands the focus on (Play to Stop, Stop to
    // Play, Live to Stop) before it is disabled, so the presenter stays on
    // the player instead of landing somewhere else in the window.
    QWidget *focus = QApplication::focusWidget();
    const QList<QPair<QPushButton *, bool>> wanted = {
        {f.BitBtnPlay, b.Play}, {f.BitBtnPause, b.Pause}, {f.BitBtnStop, b.Stop}, {f.BitBtnLive, b.Live}};
    for (const auto &[btn, on] : wanted)
        if (on)
            btn->setEnabled(true);
    f.TrackPlayPos->setEnabled(b.PositionBar);
    for (const auto &[btn, on] : wanted) {
        if (on)
            continue;
        if (focus == btn) {
            for (QPushButton *next : {f.BitBtnStop, f.BitBtnPlay, f.BitBtnPause})
                if (next != btn && next->isEnabled()) {
                    next->setFocus();
                    break;
                }
        }
        btn->setEnabled(false);
    }
    if (f.BitBtnTags && f.BitBtnTags->isVisible())
        f.BitBtnTags->setEnabled(b.Tags);
    f.BitBtnPause->setText(Tr(b.Paused ? QStringLiteral("Play-Btn-Con-Capt") : QStringLiteral("Play-Btn-Pau-Capt")));
    f.BitBtnPause->setToolTip(Tr(b.Paused ? QStringLiteral("Play-Btn-Con-Hnt") : QStringLiteral("Play-Btn-Pau-Hnt")));
    if (!v.IsStream && v.State != TPlayerState::Playing && v.State != TPlayerState::Paused) {
        f.TrackPlayPos->blockSignals(true);
        f.TrackPlayPos->setValue(0);
        f.TrackPlayPos->blockSignals(false);
    }
    if (v.State == TPlayerState::Empty && !v.StreamWorker && f.stStatus)
        f.stStatus->clear();
    FShownState = v.State;
    FShownStream = v.IsStream;
    FShownOnce = true;
}

void TMainPlayer::StateChanged() {
    if (FQuiet || FFreed)
        return;
    const TPlayerView v = FPlayer->View();
    // The window's player state (the cue editor and the key table read it).
    ::PlayTrkLocal = v.LocalCopy;
    ::PlayTrkFile = v.ServerFile;
    ApplyButtons();
}

void TMainPlayer::FileLoaded(const QString &, const QString &Title) {
    if (FFreed)
        return;
    FForm->LblPlayerTag->setText(Title);
    FStationName.clear();
    SpeakTitle(Title);
}

void TMainPlayer::FileFailed(const QString &Name, const QString &Reason) {
    if (FFreed)
        return;
    WriteLog(false, Module, QStringLiteral("PlayTrk"), Reason, QStringLiteral("File: ") + Name);
    const QString file = Name.mid(Name.lastIndexOf(QLatin1Char('/')) + 1);
    StatusAdd(TransLang(QStringLiteral("Play-File-Err-Msg"), {file}), true);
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
    TMainForm &f = *FForm;
    switch (Code) {
    case 0: // connecting: a new stream starts from nothing
        FStationName.clear();
        FStatusLine.clear();
        FBitRate.clear();
        FSpokenTitle.clear();
        FTitleSeen = false;
        f.LblPlayerTag->setText(QStringLiteral("connecting..."));
        f.stStatus->clear();
        break;
    case 1: {
        f.LblPlayerTag->setText(QStringLiteral("not playing"));
        FSpokenTitle.clear();
        // A stream that ended by itself is no error: no box then.
        if (Number == 0 || gBoxOpen)
            break;
        WriteLog(false, Module, QStringLiteral("PlayURLThread"), Text, QString::number(Number));
        // The box waits for the presenter; it opens after this report so that
        // the player's tick that reported it is not held up.
        const QString text = QStringLiteral("Can't play the stream") +
                             (Text.isEmpty() ? QString() : QStringLiteral(": ") + Text) +
                             QStringLiteral("\n(error code: %1)").arg(Number);
        gBoxOpen = true;
        QTimer::singleShot(0, FForm, [text] {
            Dialogs().MessageDlg(QStringLiteral("Error"), text, mtError, mbOK, mbOK);
            gBoxOpen = false;
        });
        break;
    }
    case 2:
        f.LblPlayerTag->setText(QStringLiteral("buffering... %1%").arg(Number));
        break;
    case 3: // the station's name stands on the title line until a title comes
        FStationName = Text;
        if (!FTitleSeen)
            f.LblPlayerTag->setText(Text);
        break;
    case 4: // the bit rate follows the server's answer beside the title
        FBitRate = Text;
        f.stStatus->setText(FStatusLine.isEmpty() ? FBitRate : FStatusLine + QStringLiteral(", ") + FBitRate);
        break;
    case 7:
        FTitleSeen = true;
        f.LblPlayerTag->setText(Text);
        SpeakTitle(Text);
        break;
    case 8:
        FStatusLine = Text;
        f.stStatus->setText(Text);
        break;
    default:
        break;
    }
}

void TMainPlayer::PlayerPlay() {
    Announce(FPlayer->PlayerPlay(), true);
    ApplyButtons();
}

void TMainPlayer::PlayerPause() {
    Announce(FPlayer->PlayerPause(), true);
    ApplyButtons();
}

void TMainPlayer::PlayerStop() {
    Announce(FPlayer->PlayerStop(), true);
    ApplyButtons();
}

void TMainPlayer::PlayerLive() {
    const TPlayerUi u = Ui();
    bool liveEnabled = false;
    const QString key = FPlayer->PlayerLive(::StationLive, u.TagsShown, &liveEnabled);
    if (::StationLive.isEmpty())
        return;
    ApplyButtons();
    if (!liveEnabled && FForm->BitBtnLive->hasFocus() && FForm->BitBtnStop->isEnabled())
        FForm->BitBtnStop->setFocus();
    FForm->BitBtnLive->setEnabled(liveEnabled);
    Announce(key, false);
}

void TMainPlayer::PlayPosTracking() {
    QSlider *bar = FForm->TrackPlayPos;
    if (!bar || !bar->hasFocus())
        return;
    if (!FPlayer->PlayPosTracking(bar->sliderPosition()))
        return;
    const TPlayerView v = FPlayer->View();
    if (v.State == TPlayerState::Paused && Ui().TagsShown)
        ::PlayPosSecs = v.PositionMs / 1000.0;
}

void TMainPlayer::DisplayTick() {
    if (FFreed)
        return;
    const TPlayerView v = FPlayer->View();
    QSlider *bar = FForm->TrackPlayPos;
    if (!v.IsStream && (v.State == TPlayerState::Playing || v.State == TPlayerState::Paused)) {
        if (bar && !bar->isSliderDown()) {
            bar->blockSignals(true);
            if (v.LengthMs > 0 && bar->maximum() != int(v.LengthMs))
                bar->setMaximum(int(v.LengthMs));
            bar->setValue(int(v.PositionMs));
            bar->blockSignals(false);
        }
        ::PlayPosSecs = v.PositionMs / 1000.0;
    }
    if (!FShownOnce || v.State != FShownState || v.IsStream != FShownStream)
        ApplyButtons();
}
