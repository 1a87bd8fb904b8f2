#include "cueeditor.h"

#include "tagspanel.h"

#include "library/cueeditor/cuecopy.h"

#include "backend/backendtypes.h"
#include "backend/radiobossbackend.h"
#include "core/db/dbconnection.h"
#include "core/db/trackdblink.h"
#include "core/dialogs.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "files/bgsession.h"
#include "files/fileserver.h"
#include "files/rootmapping.h"
#include "library/analysis/gainmath.h"
#include "library/libraryservices.h"
#include "library/msgwatch/msgwatch.h"
#include "library/previewplayer.h"
#include "mainwindow/shell/mainstate.h"
#include "platform/audio/audiotypes.h"
#include "tagshost.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <algorithm>
#include <utility>

namespace {
QString SecsText(double Secs) { return SpokenNumber(Secs, 2); }

bool Is(QObject *O, const char *Name) { return O && O->objectName() == QLatin1String(Name); }
} // namespace

// What a worker needs for a load or a save, copied on the window's thread.
struct TCueEditor::TJob {
    TCueFile File;
    bool HaveDb = false;
    TDBSettings Db;
    ITagControlPtr Tags;
    TTarget Target = tgMain;
    TFileServerSettings Server;

    // Runs the load or the save with ends of the worker's own: a database
    // connection, the tag interface, a background session for the file time.
    TCueSays Run(TCueEdit &E, bool Save) const {
        std::unique_ptr<TDBConnection> db;
        TCueBackends b;
        if (HaveDb) {
            db = std::make_unique<TDBConnection>();
            db->ApplySettings(Db);
            b.Db = db.get();
        }
        b.Tags = Tags;
        b.Target = Target;
        b.FileTime = [server = Server, path = File.ServerPath](QDateTime &T) {
            TBgSession s;
            if (path.isEmpty() || !BgOpen(s, server))
                return false;
            QDateTime utc;
            const bool ok = s.Session->FileTime(path, utc);
            BgClose(s);
            if (ok)
                T = utc.toLocalTime();
            return ok;
        };
        return Save ? CueSave(E, File, b) : CueLoad(E, File, b);
    }
};

struct TCueEditor::TAnswer {
    TCueEdit Edit;
    TCueSays Says;
};

TCueEditor::TCueEditor(ITagsHost &Host, TTagsPanel *Panel)
    : QObject(Panel), FHost(Host), FPanel(Panel), FCueTimer(Host.CueTimer()) {
    setObjectName(QStringLiteral("CueEditor"));
    FShort.setSingleShot(true);
    connect(&FShort, &QTimer::timeout, this, [this] { ShortEnd(); });
    Follow();
    FUnsaved = TUnsavedWork([this] { return CueCopyName(FLoadedFile.isEmpty() ? File().ServerPath : FLoadedFile); },
                            [this] { return UnsavedCopy(); });
}

void TCueEditor::Follow() {
    // The player is registered once the audio has started, which may come
    // after the panel was made: the editor follows it from its first load.
    TPreviewPlayer *p = Player();
    if (!p || p == FFollowed)
        return;
    FFollowed = p;
    connect(p, &TPreviewPlayer::StateChanged, this, [this] { PlayerChanged(); });
}

TPreviewPlayer *TCueEditor::Player() const { return LibraryPlayer(); }

int TCueEditor::Rate() const {
    TPreviewPlayer *p = Player();
    return p && p->HasStream() ? p->FileRate() : 0;
}

qint64 TCueEditor::Length() const {
    TPreviewPlayer *p = Player();
    return p && p->HasStream() && p->FileRate() > 0 ? p->LengthFrames() : -1;
}

qint64 TCueEditor::FramesOfMs(qint64 Ms) const { return MsToFrames(Ms, Rate()); }

TCueFile TCueEditor::File() const {
    TCueFile f;
    TPreviewPlayer *p = Player();
    const TPlayerHolding h = p ? p->Holding() : TPlayerHolding();
    f.ServerPath = h.ServerFile;
    f.DrivePath = h.HasServerFile() ? FtpToDrive(h.ServerFile) : QString();
    f.TakeNotUploaded = h.Kind == TPlayerKind::RecordedTake && !h.HasServerFile();
    QString name;
    f.MessageFile = h.HasServerFile() && MsgWatch().FileOf(h.ServerFile, name);
    f.Length = Length();
    f.Rate = Rate();
    return f;
}

