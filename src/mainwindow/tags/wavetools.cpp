#include "wavetools.h"

#include "wavefullform.h"

#include "core/dialogs.h"
#include "core/log.h"
#include "core/endjoblist.h"
#include "core/netpool.h"
#include "core/settings/standortini.h"
#include "core/texts/outcomefirst.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "library/analysis/bpmdetect.h"
#include "library/analysis/gainmath.h"
#include "library/analysis/localtags.h"
#include "library/analysis/trimupload.h"
#include "files/bgsession.h"
#include "files/fileserver.h"
#include "files/transferrelay.h"
#include "library/libraryservices.h"
#include "library/msgwatch/msgmove.h"
#include "library/msgwatch/msgnames.h"
#include "library/msgwatch/msgtrim.h"
#include "library/msgwatch/msgwatch.h"
#include "library/analysis/wavefullrule.h"
#include "library/analysis/wavepaint.h"
#include "library/analysis/yearlookup.h"
#include "library/previewplayer.h"
#include "mainwindow/shell/mainstate.h"
#include "mainwindow/tags/cueeditor.h"
#include "mainwindow/tags/tagshost.h"
#include "mainwindow/tags/tagspanel.h"
#include "widgets/paintbox.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QSpinBox>
#include <atomic>
#include <memory>

namespace {
// The paint box's frame (the design's dialog frame metrics).
constexpr int FrameX = 3, FrameY = 3;
const QString Unit = QStringLiteral("CueEditor");

QString PosText(qint64 Ms) { return SpokenNumber(double(Ms) / 1000.0, 2); }

// The trims outlive the tools that started them: a message's trim ends its
// move even when the tools are gone.
TEndJobList &Trims() {
    static TEndJobList jobs;
    return jobs;
}
} // namespace

TWaveTools::TWaveTools(ITagsHost &Host, TTagsPanel &Panel)
    : QObject(&Host.Window()), FHost(Host), FPanel(Panel), FFrame(Host.Panel()) {
    setObjectName(QStringLiteral("WaveTools"));
    const TTagsControls &w = Panel.Controls();
    FBox = w.PaintBox;
    FTrackGain = w.TrackGain;
    FLblGain = w.LblGain;
    FTargetLufs = w.TargetLufs;
    FPos = w.Pos;
    FSetGain = w.SetGain;
    FCalcBPM = w.CalcBPM;
    FFetchYear = w.FetchYear;
    FWave = w.Wave;
    FBoxWatched = FBox.data();
    FFrameWatched = FFrame.data();
    if (FBox)
        FBox->installEventFilter(this);
    if (FFrame)
        FFrame->installEventFilter(this);

    Host.SetHandler(QStringLiteral("WaveFullToggle"), [this] { WaveFullToggle(); });
    if (FTargetLufs)
        connect(FTargetLufs, &QSpinBox::valueChanged, this, [this] { EnableGain(); });

    // The panel's controls and the cue editor reach the tools through the
    // library's entry points (TagsWaveLoad, PaintBoxWavePaint, ...).
    SetWaveTools(this);
    // Another file in the player (a new generation, whatever the local
    // copy's name): nothing of the old one is delivered (the editor's load
    // asks for the new waveform).
    connect(&Host.Player(), &TPreviewPlayer::StateChanged, this, [this] {
        const quint64 gen = FHost.Player().Holding().Generation;
        if (gen != FJobGeneration) {
            FJobGeneration = gen;
            FileChanged();
        }
    });

    FCursorTimer.setInterval(100);
    connect(&FCursorTimer, &QTimer::timeout, this, [this] {
        if (FHost.Player().View().State == TPlayerState::Playing)
            PaintBoxWavePaint(false);
    });
    FPreviewTimer.setSingleShot(true);
    connect(&FPreviewTimer, &QTimer::timeout, this, [this] { PreviewEnd(); });
}

TWaveTools::~TWaveTools() {
    SetWaveTools(nullptr);
    // A trim's encoder ends with the tools (its thread ends within moments).
    if (FTrimAbort)
        FTrimAbort->store(true);
    // Full screen is left while the panel and the window still stand.
    delete FFull;
    FFull = nullptr;
}

bool TWaveTools::PanelShown() const { return FFrame && !FFrame->isHidden(); }

