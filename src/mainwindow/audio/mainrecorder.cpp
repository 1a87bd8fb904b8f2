#include "mainrecorder.h"

#include "core/clock.h"
#include "core/log.h"
#include "core/netpool.h"
#include "core/threadwait.h"
#include "core/texts/texts.h"
#include "library/playerrules.h"
#include "widgets/programend.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QPointer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {
const QString Module = QStringLiteral("AudioPlayer");

QString InFolder(const QString &Dir, const QString &Name)
{
    return (Dir.endsWith(QLatin1Char('/')) ? Dir : Dir + QLatin1Char('/')) + Name;
}

TRecTake TakeOf(const TPendingTake &P)
{
    TRecTake t;
    t.File = P.File;
    t.Ext = P.Ext;
    t.Frames = P.Frames;
    t.Rate = P.Rate;
    t.Complete = !P.Incomplete;
    return t;
}
} // namespace

TMainRecorder::TMainRecorder(IRecorderHost &Host, IAudioBackend *Backend, QObject *Parent)
    : QObject(Parent), FHost(Host), FRec(std::make_unique<TVoiceRecorder>(Backend)), FPending(Host.PendingFolder())
{
    // The list's changes wait for another instance's lock: on one worker, in order.
    FListWorker->setMaxThreadCount(1);
    connect(FRec.get(), &TVoiceRecorder::EncoderEnded, this, &TMainRecorder::EncoderEnded);
    connect(FRec.get(), &TVoiceRecorder::Uploaded, this, &TMainRecorder::Uploaded);
    connect(FRec.get(), &TVoiceRecorder::Finished, this, &TMainRecorder::Finished);
    connect(FRec.get(), &TVoiceRecorder::Started, this, &TMainRecorder::Started);
    connect(FRec.get(), &TVoiceRecorder::StartFailed, this, &TMainRecorder::StartFailed);
    // Takes that waited since an earlier run go up once the window runs;
    // a failed upload is tried again a minute later.
    FRetry.setSingleShot(true);
    FRetry.setInterval(60000);
    connect(&FRetry, &QTimer::timeout, this, [this] { RetryPending(false); });
    QMetaObject::invokeMethod(this, [this] { RetryPending(true); }, Qt::QueuedConnection);
}

TMainRecorder::~TMainRecorder()
{
    // A recording still running at the end is finished, so the encoder ends;
    // the take waits for its upload at the next start.
    if (FRec->Recording())
        KeepPending(FRec->Stop(), Clock().Now());
    // A recording still starting goes with the recorder; a take stopped
    // during its start that was never written is not listed any more.
    FRec.reset();
    for (const TPendingTake &t : std::as_const(FFinishing))
        if (!QFileInfo::exists(t.File))
            Remove(t.File);
    // What this instance leaves is anyone's; the list's last changes are
    // written, their answers dropped. None waits for another instance's lock
    // beyond the program end's bound: what it could not write then stays as
    // the list holds it (a take listed where it was is found at the next
    // start).
    FPending.GiveUpBy(QDeadlineTimer(ProgramEndWaitLeft()));
    OnList<bool>(
        [](TPendingTakes &L) {
            L.Release();
            return true;
        },
        {});
    // Its answers are dropped: only the write itself is waited for, within
    // what the end's budget leaves.
    TWindowWaitAllowed allowed("RecorderListEnd");
    if (!WaitPoolDone(*FListWorker, EndBound(ProgramEndWaitLeft()), "TMainRecorder::~TMainRecorder")) {
        WriteLog(false, QStringLiteral("Recorder"), QStringLiteral("End"),
                 QStringLiteral("the pending list's last change was left to end on its own"));
        (void)FListWorker.release();
    }
}

template <class R>
void TMainRecorder::OnList(std::function<R(TPendingTakes &)> Work, std::function<void(const R &)> Then)
{
    ++FListJobs;
    const TPendingTakes list = FPending;
    const std::weak_ptr<int> alive = FAlive;
    QPointer<TMainRecorder> self = this;
    FListWorker->start([self, alive, list, Work = std::move(Work), Then = std::move(Then)] {
        TPendingTakes l = list;
        const R r = Work(l);
        QMetaObject::invokeMethod(
            qApp,
            [self, alive, r, Then] {
                if (!alive.lock() || !self)
                    return;
                --self->FListJobs;
                if (Then)
                    Then(r);
            },
            Qt::QueuedConnection);
    });
}