TCueBackends TCueEditor::Backends() const {
    TCueBackends b;
    if (FTags) {
        b.Tags = FTags;
    } else if (IBackendPtr be = GetBackend()) {
        b.Tags = be->Tags();
    }
    b.Target = TargetOf(::OnAirLocal);
    // The file time is read by the job's worker through a session of its
    // own (MakeJob's Server), never through the main session here.
    return b;
}

TCueEditor::TJob TCueEditor::MakeJob(const TCueFile &File) const {
    const TCueBackends b = Backends();
    TJob j;
    j.File = File;
    // The worker opens a connection of its own with the main one's settings.
    TTrackDbLink *db = FHost.TrackDb();
    j.HaveDb = db != nullptr;
    if (db)
        j.Db = db->Settings();
    j.Tags = b.Tags;
    j.Target = b.Target;
    j.Server = MainFileServer().BgSettings();
    return j;
}

bool TCueEditor::SayLengthCounted() const {
    TPreviewPlayer *p = Player();
    if (!p || !p->HasStream() || Length() >= 0)
        return false;
    // One key that runs two steps (set, then play back) is said once: the
    // steps run in one go, before the next event.
    if (!FLengthSaid) {
        StatusNew(Tr(QStringLiteral("Cue-Len-Wait-Spk")));
        FLengthSaid = true;
        auto *self = const_cast<TCueEditor *>(this);
        QTimer::singleShot(0, self, [self] { self->FLengthSaid = false; });
    }
    return true;
}

bool TCueEditor::SayBusy() const {
    if (!FAsk.Busy())
        return false;
    StatusNew(FAsk.Waiting());
    return true;
}

TCueEdit TCueEditor::Pulled() const {
    TCueEdit e = FEdit;
    const QList<TpCuePoint> &cues = FHost.CuePoints();
    for (int i = 0; i < e.Cues.size() && i < cues.size(); ++i) {
        TpCuePoint &c = e.Cues[i];
        c.Old = cues.at(i).Old;
        c.Pos = cues.at(i).Pos;
        c.Secs = cues.at(i).Secs;
        c.Modified = cues.at(i).Modified;
    }
    e.CuesModified = FEdits.CuesChanged();
    e.TagsModified = FEdits.TagsChanged();
    e.Gain = ::TagsGain;
    e.Rows.clear();
    for (int r = 1; r <= FPanel->RowCount(); ++r)
        e.Rows.append({FPanel->RowName(r), FPanel->RowValue(r), FPanel->RowTable(r), FPanel->RowReadOnly(r)});
    return e;
}

void TCueEditor::Pull() { FEdit = Pulled(); }

QByteArray TCueEditor::UnsavedCopy() const {
    // A voice track's or a message's cues go without a question: no copy.
    if (!Changed() || FEdit.VTOrMessage)
        return {};
    TCueFile f = File();
    // The values belong to the file they were read for.
    if (!FLoadedFile.isEmpty())
        f.ServerPath = FLoadedFile;
    return WriteCueCopy(CueCopyOf(Pulled(), f));
}

void TCueEditor::Push(bool Rows) {
    QList<TpCuePoint> &cues = FHost.CuePoints();
    for (int i = 0; i < FEdit.Cues.size() && i < cues.size(); ++i) {
        const TpCuePoint &c = FEdit.Cues.at(i);
        cues[i].Old = c.Old;
        cues[i].Pos = c.Pos;
        cues[i].Secs = c.Secs;
        cues[i].Modified = c.Modified;
        ShowCue(i);
    }
    ::TagsGain = FEdit.Gain;
    ::TagsVTOrMessage = FEdit.VTOrMessage;
    if (Rows) {
        FPanel->ClearRows();
        for (const TTagRow &r : FEdit.Rows)
            FPanel->MakeARow(r.Name, r.Value, r.Table, r.ReadOnly);
    }
}

void TCueEditor::Say(const TCueSays &Says) {
    for (const TCueSay &s : Says) {
        if (s.New)
            StatusNew(s.Text);
        else
            StatusAdd(s.Text, true);
    }
}