quint64 TWaveTools::Generation() const { return FHost.Player().Holding().Generation; }

bool TWaveTools::Stale(quint64 Started, const QString &Routine) const {
    const TPlayerHolding &h = FHost.Player().Holding();
    return HoldingDropped(h, Started, Unit, Routine, h.LocalFile);
}

bool TWaveTools::HasFile() const {
    const TPlayerView v = FHost.Player().View();
    return !v.IsStream && !v.LocalCopy.isEmpty() && v.State != TPlayerState::Empty &&
           v.State != TPlayerState::Loading;
}

bool TWaveTools::FullScreen() const { return FFull && FFull->Active(); }

qint64 TWaveTools::LengthMs() const {
    if (FModel.HasAnalysis() && FRate > 0)
        return FModel.Frames() * 1000 / FRate;
    return qMax<qint64>(0, FHost.Player().View().LengthMs);
}

int64_t TWaveTools::MsToFrames(qint64 Ms) const { return FRate > 0 ? int64_t(Ms) * FRate / 1000 : 0; }

QList<int64_t> TWaveTools::CueFrames() const {
    QList<int64_t> out;
    const int fileRate = FHost.Player().FileRate();
    if (fileRate <= 0)
        return out;
    // The editor counts frames of the player's file; the analysis those it
    // decoded (before the analysis: the file's own).
    const int rate = FModel.HasAnalysis() && FRate > 0 ? FRate : fileRate;
    for (const TpCuePoint &c : FHost.CuePoints())
        out << (c.Pos < 0 ? -1 : (fileRate == rate ? int64_t(c.Pos) : int64_t(c.Pos) * rate / fileRate));
    return out;
}