void TMainRecorder::Remove(const QString &File)
{
    OnList<bool>(
        [File](TPendingTakes &L) {
            L.Remove(File);
            return true;
        },
        {});
}

bool TMainRecorder::Recording() const { return FRec->Recording() || FRec->Starting(); }

bool TMainRecorder::UploadRunning() const { return !FUploads.isEmpty() || FRec->Finishing() || FListJobs > 0; }

QString TMainRecorder::TakesInWork() const
{
    QStringList names;
    for (const TPendingTake &t : FUploads)
        names << t.Name;
    return names.join(QStringLiteral(", "));
}

void TMainRecorder::Toggle()
{
    if (Recording())
        StopRecording();
    else
        StartRecording();
}

bool TMainRecorder::Level(quint32 &Level)
{
    if (!FRec->Recording())
        return false;
    Level = FRec->TakeLevel();
    FHost.ShowRecorded(FRec->FramesRecorded() * 4);
    return true;
}

void TMainRecorder::StartRecording()
{
    // The cue editor's unsaved edits of the file in the player are asked
    // about first: staying means no recording, and the edits are kept.
    if (!FHost.MayFreePlayer(TPlayerFreedFor::Recording)) {
        FHost.Report(Tr(QStringLiteral("Rec-Rec-Kept-Msg")), false);
        return;
    }
    // The player gives up what it holds (a pre-listen still on its way
    // included): the recording is loaded there afterwards.
    FHost.FreePlayer();
    if (FHost.VTDir().isEmpty()) {
        FHost.Report(Tr(QStringLiteral("Rec-Err-VT-NA")), true);
        return;
    }
    const TRecStart r = FRec->Start(FHost.Setup());
    switch (r) {
    case TRecStart::Ok:
        break;
    case TRecStart::InputFailed: {
        // The presenter hears which device failed, in the program's language;
        // the capture's own words go to the log.
        const QString dev = FHost.Setup().Input;
        if (FRec->Error() == QLatin1String("no recording device"))
            FHost.Report(Tr(QStringLiteral("Rec-Err-No-Input")), true);
        else
            FHost.Report(Tr(QStringLiteral("Rec-Err-Start-Rec")) +
                             (dev.isEmpty() ? QString() : QStringLiteral("\n(") + dev + QLatin1Char(')')),
                         true);
        return;
    }
    case TRecStart::NoTempDir:
        FHost.Report(Tr(QStringLiteral("Rec-Err-Start-Rec")) + QStringLiteral("\n(") + FRec->Error() + QLatin1Char(')'),
                     true);
        return;
    case TRecStart::WavFailed:
    case TRecStart::EncoderFailed:
        // Said, not asked: the presenter is about to speak, not to read a box.
        FHost.Report(EncoderFailedText(r) + QStringLiteral("\n(") + FRec->Error() + QLatin1Char(')'), false);
        return;
    }
    // The encoder comes up on a worker; "Recording" is said once it takes
    // the audio (what is said before is kept for it all the same).
    FHost.ShowRecording(TRecState::Starting);
    FHost.Report(Tr(QStringLiteral("Rec-Rec-Wait-Msg")), false);
}

QString TMainRecorder::EncoderFailedText(TRecStart Why)
{
    return Tr(Why == TRecStart::WavFailed ? QStringLiteral("Rec-Err-Start-Enc") : QStringLiteral("Rec-Err-File-Enc"));
}

void TMainRecorder::Started()
{
    FHost.ShowRecording(TRecState::Recording);
    FHost.Report(Tr(QStringLiteral("Rec-Rec-Start-Msg")), false);
}