QObject *TCueEditor::CueControl(int Row, const char *Part) const { return FPanel->CueControl(Row, Part); }

int TCueEditor::RowOf(QObject *Sender) const {
    if (!Sender)
        return -1;
    const QString n = Sender->objectName();
    if (n.size() < 6 || !n.startsWith(QLatin1String("Cue")))
        return -1;
    bool ok = false;
    const int row = n.mid(3, 2).toInt(&ok);
    const QString part = n.mid(5);
    if (!ok || row < 1 || row > 10 ||
        (part != QLatin1String("Radio") && part != QLatin1String("PlayButton") && part != QLatin1String("DelButton")))
        return -1;
    return row - 1;
}

void TCueEditor::ShowCue(int Index) {
    if (Index < 0 || Index >= FHost.CuePoints().size())
        return;
    const TpCuePoint &c = FHost.CuePoints().at(Index);
    if (auto *st = qobject_cast<QLabel *>(CueControl(Index + 1, "StaticText")))
        st->setText(SecsText(double(c.Secs)));
    const bool on = c.Pos >= 0 && !FEdit.CueLocked(Index);
    for (const char *part : {"PlayButton", "DelButton"})
        if (auto *b = qobject_cast<QWidget *>(CueControl(Index + 1, part)))
            b->setEnabled(on);
    // The row's line as its focus says it: no value before it is read.
    if (auto *rb = qobject_cast<QWidget *>(CueControl(Index + 1, "Radio"))) {
        const QString where = Loading()  ? Tr(QStringLiteral("Cue-Sel-Wait"))
                              : c.Pos < 0 ? Tr(QStringLiteral("Cue-Sel-NotSet"))
                                          : SecsText(double(c.Secs)) + QLatin1Char(' ') + Tr(QStringLiteral("Cue-Sel-Sec"));
        rb->setToolTip((c.Hint.isEmpty() ? c.Caption : c.Hint) + QStringLiteral(": ") + where);
    }
}

void TCueEditor::ShowCueLines() {
    for (int i = 0; i < FHost.CuePoints().size(); ++i)
        ShowCue(i);
}

void TCueEditor::ShowGain() {
    const TTagsControls &w = FPanel->Controls();
    if (QSlider *t = w.TrackGain) {
        const QSignalBlocker block(t);
        t->setValue(TrackOfGain(::TagsGain));
    }
    if (QLabel *l = w.LblGain)
        l->setText(GainText(::TagsGain));
}

void TCueEditor::SetReadOnly(bool ReadOnly) {
    if (QTableWidget *g = FPanel->Grid())
        g->setEditTriggers(ReadOnly ? QAbstractItemView::NoEditTriggers
                                    : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                          QAbstractItemView::AnyKeyPressed);
    const TTagsControls &c = FPanel->Controls();
    for (QWidget *w : {static_cast<QWidget *>(c.CalcBPM), static_cast<QWidget *>(c.FetchTags),
                       static_cast<QWidget *>(c.FetchYear), static_cast<QWidget *>(c.TargetLufs),
                       static_cast<QWidget *>(c.TrackGain)})
        if (w)
            w->setEnabled(!ReadOnly);
}

void TCueEditor::TagsLoad() { Load(std::nullopt); }

void TCueEditor::Load(const std::optional<TKept> &Kept) {
    Follow();
    FShort.stop();
    if (FCueTimer)
        FCueTimer->stop();
    FTimedRunning = false;
    const TCueFile f = File();
    const quint64 generation = Player() ? Player()->Holding().Generation : 0;
    // Nothing of the file before stays on view while this one's values come.
    FEdit.TrackId = -1;
    FEdit.Clear();
    FEdit.CuesModified = FEdit.TagsModified = false;
    FEdits = TCueEdits();
    // A copy opened before is no longer the edit on view.
    if (!FCopy)
        FCopySaved = nullptr;
    FLoadedFile.clear();
    Push(true);
    SetReadOnly(true);
    TCueEdit seed = FEdit;
    FLoadAsked = true;
    // A newer request drops the answer of a save on its way.
    FSaveJob.Forget();
    FAsk.Ask<TAnswer>(
        Tr(QStringLiteral("Cue-Load-Wait-Msg")),
        [job = MakeJob(f), seed](TAnswer &A) {
            A.Edit = seed;
            A.Says = job.Run(A.Edit, false);
        },
        [this, f, generation, Kept](TAnswer &A) { TakeLoad(A, f, generation, Kept); });
    ShowCueLines();
    StatusAdd(FAsk.Waiting(), true);
    TagsEnableActions();
}