bool TWaveTools::eventFilter(QObject *Watched, QEvent *Event) {
    if (Watched == FBoxWatched) {
        if (Event->type() == QEvent::Resize) {
            PaintBoxWavePaint(true);
        } else if (Event->type() == QEvent::MouseButtonPress) {
            // Only the left button seeks; others are ignored without a word.
            auto *m = static_cast<QMouseEvent *>(Event);
            if (m->button() == Qt::LeftButton)
                PaintBoxWaveMouseDown(m->position().toPoint().x());
            return true;
        }
    } else if (Watched == FFrameWatched) {
        if (Event->type() == QEvent::Show && PanelShown() && !FCursorTimer.isActive()) {
            FCursorTimer.start();
        } else if (Event->type() == QEvent::Hide && !PanelShown()) {
            // The panel closed: what the workers still bring is dropped.
            FCursorTimer.stop();
            FileChanged();
            FFile.clear();
            if (WaveFullLeaveAfterKey(FullScreen(), false))
                QMetaObject::invokeMethod(this, [this] { WaveFullLeave(); }, Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(Watched, Event);
}

void TWaveTools::FileChanged() {
    FJobs.FileChanged();
    FPreviewTimer.stop();
    FPreviewPos = -1;
    for (QAbstractButton *btn : {FCalcBPM.data(), FFetchYear.data()})
        if (btn)
            btn->setEnabled(true);
}

void TWaveTools::TagsWaveLoad() {
    if (!HasFile()) {
        FileChanged();
        FFile.clear();
        FRate = 0;
        FModel.Clear();
        TagsLufs = FModel.TagsLufs();
        PaintBoxWavePaint(true);
        EnableGain();
        return;
    }
    const QString local = FHost.Player().LocalCopy();
    const quint64 gen = Generation();
    if (local != FFile || gen != FWaveGeneration) {
        // Another file: nothing of the old one is shown or delivered.
        FileChanged();
        FFile = local;
        FWaveGeneration = gen;
        FRate = 0;
        FModel.Clear();
        TagsLufs = FModel.TagsLufs();
        PaintBoxWavePaint(true);
    }
    FJobs.StartWave(local, [this](const TWaveAnalysis &A) { AnalysisDone(A); });
}

void TWaveTools::AnalysisDone(const TWaveAnalysis &A) {
    FRate = A.Ok ? A.Rate : 0;
    FModel.SetGain(TagsGain);
    if (A.Ok)
        FModel.SetAnalysis(A);
    else
        FModel.Clear();
    TagsLufs = FModel.TagsLufs();
    PaintBoxWavePaint(true);
    EnableGain();
}

void TWaveTools::PaintBoxWavePaint(bool Full) {
    if (!FBox)
        return;
    QImage &canvas = FBox->Canvas();
    FModel.SetArea(FBox->width(), FBox->height(), FrameX, FrameY);
    const qint64 posMs = FHost.Player().View().PositionMs;
    QPainter p(&canvas);
    FModel.Paint(p, Full, MsToFrames(posMs), FModel.HasAnalysis() ? FModel.Frames() : 0, CueFrames(),
                 WaveStyleIsDark(FHost.StyleName()));
    p.end();
    FBox->update();
}

void TWaveTools::SeekShow(qint64 Ms) {
    PlayPosSecs = double(Ms) / 1000.0;
    if (FPos)
        FPos->setText(PosText(Ms));
}

void TWaveTools::PaintBoxWaveMouseDown(int X) {
    TPreviewPlayer &player = FHost.Player();
    const TPlayerView v = player.View();
    if (!HasFile() || !PanelShown())
        return;
    const qint64 len = LengthMs();
    if (len <= 0)
        return;
    FModel.SetArea(FBox->width(), FBox->height(), FrameX, FrameY);
    const qint64 b = FModel.ClickPos(X, len);
    // A click during the second a click plays counts as a click on the
    // stopped player: the new second plays and returns to the new place.
    const bool wasPlaying = v.State == TPlayerState::Playing && !FPreviewTimer.isActive();
    if (v.State != TPlayerState::Playing)
        player.PlayerPause(); // on from where it stands
    player.PlayPosTracking(b);
    SeekShow(b);
    if (CurCue >= 0)
        if (QWidget *rb = FPanel.CueControl(CurCue + 1, "Radio"))
            rb->setFocus();
    PaintBoxWavePaint(false);
    if (wasPlaying)
        return;
    FPreviewPos = b;
    FPreviewTimer.start(PreviewMs);
}

void TWaveTools::PreviewEnd() {
    TPreviewPlayer &player = FHost.Player();
    if (FPreviewPos < 0 || !HasFile())
        return;
    if (player.View().State == TPlayerState::Playing)
        player.PlayerPause();
    player.PlayPosTracking(FPreviewPos);
    SeekShow(FPreviewPos);
    FPreviewPos = -1;
    PaintBoxWavePaint(false);
    EnableActions();
}

void TWaveTools::WaveFullToggle() {
    if (!WaveFullMayToggle(PanelShown()))
        return;
    if (!FFull) {
        if (!FWave)
            return;
        FFull = new TWaveFullForm(FWave, this);
        // Every editor key works in full screen.
        FFull->OnKey = [this](int &Key, Qt::KeyboardModifiers Mods) { FHost.WindowKey(Key, Mods); };
        FFull->OnChange = [this] {
            if (WaveFullRebuild(HasFile()))
                FModel.SetArea(FBox->width(), FBox->height(), FrameX, FrameY);
            PaintBoxWavePaint(true);
            // Left by the window's own keys (Alt+Enter, Esc) or by closing the
            // panel: said as the toggle says it.
            if (!FToggling && !FFull->Active())
                StatusNew(WaveFullText(false));
        };
    }
    QString device;
    if (TStandortIni *ini = FHost.MainIni())
        device = ini->ReadString(QStringLiteral("Anzeige"), QStringLiteral("VollbildMonitor"), QString());
    FToggling = true;
    const bool now = FFull->Toggle(device);
    FToggling = false;
    StatusNew(WaveFullText(now));
}

void TWaveTools::WaveFullLeave() {
    if (FFull && FFull->Active())
        FFull->Leave();
}

void TWaveTools::TrackGainTracking() {
    if (!FTrackGain)
        return;
    const double was = TagsGain;
    TagsGain = GainOfTrack(FTrackGain->value());
    // Every move is an edit, also one back to the stored level: a save on
    // its way may hold the level before it.
    if (GainChanged(TagsGain, was))
        FPanel.Editor().CueEdited();
    if (FLblGain)
        FLblGain->setText(GainText(TagsGain));
    // Moved by the presenter's keys: the level is said in dB (not the
    // slider's step), and while a save waits, that the move is not in it.
    if (FTrackGain->hasFocus())
        StatusNew(FPanel.Editor().Saving() ? TransLang(QStringLiteral("Cue-Gain-Later-Spk"), {GainText(TagsGain)})
                                           : GainText(TagsGain));
    FModel.SetGain(TagsGain);
    TagsLufs = FModel.TagsLufs();
    PaintBoxWavePaint(true);
    EnableActions();
}

void TWaveTools::BtnSetGainClick() {
    if (!FTrackGain || !FTargetLufs || !LufsMeasured(TagsLufs))
        return;
    FTrackGain->setValue(TrackOfGain(ProposedGain(FTargetLufs->value(), TagsLufs, TagsGain)));
    TrackGainTracking();
}

void TWaveTools::EnableGain() {
    QAbstractButton *btn = FSetGain;
    if (!btn)
        return;
    const TSetGainState s =
        SetGainState(TagsLufs, TagsGain, FTargetLufs ? FTargetLufs->value() : -16, TagsVTOrMessage);
    btn->setEnabled(s.Enabled);
    btn->setToolTip(s.Hint);
}

void TWaveTools::EnableActions() {
    FHost.RunHandler(QStringLiteral("TagsEnableActions"), FBox);
    EnableGain();
}

void TWaveTools::SetRow(const QString &Name, const QString &Value, int Table, bool ReadOnly) {
    FPanel.MakeARow(Name, Value, Table, ReadOnly);
}

QString TWaveTools::Row(const QString &Name) const {
    const TTagsPanel &t = FPanel;
    for (int r = 1; r <= t.RowCount(); ++r)
        if (t.RowName(r).compare(Name, Qt::CaseInsensitive) == 0)
            return t.RowValue(r);
    return QString();
}

void TWaveTools::BitBtnCalcBPMClick() {
    if (!HasFile() || !PanelShown())
        return;
    // The button hands its focus on while the measure runs: that it started
    // is said first.
    TOutcomeFirst first;
    QPointer<QAbstractButton> btn = FCalcBPM;
    const QString file = FHost.Player().Holding().ServerFile;
    const quint64 gen = Generation();
    const quint64 id = FJobs.StartBpm(FFile.isEmpty() ? FHost.Player().LocalCopy() : FFile,
                                      BpmAnalysisSeconds(double(LengthMs()) / 1000.0),
                                      [this, btn, file, gen](const TBpmResult &R) {
                                          if (btn)
                                              btn->setEnabled(true);
                                          if (Stale(gen, QStringLiteral("BitBtnCalcBPMClick")))
                                              return;
                                          if (R.Ok) {
                                              SetRow(QStringLiteral("bpm"), R.Text, 0, true);
                                              FPanel.Editor().TagsEdited();
                                              EnableActions();
                                              WriteLog(true, Unit, QStringLiteral("BitBtnCalcBPMClick"),
                                                       QStringLiteral("BPM=") + R.Text, file);
                                          } else {
                                              WriteLog(false, Unit, QStringLiteral("BitBtnCalcBPMClick"),
                                                       QStringLiteral("BPM detection failed"), file);
                                          }
                                          StatusNew(BpmDoneText(R));
                                      });
    if (!id)
        return;
    if (btn)
        btn->setEnabled(false);
    StatusNew(BpmStartText());
}

void TWaveTools::BitBtnFetchYearClick() {
    if (!HasFile() || !PanelShown())
        return;
    // The button hands its focus on once the lookup starts: what it started
    // is said first.
    TOutcomeFirst first;
    const TYearQuery q = MakeYearQuery(Row(QStringLiteral("artist")), Row(QStringLiteral("title")),
                                       Row(QStringLiteral("album")), FHost.Player().Holding().ServerFile);
    if (!YearQueryUsable(q)) {
        StatusNew(YearNoArtistTitleText());
        return;
    }
    TYearServices s;
    if (TStandortIni *ini = FHost.MainIni()) {
        s.MusicBrainz = ServiceBase(ini->ReadString(QStringLiteral("Init"), QLatin1String(MusicBrainzUrlKey), QString()),
                                    QLatin1String(MusicBrainzUrlDefault));
        s.ITunes = ServiceBase(ini->ReadString(QStringLiteral("Init"), QLatin1String(ITunesUrlKey), QString()),
                               QLatin1String(ITunesUrlDefault));
    }
    QPointer<QAbstractButton> btn = FFetchYear;
    const quint64 gen = Generation();
    const quint64 id = FJobs.StartYear(q, s, [this, btn, q, gen](const TYearResult &R) {
        if (btn)
            btn->setEnabled(true);
        const QString routine = QStringLiteral("BitBtnFetchYearClick");
        if (Stale(gen, routine))
            return;
        StatusNew(YearStatusText(R));
        if (R.Year.isEmpty()) {
            if (!R.NetError)
                WriteLog(true, Unit, routine, QStringLiteral("Year not found"), q.ServerPath);
            return;
        }
        SetRow(QStringLiteral("year"), R.Year, 1, false);
        FPanel.Editor().TagsEdited();
        EnableActions();
        WriteLog(true, Unit, routine, QStringLiteral("Year=") + R.Year, q.ServerPath);
        if (!YearOffersAlbum(R, q.Album))
            return;
        const QString offer = AlbumOfferText(R.FoundAlbum);
        // After the year, not in its place: the presenter hears both.
        StatusAdd(offer, true);
        const TModalResult a = Dialogs().MessageDlg(AlbumOfferCaption(), offer, mtConfirmation, mbYes | mbNo, mbYes);
        // The panel may have closed or another file come while the box stood.
        if (a != mrYes || !PanelShown() || Stale(gen, routine))
            return;
        SetRow(QStringLiteral("album"), R.FoundAlbum, 1, false);
        FPanel.Editor().TagsEdited();
        EnableActions();
        WriteLog(true, Unit, routine, QStringLiteral("Album=") + R.FoundAlbum, q.ServerPath);
    });
    if (!id)
        return;
    if (btn)
        btn->setEnabled(false);
    StatusNew(YearStartText());
}

void TWaveTools::BitBtnFetchTagsClick() {
    if (!HasFile() || !PanelShown())
        return;
    const QList<TLocalTagRow> rows = LocalTagRows(FHost.Player().LocalCopy());
    for (const TLocalTagRow &r : rows)
        SetRow(r.Name, r.Value, r.Table, r.ReadOnly);
    if (!rows.isEmpty()) {
        FPanel.Editor().TagsEdited();
        EnableActions();
    }
    StatusNew(LocalTagsStatusText(int(rows.size())));
}

void TWaveTools::BitBtnTrimVTClick() {
    if (!HasFile() || !PanelShown())
        return;
    const TPlayerHolding held = FHost.Player().Holding();
    TTrimInput in;
    in.ServerPath = held.ServerFile;
    QString msgName;
    const bool isMsg = TagsVTOrMessage && held.HasServerFile() && MsgWatch().FileOf(held.ServerFile, msgName);
    in.IsMessage = isMsg;
    in.IsVoiceTrack = TagsVTOrMessage && !isMsg;
    const QList<int64_t> cues = CueFrames();
    in.Cue1 = cues.size() > 0 ? cues[0] : -1;
    in.Cue10 = cues.size() > 9 ? cues[9] : -1;
    in.Length = FModel.HasAnalysis() ? FModel.Frames() : qMax<int64_t>(0, FHost.Player().LengthFrames());
    in.MsgFolder = MsgWatch().Folder();
    const TTrimPlan plan = PlanTrim(in);
    if (!plan.Ok()) {
        StatusAdd(TrimRefusalText(plan.Refusal), true);
        return;
    }
    if (TrimBusy()) {
        StatusAdd(Tr(QStringLiteral("Cue-Trim-Busy-Spk")), true);
        return;
    }
    const QString dirOrig = MsgWatch().DirOriginal();
    StatusAdd(TrimQuestionSpoken(isMsg, dirOrig), true);
    if (Dialogs().MessageDlg(QString(), TrimQuestionText(isMsg, dirOrig), mtConfirmation, mbYes | mbNo, mbYes) != mrYes) {
        StatusAdd(Tr(QStringLiteral("Cue-Trim-Cancel-Spk")), true);
        return;
    }
    // The box may have stood while the file changed.
    if (!HasFile() || !PanelShown() || Stale(held.Generation, QStringLiteral("BitBtnTrimVTClick"))) {
        StatusAdd(Tr(QStringLiteral("Cue-Trim-Cancel-Spk")), true);
        return;
    }
    StatusAdd(TrimStartText(), true);
    // The trim belongs to what the player holds now: it runs to its end
    // whatever the player or the panel does meanwhile.
    const quint64 gen = held.Generation;
    const QString local = FHost.Player().LocalCopy();
    const TTrimEncodeJob job = MakeTrimEncodeJob(plan, local);
    FTrimEdits = FPanel.Editor().Edits();
    FTrimOrigin = held.Origin;
    FTrimTake = held.Kind == TPlayerKind::RecordedTake;
    // The encoding on a thread of its own, one of the end's jobs: given up,
    // its encoder is ended and the original stays where it is.
    FTrimAbort = std::make_shared<std::atomic<bool>>(false);
    auto result = std::make_shared<TTrimEncodeResult>();
    FTrimJob = TEndJobs::Start(
        TEndJobCaption(QStringLiteral("Cue-Trim-Close-Wait-Spk")),
        {QStringLiteral("trim of ") + held.ServerFile,
         [job, result, abort = FTrimAbort] { *result = TrimEncode(job, abort.get()); },
         [this, plan, isMsg, msgName, dirOrig, local, job, gen, result] {
             TrimEncoded(plan, isMsg, msgName, dirOrig, local, job.WorkFile, gen, *result);
         },
         [this] { TrimGivenUp(); }, TEndJobPlace::OwnThread});
}

bool TWaveTools::TrimBusy() const { return FTrimJob.Running() || FTrimUploading; }

void TWaveTools::TrimAbort() {
    if (TrimBusy())
        TrimGivenUp();
}

void TWaveTools::TrimGivenUp() {
    // The encoding stops and its encoder is ended; an upload on its way gives
    // up with the program's other transfers. The original stays where it is.
    if (FTrimAbort)
        FTrimAbort->store(true);
    FTrimJob.Forget();
    FTrimUploading = false;
    WriteLog(false, Unit, QStringLiteral("TrimAbort"), QStringLiteral("trim given up: the program ends"));
    StatusAdd(Tr(QStringLiteral("Cue-Trim-Close-Abort-Spk")), true);
}

void TWaveTools::TrimEncoded(const TTrimPlan &Plan, bool IsMsg, const QString &MsgName, const QString &DirOrig,
                             const QString &Local, const QString &WorkFile, quint64 Gen, const TTrimEncodeResult &R) {
    if (!R.Ok) {
        StatusAdd(TrimFailedText(), true);
        return;
    }
    if (!IsMsg) {
        TrimUploadStep(Plan, false, MsgName, DirOrig, Local, WorkFile, TMsgMoveJob{}, Gen);
        return;
    }
    // The original goes into its subfolder on the upload's worker; another
    // trim waits for this one from here on.
    const TMsgMoveJob move = MsgWatch().MoveJob(MsgName, DirOrig);
    if (move.From.isEmpty() || MsgWatch().MovePending(MsgName)) {
        StatusAdd(TrimMoveFailedText(DirOrig), false);
        return;
    }
    MsgWatch().BeginMoveElsewhere(MsgName);
    TrimUploadStep(Plan, true, MsgName, DirOrig, Local, WorkFile, move, Gen);
}

void TWaveTools::TrimUploadStep(const TTrimPlan &Plan, bool IsMsg, const QString &MsgName, const QString &DirOrig,
                                const QString &Local, const QString &WorkFile, const TMsgMoveJob &Move, quint64 Gen) {
    // The upload in the active transfer mode, on a worker with a background
    // session of its own: the window answers meanwhile.
    StatusAdd(Tr(QStringLiteral("Cue-Trim-Upl-Spk")), true);
    FTrimUploading = true;
    const TFileServerSettings settings = MainFileServer().BgSettings();
    const quint64 gen = Gen;
    const qint64 size = QFileInfo(WorkFile).size();
    const TServerOrigin origin = FTrimOrigin;
    const bool take = FTrimTake;
    QPointer<TWaveTools> self(this);
    // One of the end's jobs; its answer finds the tools (or their absence) itself.
    auto upR = std::make_shared<TTrimUploadResult>();
    auto trimR = std::make_shared<TMsgTrimResult>();
    // Where the trimmed file went up (a take's new name; empty: the target).
    auto storedAs = std::make_shared<QString>();
    Trims().Hold(TEndJobs::Start(TEndJobCaption(QStringLiteral("Cue-Trim-Close-Wait-Spk")),
                           {QStringLiteral("trim upload of ") + Plan.TargetPath, [=] {
        // Its steps reach the window in order, before the end.
        TTransferRelay relay(size, [self, gen](qint64 Count, qint64 Size, qint64 ElapsedMs) {
            QMetaObject::invokeMethod(
                qApp,
                [self, gen, Count, Size, ElapsedMs] {
                    if (self)
                        self->TrimProgress(gen, Count, Size, ElapsedMs);
                },
                Qt::QueuedConnection);
        });
        TTrimUploadResult &up = *upR;
        TMsgTrimResult &trim = *trimR;
        TBgSession bs;
        // A message's steps, once its original moves, end what they began
        // even when the program ends: only their own bound cuts them then.
        auto bound = std::make_shared<std::atomic<qint64>>(0); // ms since the epoch; 0: the end cuts
        TFileServerSettings s = settings;
        s.Cancelled = [bound, asked = settings.Cancelled] {
            const qint64 until = bound->load();
            if (until == 0)
                return NetAborting() || (asked && asked());
            return QDateTime::currentMSecsSinceEpoch() > until;
        };
        if (!(IsMsg ? BgOpenUncut(bs, s) : BgOpen(bs, settings)) || !bs.Session) {
            up.Error = QStringLiteral("no file-server session");
        } else if (IsMsg) {
            TMsgTrimJob job;
            job.WorkFile = WorkFile;
            job.Target = Plan.TargetPath;
            job.Move = Move;
            trim = MsgTrimOnSession(bs, job, ReopenUncut(settings), &relay,
                                    [bound] { bound->store(QDateTime::currentMSecsSinceEpoch() + 20000); });
            up.Ok = trim.Ok();
            up.Exists = trim.Write.Outcome == TWriteOutcome::Exists;
            up.CannotTell = trim.Write.Outcome == TWriteOutcome::CannotTell;
            up.Error = trim.Error;
            up.Reason = trim.MoveRefused ? MoveRefusalText(trim.Move, Move.Name) : trim.Write.Reason;
        } else {
            // A voice track replaces itself only as it was fetched, a take
            // only as this workstation uploaded it.
            up = TrimUpload(*bs.Session, WorkFile, Plan.TargetPath, Plan.ReplaceTarget ? origin : TServerOrigin(),
                            ReopenUncut(settings), &relay);
            if (take && up.Exists) {
                // Another file stands under the take's name: it stays, and
                // the trimmed take goes up beside it.
                const int slash = int(Plan.TargetPath.lastIndexOf(QLatin1Char('/')));
                QString name;
                const TServerWriteResult w = ServerWriteNewName(*bs.Session, WorkFile, Plan.TargetPath.left(slash),
                                                                Plan.TargetPath.mid(slash + 1), name, &relay,
                                                                ReopenUncut(settings));
                TTrimUploadResult again;
                again.Ok = w.Ok();
                again.Exists = w.Outcome == TWriteOutcome::Exists;
                again.CannotTell = w.Outcome == TWriteOutcome::CannotTell;
                again.Error = w.Error;
                again.Reason = w.Reason;
                again.Written = w.Written;
                up = again;
                if (up.Ok)
                    *storedAs = Plan.TargetPath.left(slash + 1) + name;
            }
        }
        BgClose(bs);
    }, [=] {
        if (self)
            self->TrimUploaded(Plan, IsMsg, MsgName, DirOrig, Local, WorkFile, *trimR, gen, *upR, *storedAs);
        else if (IsMsg)
            MsgWatch().EndMoveElsewhere(MsgName, trimR->Place != TMsgTrimPlace::AsItWas);
    }, [self] {
        if (self)
            self->TrimGivenUp();
    }}));
}

void TWaveTools::TrimProgress(quint64 Gen, qint64 Count, qint64 Size, qint64 ElapsedMs) {
    // Another file in the player: its status line and its voice are the
    // presenter's again (the end is still said).
    if (!FTrimUploading || Gen != Generation())
        return;
    // The first step is the start of the file's bytes (the session is open).
    if (Count == 0)
        FTrimProgress.Start(Size);
    const TTrimUploadProgress::TStep step = FTrimProgress.Step(Count, ElapsedMs);
    StatusProgress(step.Line, step.Spoken);
}

void TWaveTools::TrimUploaded(const TTrimPlan &Plan, bool IsMsg, const QString &MsgName, const QString &DirOrig,
                              const QString &Local, const QString &WorkFile, const TMsgTrimResult &Trim,
                              quint64 Gen, const TTrimUploadResult &up, const QString &StoredAs) {
    FTrimUploading = false;
    if (IsMsg)
        MsgWatch().EndMoveElsewhere(MsgName, Trim.Place != TMsgTrimPlace::AsItWas);
    if (IsMsg && Trim.MoveRefused) {
        WriteLog(false, Unit, QStringLiteral("BitBtnTrimVTClick"), up.Error, MsgName);
        StatusAdd(TrimMoveFailedText(DirOrig), false);
        if (!up.Reason.isEmpty())
            StatusAdd(up.Reason, true);
        return;
    }
    if (!up.Ok) {
        WriteLog(false, Unit, QStringLiteral("BitBtnTrimVTClick"), QStringLiteral("upload failed: ") + up.Error,
                 Plan.TargetPath);
        // Where the original is, always: where it was, or in its subfolder.
        StatusAdd(IsMsg && Trim.Place == TMsgTrimPlace::Aside ? TrimAsideText(DirOrig, Trim.OriginalName)
                  : up.Exists && Plan.ReplaceTarget             ? Tr(QStringLiteral("Cue-Trim-Changed-Spk"))
                  : up.Exists                                  ? TrimExistsText()
                                                               : TrimUploadFailedText(IsMsg),
                  false);
        if (up.CannotTell)
            StatusAdd(TransLang(QStringLiteral("FS-Write-Unknown-Msg"), {ServerFileName(Plan.TargetPath)}), true);
        else if (!up.Exists && !up.Reason.isEmpty())
            StatusAdd(TrimUploadReasonText(up.Reason), true);
        return;
    }
    if (IsMsg) {
        const int slash = Plan.TargetPath.lastIndexOf(QLatin1Char('/'));
        MsgWatch().Renamed(MsgName, Plan.TargetPath.mid(slash + 1));
    }
    // The server holds the trimmed file; the player is reloaded only when it
    // still holds the file that was trimmed.
    const QString stored = StoredAs.isEmpty() ? Plan.TargetPath : StoredAs;
    const QString done = StoredAs.isEmpty() ? TrimDoneText(IsMsg, DirOrig) : TrimTakeNewNameText(ServerFileName(StoredAs));
    if (Stale(Gen, QStringLiteral("BitBtnTrimVTClick"))) {
        StatusAdd(done, false);
        return;
    }
    // The player holds the trimmed file, stopped; the editor shows it. The
    // trimmed file comes in under a temporary name and is renamed, so the
    // local copy is never half written.
    TPreviewPlayer &player = FHost.Player();
    player.FreeStream();
    const QString part = Local + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(WorkFile, part) || (QFile::exists(Local) && !QFile::remove(Local)) || !QFile::rename(part, Local)) {
        QFile::remove(part);
        WriteLog(false, Unit, QStringLiteral("BitBtnTrimVTClick"), QStringLiteral("copy back failed"), Local);
    }
    player.ReloadLocal(Local, stored, up.Written);
    // The trimmed file has times of its own: what the editor held unsaved
    // goes with the reload. Edits made while the trim ran are said.
    const bool dropped = FPanel.Editor().Changed() && FPanel.Editor().Edits() != FTrimEdits;
    // A panel closed meanwhile loads it when it opens.
    if (PanelShown()) {
        FPanel.Editor().TagsLoad();
        TagsWaveLoad();
        EnableActions();
    }
    StatusAdd(done, false);
    if (dropped)
        StatusAdd(Tr(QStringLiteral("Cue-Trim-Dropped-Spk")), true);
}