void TMainRecorder::StartFailed(const TRecTake &Take, TRecStart Why, const TRecTake &Kept)
{
    // Nothing is left of the encoder's take: one stopped during the start
    // leaves the list.
    if (FFinishing.remove(Take.File) > 0)
        Remove(Take.File);
    FUnlisted.remove(Take.File);
    if (!FRec->Recording() && !FRec->Starting())
        FHost.ShowRecording(TRecState::Idle);
    WriteLog(false, Module, QStringLiteral("StartRecording"), Take.Error, Take.File);
    FHost.Report(EncoderFailedText(Why), false);
    if (!Kept.IsValid())
        return;
    // What was said until then is a WAV take: listed at once, then finished
    // and uploaded as any.
    FFinishing.insert(Kept.File, PendingOf(Kept, Clock().Now(), false));
    // Where it waits is the log's (a temporary path is no words for the presenter).
    WriteLog(false, Module, QStringLiteral("StartRecording"), QStringLiteral("kept as WAV"), Kept.File);
    FHost.Report(Tr(QStringLiteral("Rec-Err-Enc-Kept-Msg")), false);
}

TPendingTake TMainRecorder::KeepPending(const TRecTake &Take, const QDateTime &Stopped)
{
    return PendingOf(Take, Stopped, true);
}

TPendingTake TMainRecorder::PendingTakeOf(const TRecTake &Take, const QDateTime &Stopped)
{
    TPendingTake p;
    p.File = Take.File;
    p.Ext = Take.Ext;
    p.Frames = Take.Frames;
    p.Rate = Take.Rate;
    p.Incomplete = !Take.Complete;
    p.Name = FRec->NextUploadName(Stopped, Take.Ext);
    p.Dir = FHost.VTDir();
    return p;
}

TPendingTake TMainRecorder::PendingOf(const TRecTake &Take, const QDateTime &Stopped, bool Move)
{
    const TPendingTake p = PendingTakeOf(Take, Stopped);
    if (!p.File.isEmpty())
        List(p, Move);
    return p;
}

void TMainRecorder::List(const TPendingTake &Take, bool Move, std::function<void(const TPendingTake &)> Then)
{
    struct TListed {
        bool Ok = false;
        TPendingTake Take;
    };
    const QString was = Take.File;
    OnList<TListed>(
        [Take, Move](TPendingTakes &L) {
            TListed r{false, Take};
            r.Ok = L.Add(r.Take, Move);
            return r;
        },
        [this, was, Then](const TListed &R) {
            if (R.Ok) {
                FUnlisted.remove(was);
                FUnlisted.remove(R.Take.File);
            } else {
                // The take stays where it is; this run keeps it and tries its
                // upload again, as it would a listed one.
                const bool said = FUnlisted.contains(R.Take.File);
                FUnlisted.insert(R.Take.File, R.Take);
                if (!said)
                    FHost.Report(TransLang(QStringLiteral("Rec-Pend-NoList-Msg"), {R.Take.File}), false);
            }
            if (Then)
                Then(R.Take);
        });
}

void TMainRecorder::StopRecording()
{
    // The input stops at once; the encoder is finished on a worker and the
    // rest follows when it reports (a stalled encoder never holds the window).
    const QDateTime stopped = Clock().Now();
    const bool starting = FRec->Starting();
    TRecTake take = FRec->StopAsync();
    if (!take.IsValid()) {
        // Stopped before its encoder stood and before anything was recorded.
        if (starting) {
            FHost.ShowRecording(TRecState::Idle);
            FHost.Report(Tr(QStringLiteral("Rec-Rec-Cancel-Msg")), false);
        }
        return;
    }
    FHost.ShowRecording(TRecState::Idle);
    // Listed at once where it is: a program that ends meanwhile finds it at
    // the next start.
    FFinishing.insert(take.File, PendingOf(take, stopped, false));
}