void TCueEditor::TakeLoad(const TAnswer &A, const TCueFile &File, quint64 Generation,
                          const std::optional<TKept> &Kept) {
    const TCueFile &f = File;
    FEdit = A.Edit;
    // The values as read: nothing of them changed.
    FEdits = TCueEdits();
    if (Kept && Kept->Tags) {
        // The rows set before the length was known, over what was read;
        // a row the program fills stays as read.
        for (const TTagRow &mine : Kept->Edit.Rows) {
            if (mine.ReadOnly)
                continue;
            const auto read = std::find_if(FEdit.Rows.cbegin(), FEdit.Rows.cend(), [&mine](const TTagRow &R) {
                return R.Name.compare(mine.Name, Qt::CaseInsensitive) == 0;
            });
            if (read == FEdit.Rows.cend() || !read->ReadOnly)
                FEdit.MakeRow(mine.Name, mine.Value, mine.Table, false);
        }
        FEdits.TagsEdited();
    }
    if (Kept && Kept->Cues) {
        // The level and the cues changed before the length was known, over
        // what was read; a change that holds nothing is none.
        bool changed = FEdit.Gain != Kept->Edit.Gain;
        FEdit.Gain = Kept->Edit.Gain;
        for (int i = 0; i < FEdit.Cues.size() && i < Kept->Edit.Cues.size(); ++i) {
            const TpCuePoint &mine = Kept->Edit.Cues.at(i);
            TpCuePoint &c = FEdit.Cues[i];
            if (!mine.Modified || FEdit.CueLocked(i) || mine.Pos == c.Pos)
                continue;
            c.Pos = mine.Pos;
            c.Secs = mine.Pos >= 0 ? CueSecs(mine.Pos, f.Rate) : 0;
            c.Modified = c.Pos != c.Old;
            changed = true;
        }
        if (changed)
            FEdits.CueEdited();
    }
    Say(A.Says);
    FLoadedFile = f.Length >= 0 ? f.ServerPath : QString();
    FLoadedWithLength = f.Length >= 0;
    FLoadedGeneration = Generation;
    Push(true);
    SetReadOnly(FEdit.VTOrMessage);
    for (int i = 0; i < FEdit.Cues.size(); ++i)
        if (auto *rb = qobject_cast<QWidget *>(CueControl(i + 1, "Radio")))
            rb->setEnabled(!FEdit.CueLocked(i));
    if (FEdit.CueLocked(::CurCue))
        ::CurCue = -1;
    ShowGain();
    WaveLoad();
    TakeCopy(f);
}

void TCueEditor::TagsSaveInBackground(std::function<void()> Saved) {
    if (SayBusy())
        return;
    if (Length() < 0 && !FEdit.ApiMode) {
        // Nothing to measure the cues against: nothing is written, and said so.
        if (Changed())
            StatusNew(Tr(QStringLiteral("Cues-Save-NoFile")));
        else if (Saved)
            Saved();
        return;
    }
    Pull();
    const TCueEdit sent = FEdit;
    const TCueEdits::TSave save = FEdits.BeginSave();
    FLoadAsked = false;
    FSaveJob = FAsk.AskJob<TAnswer>(
        QStringLiteral("tags save of ") + FLoadedFile, Tr(QStringLiteral("Cue-Save-Wait-Msg")),
        TEndJobCaption(QStringLiteral("Cue-Save-Wait-Msg")),
        [job = MakeJob(File()), sent](TAnswer &A) {
            A.Edit = sent;
            A.Says = job.Run(A.Edit, true);
        },
        [this, sent, save, Saved = std::move(Saved)](TAnswer &A) { TakeSave(A, sent, save, Saved); });
    StatusNew(FAsk.Waiting());
    TagsEnableActions();
}

void TCueEditor::TakeSave(const TAnswer &A, const TCueEdit &Sent, const TCueEdits::TSave &Save,
                          const std::function<void()> &Saved) {
    // The rows learn what was written, so that the next save writes only
    // what differs from it; whether the panel is saved is the edit state's
    // word: saved only where the answer confirmed the very edit on view.
    Pull();
    for (int i = 0; i < FEdit.Cues.size() && i < A.Edit.Cues.size() && i < Sent.Cues.size(); ++i) {
        TpCuePoint &c = FEdit.Cues[i];
        if (!Sent.Cues.at(i).Modified || A.Edit.Cues.at(i).Modified)
            continue;
        c.Old = Sent.Cues.at(i).Pos;
        c.Modified = c.Pos != c.Old;
    }
    FEdit.GainSaved = A.Edit.GainSaved;
    FEdit.TrackId = A.Edit.TrackId;
    // The store clears a part's flag once it holds that part as sent.
    const bool tagsWritten = !A.Edit.TagsModified;
    FEdits.Answered(Save, !A.Edit.CuesModified, tagsWritten);
    Push(false);
    if (Save.TagsSent && tagsWritten && !FEdits.TagsChanged())
        FPanel->BaselineReset();
    Say(A.Says);
    WaveLoad();
    WaveRepaint(true);
    TagsEnableActions();
    // A kept copy opened here is saved once its very edit is written.
    if (FCopySaved && !Changed())
        std::exchange(FCopySaved, nullptr)();
    if (!Saved)
        return;
    if (!Changed()) {
        Saved();
        return;
    }
    // What the save carried is written, but an edit came while it waited:
    // the panel stays, and the presenter hears why it did not go on.
    const bool written = (!Save.CuesSent || !A.Edit.CuesModified) && (!Save.TagsSent || tagsWritten);
    if (written)
        StatusAdd(Tr(QStringLiteral("Cue-Chg-Later-Spk")), true);
}

bool TCueEditor::CueLockedSpeak(int Index) {
    if (!FEdit.CueLocked(Index))
        return false;
    StatusNew(TransLang(QStringLiteral("Cue-API-Locked-Spk"), {FHost.CuePoints().value(Index).Caption}));
    return true;
}

void TCueEditor::TagsCueClick(QObject *Sender) {
    if (Sender && Sender->objectName().endsWith(QLatin1String("DelButton")) && SayBusy())
        return;
    const int old = ::CurCue;
    ::CurCue = RowOf(Sender);
    if (CueLockedSpeak(::CurCue)) {
        ::CurCue = old;
        return;
    }
    if (::CurCue >= 0 && ::CurCue < FHost.CuePoints().size()) {
        const int row = ::CurCue + 1;
        auto *rb = qobject_cast<QAbstractButton *>(CueControl(row, "Radio"));
        if (rb && !rb->isChecked()) {
            const QSignalBlocker block(rb);
            rb->setChecked(true);
        }
        TpCuePoint &c = FHost.CuePoints()[::CurCue];
        if (Sender == CueControl(row, "DelButton")) {
            StatusAdd(Tr(QStringLiteral("Tags-Del-Confirm-Spk")), true);
            if (Dialogs().MessageDlg(QString(), Tr(QStringLiteral("Tags-Del-Confirm-Msg")), mtConfirmation,
                                     mbOK | mbCancel, mbOK) == mrOk) {
                ::CueAuditionPos = 0;
                if (c.Pos != -1)
                    FEdits.CueEdited();
                c.Pos = -1;
                c.Secs = 0;
                c.Modified = c.Old != -1;
                ShowCue(::CurCue);
                WaveRepaint(true);
                StatusNew(c.Caption + QLatin1Char(' ') + Tr(QStringLiteral("Cue-Act-Del")));
            }
        } else if (c.Pos >= 0) {
            ::CueAuditionPos = int(c.Pos);
            if (Sender == CueControl(row, "PlayButton")) {
                if (TPreviewPlayer *p = Player())
                    p->SeekFrames(c.Pos);
                ShowPos(c.Pos);
                TagsNav(FHost.Action(QStringLiteral("TagsPre1")));
            }
        }
        if (rb)
            rb->setFocus();
    }
    TagsEnableActions();
}