void TMainRecorder::Finished(const TRecTake &Take)
{
    // The take waits in the pending list (in the program's data folder)
    // until it stands on the server.
    TPendingTake pending = FFinishing.take(Take.File);
    if (pending.File.isEmpty())
        pending = PendingTakeOf(Take, Clock().Now());
    pending.Incomplete = !Take.Complete;
    const bool complete = Take.Complete;
    List(pending, true, [this, complete](const TPendingTake &Listed) {
        if (FEnding)
            return;
        if (!complete) {
            // What the encoder left is not a whole recording: it is kept,
            // marked incomplete, and goes nowhere by itself.
            FHost.Report(TransLang(QStringLiteral("Rec-Err-Enc-Died"), {Listed.File}), true);
            return;
        }
        FHost.Report(TransLang(QStringLiteral("Rec-Rec-Done-Msg"), {Listed.Name}), false);
        // The player takes the take only when nothing pending holds it: cue
        // edits of what it holds now are asked about first, as at the record key.
        QPointer<TMainRecorder> self = this;
        const bool mayFree = FHost.MayFreePlayer(TPlayerFreedFor::Take);
        if (!self)
            return;
        if (mayFree) {
            FHost.FreePlayer(); // a preview may have been started meanwhile
            // Announced by the name it goes up under, not by the file held before.
            FHost.LoadIntoPlayer(Listed.File, PlayerTitleLine({}, {}, Listed.Name));
        } else {
            FHost.Report(Tr(QStringLiteral("Rec-Take-Kept-Msg")), false);
        }
        Upload(Listed);
    });
}

void TMainRecorder::Upload(const TPendingTake &Take)
{
    for (const TPendingTake &t : std::as_const(FUploads))
        if (t.File == Take.File)
            return; // on its way already
    const QString dir = Take.Dir.isEmpty() ? FHost.VTDir() : Take.Dir;
    if (dir.isEmpty()) {
        Failed(Take, QStringLiteral("no voice-track folder"));
        return;
    }
    TPendingTake t = Take;
    t.Dir = dir;
    FUploads.insert(FRec->Upload(TakeOf(t), t.Name, dir, FHost.ServerSettings()), t);
}

void TMainRecorder::RetryPending(bool AtStart)
{
    if (Recording()) {
        FRetry.start();
        return;
    }
    // Takes the list could not hold are listed again first; those it still
    // cannot hold are tried all the same.
    for (const TPendingTake &t : QList<TPendingTake>(FUnlisted.values())) {
        bool onItsWay = FFinishing.contains(t.File);
        for (const TPendingTake &u : std::as_const(FUploads))
            onItsWay = onItsWay || u.File == t.File;
        if (!onItsWay && QFileInfo::exists(t.File))
            List(t, true);
    }
    // Another instance may share the list: only the takes claimed for this
    // one go up from here.
    OnList<QList<TPendingTake>>([](TPendingTakes &L) { return L.Claim(); },
                                [this, AtStart](const QList<TPendingTake> &Listed) {
        int offered = 0;
        QList<TPendingTake> takes = Listed;
        takes << FUnlisted.values();
        for (const TPendingTake &t : std::as_const(takes)) {
            if (!QFileInfo::exists(t.File)) {
                WriteLog(false, Module, QStringLiteral("PendingTakes"), QStringLiteral("listed take is missing"), t.File);
                continue;
            }
            if (FFinishing.contains(t.File))
                continue; // its encoder still writes it
            if (t.Incomplete) {
                if (AtStart)
                    FHost.Report(TransLang(QStringLiteral("Rec-Pend-Part-Msg"), {t.File}), false);
                continue;
            }
            if (!t.Claim.isEmpty() && t.Claim != FPending.Owner())
                continue; // another instance uploads it
            ++offered;
            Upload(t);
        }
        if (offered > 0 && AtStart)
            FHost.Report(TrCount(offered, QStringLiteral("Rec-Pend-Upl-Msg"), {QString::number(offered)}), false);
    });
}

void TMainRecorder::EncoderEnded(const TRecTake &Take)
{
    FHost.ShowRecording(TRecState::Idle);
    WriteLog(false, Module, QStringLiteral("RecordProc"), Take.Error, Take.File);
    List(PendingTakeOf(Take, Clock().Now()), true, [this](const TPendingTake &Listed) {
        FHost.Report(TransLang(QStringLiteral("Rec-Err-Enc-Died"), {Listed.File}), true);
    });
}

void TMainRecorder::Failed(const TPendingTake &Take, const QString &Error)
{
    WriteLog(false, Module, QStringLiteral("StopRecording"), QStringLiteral("upload failed: ") + Error,
             Take.File + QStringLiteral(" -> ") + Take.Name);
    // Said, not asked: the take waits in the pending list and is tried again.
    if (!FSaidFailed.contains(Take.File)) {
        FSaidFailed.insert(Take.File);
        FHost.Report(TransLang(QStringLiteral("Rec-Upl-Err-Msg"), {Take.File}), false);
    }
    FRetry.start();
}