void TCueEditor::TagsNav(QObject *Sender, bool Say) {
    if (!Sender)
        return;
    TPreviewPlayer *p = Player();
    const qint64 L = qMax<qint64>(0, Length());
    const bool set = Is(Sender, "TagsSet1"), save = Is(Sender, "TagsSave1"), quit = Is(Sender, "TagsQuit1"),
               undo = Is(Sender, "TagsUndo1");
    // Values on their way take no change before they are in.
    if ((set || save || quit || undo) && SayBusy())
        return;
    // While the file's length is still counted a position has nothing to be
    // measured against (it would go to 0 s): the keys wait for it, said.
    if (!save && !quit && !undo && SayLengthCounted())
        return;
    const bool wasPlaying = p && p->Playing();
    if (set) {
        // While a step's or a jump's audition plays, the cue goes where that
        // key said; else where the playing file is heard now.
        if (p && p->HasStream() && !Auditioning())
            ::CueAuditionPos = int(p->PositionFrames());
    } else if (!save && !quit && p && ::CueAuditionPos >= 0) {
        p->SeekFrames(::CueAuditionPos);
    }
    ::PlayPosSecs = CueSecs(::CueAuditionPos, Rate());
    if (!wasPlaying && !set && !save && !quit && p)
        p->PlayOn();
    const qint64 pos = qBound<qint64>(0, qint64(::CueAuditionPos), L);
    const bool row = ::CurCue >= 0 && ::CurCue < FHost.CuePoints().size();
    qint64 B = pos;
    enum { Short, Timed, None } then = Short;
    if (Is(Sender, "TagsBeg1")) {
        B = 0;
    } else if (Is(Sender, "TagsFRew1")) {
        B = qMax<qint64>(0, pos - FramesOfMs(10000));
    } else if (Is(Sender, "TagsRew1")) {
        B = qMax<qint64>(0, pos - FramesOfMs(50));
    } else if (Is(Sender, "TagsPre1")) {
        then = Timed;
    } else if (Is(Sender, "TagsFor1")) {
        B = qMin(L, pos + FramesOfMs(50));
    } else if (Is(Sender, "TagsFFor1")) {
        B = qMin(L, pos + FramesOfMs(10000));
    } else if (Is(Sender, "TagsEnd1")) {
        B = L;
        then = Timed;
    } else if (undo) {
        // A cue unset at load goes back to unset; the position stays.
        if (row && FHost.CuePoints().at(::CurCue).Old >= 0)
            B = FHost.CuePoints().at(::CurCue).Old;
    } else if (set || save || quit) {
        then = None;
    }
    ::CueAuditionPos = int(B);
    if (undo && row) {
        TpCuePoint &c = FHost.CuePoints()[::CurCue];
        if (c.Pos != c.Old)
            FEdits.CueEdited();
        c.Pos = c.Old;
        c.Secs = CueSecs(c.Old, Rate());
        c.Modified = false;
        ShowCue(::CurCue);
        WaveRepaint(true);
        StatusNew(c.Caption + QLatin1Char(' ') + Tr(QStringLiteral("Cue-Act-Undo")));
    }
    if (then == Short)
        ShortAudition(B);
    else if (then == Timed)
        TimedAudition(B);
    if (Say && then == Timed)
        StatusNew(TransLang(QStringLiteral("Cue-Act-Pre-Spk"), {SecsText(CueSecs(B, Rate()))}));
    else if (Say && then == Short)
        StatusNew(TransLang(QStringLiteral("Cue-Pos-Spk"), {SecsText(CueSecs(B, Rate()))}));
    if (set && row) {
        TpCuePoint &c = FHost.CuePoints()[::CurCue];
        if (c.Pos != B)
            FEdits.CueEdited();
        c.Pos = B;
        c.Secs = CueSecs(B, Rate());
        c.Modified = c.Pos != c.Old;
        ShowCue(::CurCue);
        WaveRepaint(true);
        StatusNew(TransLang(QStringLiteral("Cue-Act-Set-Spk"), {c.Caption, SecsText(double(c.Secs))}));
    }
    if (save) {
        if (Changed())
            TagsSaveInBackground();
    } else if (quit) {
        TagsLoad();
        WaveRepaint(true);
    }
    if (!save && !quit && !set && !undo)
        WaveRepaint(false);
    TagsEnableActions();
}

void TCueEditor::TagsStep(int StepMs) {
    TPreviewPlayer *p = Player();
    if (!p || !p->HasStream() || SayLengthCounted())
        return;
    const qint64 from = qMax(0, ::CueAuditionPos);
    p->SeekFrames(from);
    ::PlayPosSecs = CueSecs(from, Rate());
    if (!p->Playing())
        p->PlayOn();
    const qint64 B = qBound<qint64>(0, from + FramesOfMs(StepMs), Length());
    ::CueAuditionPos = int(B);
    ShortAudition(B);
    StatusNew(TransLang(QStringLiteral("Cue-Pos-Spk"), {SecsText(CueSecs(B, Rate()))}));
    TagsEnableActions();
}

void TCueEditor::ShowPos(qint64 P) {
    ::PlayPosSecs = CueSecs(P, Rate());
    FHost.ShowPlayPos(FramesToMs(P, Rate()));
    if (QLabel *l = FPanel->Controls().Pos)
        l->setText(SecsText(::PlayPosSecs));
}

void TCueEditor::SetPlayerButtons(bool On) {
    if (On) {
        // The player's own rules (Live included) decide again.
        if (TPreviewPlayer *p = Player())
            p->ShowStopped();
        return;
    }
    FHost.DisableTransport();
}

void TCueEditor::ShortAudition(qint64 P) {
    TPreviewPlayer *p = Player();
    if (!p || !p->HasStream())
        return;
    // A newer audition replaces one that still runs.
    if (FCueTimer)
        FCueTimer->stop();
    FTimedRunning = false;
    p->SeekFrames(P);
    p->PlayOn();
    ShowPos(P);
    SetPlayerButtons(false);
    FShortPos = P;
    FShort.start(::PreviewMs);
}

void TCueEditor::ShortEnd() {
    TPreviewPlayer *p = Player();
    if (!p || !p->HasStream())
        return;
    p->PauseHere();
    p->SeekFrames(FShortPos);
    ShowPos(FShortPos);
    SetPlayerButtons(true);
    WaveRepaint(false);
    TagsEnableActions();
}

void TCueEditor::TimedAudition(qint64 B) {
    TPreviewPlayer *p = Player();
    if (!p || !p->HasStream())
        return;
    FShort.stop();
    const qint64 S = qMax<qint64>(0, B - FramesOfMs(::PreviewMs));
    p->SeekFrames(S);
    p->PlayOn();
    ShowPos(S);
    SetPlayerButtons(false);
    FTimedRunning = true;
    if (FCueTimer)
        FCueTimer->start();
}

void TCueEditor::CueTimerTimer() {
    TPreviewPlayer *p = Player();
    if (!p || !p->Playing() || ::CueAuditionPos < 0) {
        TimedEnd(false);
        return;
    }
    const qint64 pos = p->PositionFrames();
    FHost.ShowPlayPos(FramesToMs(pos, Rate()));
    if (pos < ::CueAuditionPos)
        return;
    const qint64 L = qMax<qint64>(0, Length());
    if (::BeepStream && pos < qMin(L, ::CueAuditionPos + FramesOfMs(150)) && !p->TestTonePlaying()) {
        if (p->PlayTestTone())
            ++FBeeps;
    }
    if (!::BeepStream || pos >= qMin(L, ::CueAuditionPos + FramesOfMs(::PreviewMs)))
        TimedEnd(true);
}

void TCueEditor::TimedEnd(bool Reached) {
    if (FCueTimer)
        FCueTimer->stop();
    FTimedRunning = false;
    TPreviewPlayer *p = Player();
    if (Reached && p) {
        p->PauseHere();
        p->SeekFrames(::CueAuditionPos);
        ShowPos(::CueAuditionPos);
        WaveRepaint(false);
    }
    SetPlayerButtons(true);
}

void TCueEditor::Closed() {
    // A load or save on its way is no longer waited for.
    FAsk.Forget();
    FSaveJob.Forget();
    FShort.stop();
    if (FCueTimer)
        FCueTimer->stop();
    FTimedRunning = false;
}