void TMainRecorder::Uploaded(quint64 Job, bool Ok, const QString &Name, const QString &Error, const TRecTake &Take,
                             const TServerOrigin &Written)
{
    const TPendingTake pending = FUploads.take(Job);
    if (!Ok) {
        Failed(pending.File.isEmpty() ? TPendingTake{Take.File, Name, FHost.VTDir(), Take.Ext, Take.Frames, Take.Rate,
                                                     !Take.Complete}
                                      : pending,
               Error);
        return;
    }
    Remove(Take.File);
    FUnlisted.remove(Take.File);
    FSaidFailed.remove(Take.File);
    const QString dir = pending.Dir.isEmpty() ? FHost.VTDir() : pending.Dir;
    LeavePending(Take.File, InFolder(dir, Name), Written);
    FHost.ShowUploaded(dir, Name);
    FHost.Report(TransLang(QStringLiteral("Rec-Upl-Done-Msg"), {Name}), false);
    // The server answers again: what else waits goes up too.
    if (FRetry.isActive())
        RetryPending(false);
}

void TMainRecorder::LeavePending(const QString &File, const QString &ServerFile, const TServerOrigin &Written)
{
    // The take has done its work: its copy leaves the pending folder. The
    // player may still hold it; then it moves to the private temporary
    // folder (a copy across file systems, on the list's worker) and goes at
    // the next recording.
    if (!FHost.PlayerHolds(File)) {
        QFile::remove(File);
        return;
    }
    const QString dir = FHost.Setup().TempDir;
    OnList<QString>(
        [File, dir](TPendingTakes &) {
            const QFileInfo from(File);
            QString to = InFolder(dir, from.fileName());
            for (int n = 2; QFileInfo::exists(to); ++n)
                to = InFolder(dir, from.completeBaseName() + QStringLiteral("-%1.").arg(n) + from.suffix());
            if (dir.isEmpty() || !QDir().mkpath(dir) || !QFile::rename(File, to)) {
                WriteLog(false, Module, QStringLiteral("PendingTakes"),
                         QStringLiteral("uploaded take not moved out of the pending folder"), File);
                return QString();
            }
            return to;
        },
        [this, File, ServerFile, Written](const QString &Moved) {
            const QString local = Moved.isEmpty() ? File : Moved;
            if (FHost.PlayerHolds(File) || Moved.isEmpty()) {
                FHost.TakeOnServer(File, ServerFile, local, Written);
                FRec->TakeDone(local);
            } else {
                QFile::remove(local); // the player let go of it meanwhile
            }
        });
}

void TMainRecorder::StopForEnd()
{
    if (!FRec->Recording())
        return;
    // The input stops now; the encoder finishes on its worker (one that
    // holds never holds the window) while the take is listed where it is.
    // Its finish and its place on the list are waited for within the end's
    // budget, no input taken meanwhile: the take goes on the list whole,
    // for the next start to upload.
    FEnding = true;
    StopRecording();
    const QDeadlineTimer deadline(EndBound(StopForEndMs));
    TWindowWaitAllowed allowed("RecorderFinish");
    while ((FRec->Finishing() || FListJobs > 0) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
        PauseFor(10, "TMainRecorder::StopForEnd");
    }
}

bool TMainRecorder::FinishForClose(int WaitMs)
{
    if (Recording())
        StopRecording();
    // The take is finished and its upload may end; one that does not stays
    // in the pending list. The list's changes wait for another instance's
    // lock no longer than that either.
    const QDeadlineTimer deadline(WaitMs);
    FPending.GiveUpBy(deadline);
    // The take's upload is one of the end's jobs, which the end waits for
    // itself: here only its local steps (the encoder's close, the list).
    // The presenter's keys wait meanwhile (past the last answer the end
    // takes none but Escape): an on-air start or insert is never sent now.
    TWindowWaitAllowed allowed("RecorderFinish");
    while ((FRec->Finishing() || FListJobs > 0) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
        PauseFor(10, "TMainRecorder::FinishForClose");
    }
    return FUploads.isEmpty();
}