void TCueEditor::TagsEnableActions() {
    const bool row = ::CurCue >= 0 && ::CurCue < FHost.CuePoints().size();
    const qint64 L = Length();
    const bool changed = Changed();
    auto set = [this](const char *Name, bool On) {
        if (QAction *a = FHost.Action(QLatin1String(Name)))
            a->setEnabled(On);
    };
    for (const char *n : {"TagsBeg1", "TagsFRew1", "TagsRew1", "TagsPre1"})
        set(n, row && ::CueAuditionPos >= 1);
    for (const char *n : {"TagsPlay1", "TagsFor1", "TagsFFor1", "TagsEnd1"})
        set(n, row && ::CueAuditionPos < L);
    set("TagsSave1", changed && !FEdit.VTOrMessage);
    set("TagsQuit1", changed);
    set("TagsSet1", row && ::CueAuditionPos != FHost.CuePoints().at(qMax(0, ::CurCue)).Pos);
    set("TagsUndo1", row && FHost.CuePoints().at(qMax(0, ::CurCue)).Modified);
    set("TagsTrimVT1", FEdit.VTOrMessage && !FHost.CuePoints().isEmpty() && FHost.CuePoints().first().Pos > 0);
    if (FEdit.VTOrMessage)
        if (QWidget *b = FPanel->Controls().SetGain)
            b->setEnabled(false);
}

void TCueEditor::PlayerChanged() {
    if (!FPanel->Shown())
        return;
    TPreviewPlayer *p = Player();
    if (!p || !p->HasStream() || Length() < 0)
        return;
    const TPlayerHolding &h = p->Holding();
    if (h.Generation == FLoadedGeneration && FLoadedWithLength) {
        // The take's upload succeeded while it is loaded: its values have a
        // home now; the cues set meanwhile stay.
        if (h.HasServerFile() && FLoadedFile != h.ServerFile && h.Kind == TPlayerKind::RecordedTake) {
            FLoadedFile = h.ServerFile;
            ::PlayTrkFile = h.ServerFile;
            TagsEnableActions();
        }
        return;
    }
    // The player holds another file by now, or the length of this one became
    // known: the editor follows.
    if (!h.HasServerFile() && h.Kind != TPlayerKind::RecordedTake)
        return;
    ::PlayTrkFile = h.ServerFile;
    // The same holding: only its length was still read. What the presenter
    // changed meanwhile stays on the values read with it.
    std::optional<TKept> kept;
    if (h.Generation == FLoadedGeneration && FEdits.Changed()) {
        Pull();
        kept = TKept{FEdit, FEdits.CuesChanged(), FEdits.TagsChanged()};
    }
    Load(kept);
    TagsEnableActions();
}

void TCueEditor::WaveLoad() { ::TagsWaveLoad(); }

void TCueEditor::WaveRepaint(bool Full) { ::PaintBoxWavePaint(Full ? &FHost.Window() : nullptr); }

void TCueEditor::ExpectCopy(const TCueCopy &Copy, std::function<void(bool Held)> Applied, std::function<void()> Saved) {
    FCopy = Copy;
    FCopyApplied = std::move(Applied);
    FCopySaved = std::move(Saved);
}

void TCueEditor::ForgetCopy() {
    FCopy.reset();
    FCopyApplied = nullptr;
    FCopySaved = nullptr;
}

void TCueEditor::TakeCopy(const TCueFile &File) {
    // Only the copy's own track, once its length is known: the stores'
    // milliseconds become positions against it.
    if (!FCopy || File.ServerPath != FCopy->File || File.Length < 0)
        return;
    const TCueCopy copy = *std::exchange(FCopy, std::nullopt);
    const std::function<void(bool)> applied = std::exchange(FCopyApplied, nullptr);
    const TCueCopyApplied a = ApplyCueCopy(FEdit, copy, File.Length, File.Rate);
    if (a.Cues)
        FEdits.CueEdited();
    if (a.Tags)
        FEdits.TagsEdited();
    Push(true);
    ShowGain();
    WaveRepaint(true);
    TagsEnableActions();
    const bool held = !Changed();
    if (held)
        FCopySaved = nullptr;
    if (applied)
        applied(held);
}