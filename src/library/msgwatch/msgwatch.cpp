/*
 * Turns successive listings of the message folder into a sorted file list, a list of new names and
 * a blinking count. Tick leads to StartPoll, the worker's answer comes back through PollResult,
 * and MergeListing compares the names with the mark FLastSeen. FGen ties a poll's answer to the
 * settings it was asked under, so raising it makes answers still under way stale. Move and
 * MoveBack use the same worker and change the lists only after a successful answer. Polls and
 * moves need both a host and a folder name from Setup.
 */
#include "msgwatch.h"

#include "core/clock.h"
#include "core/log.h"
#include "core/netpool.h"
#include "core/texts/delphiformat.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"

namespace {
const QString Unit = QStringLiteral("MsgWatch");
const QString DefOriginal = QStringLiteral("Original");
const QString DefTrash = QStringLiteral("Papierkorb");

// A subfolder name a caller gives must already be a single plain name.
bool SingleName(const QString &Sub) { return !Sub.isEmpty() && MsgSubfolderName(Sub, QString()) == Sub; }
} // namespace

TMsgWatch::TMsgWatch(QObject *Parent) : QObject(Parent) {}

TMsgWatch::~TMsgWatch() { Done(); }

void TMsgWatch::Setup(const QString &Section) {
    FSelected.clear();
    // A poll of the previous settings is given up and its session closed
    // before the next poll opens one with these.
    ++FGen;
    if (FPoller)
        FPoller->Retire(FGen);
    // PollResult drops a stale answer before it clears this flag, so without the reset here no
    // later poll could start.
    FPolling = false;
    FFiles.clear();
    FNewFiles.clear();
    ClearNew();
    FPartialSaid = false;
    FPollTicks = 0;
    FSection = Section;
    auto read = [this, &Section](const char *Key, const QString &Default) {
        return FHost ? FHost->ReadSetting(Section, QLatin1String(Key), Default) : Default;
    };
    FFolder = MsgFolderName(read("Msg-Folder", QString()));
    bool ok = false;
    int interval = read("Msg-Interval", QStringLiteral("5")).trimmed().toInt(&ok);
    // Text that is no whole number, empty text included, falls back to 5.
    if (!ok)
        interval = 5;
    FIntervalTicks = MsgIntervalTicks(interval);
    FDirOriginal = MsgSubfolderName(read("Msg-Dir-Original", DefOriginal), DefOriginal);
    FDirTrash = MsgSubfolderName(read("Msg-Dir-Trash", DefTrash), DefTrash);
    FLastSeen = read("Msg-LastSeen", QString());
    // Without a stored mark the first listing that holds messages only sets the mark; otherwise
    // everything already in the folder would be announced as new.
    FFirstPoll = FLastSeen.isEmpty();
}

// May run twice, since the destructor calls it too: the second time there is no poller left to
// stop. The emptied folder name turns the watcher off until the next Setup.
void TMsgWatch::Done() {
    if (FPoller)
        FPoller->Stop(EndBound(5000));
    FPoller.reset();
    ++FGen;
    FPolling = false;
    FMoves = 0; // their answers went with the worker
    FMoving.clear();
    FFolder.clear();
    FFiles.clear();
    FNewFiles.clear();
    ClearNew();
}

void TMsgWatch::Tick() {
    if (!Enabled())
        return;
    // Five ticks of 100 ms, so the flag flips every half second while the count stands.
    if (FNewCount > 0 && ++FBlinkTicks >= 5) {
        FBlinkTicks = 0;
        FBlink = !FBlink;
    }
    // The counter starts over even when StartPoll refuses. With an interval of 1500 ticks, a timed
    // poll skipped during an upload is tried again 150 seconds later.
    if (++FPollTicks >= FIntervalTicks) {
        FPollTicks = 0;
        StartPoll();
    }
}

bool TMsgWatch::StartPoll() {
    if (FPolling || !Enabled() || !FHost || FHost->SaveBusy())
        return false;
    return PollNow();
}

// Unlike StartPoll this does not ask SaveBusy, so it lists the folder even during an upload. A
// poll already running serves the request through its own Polled signal.
bool TMsgWatch::PollNow() {
    if (!Enabled() || !FHost)
        return false;
    if (FPolling)
        return true;
    FPolling = true;
    Poller().Poll(FGen, FHost->BgSettings(), FFolder);
    return true;
}

void TMsgWatch::PollResult(const TMsgPollResult &R) {
    if (R.Gen != FGen)
        return; // settings changed meanwhile
    FPolling = false;
    if (R.Ok && R.Partial) {
        // A message may stand on a name that could not be read: what could
        // be read is merged (new ones announced) and nothing is reported
        // gone; the presenter hears it once until the folder reads whole.
        WriteLog(false, Unit, QStringLiteral("StartPoll"), QStringLiteral("listing not fully readable"), FFolder);
        MergeListing(R.Files, false);
        if (!FPartialSaid) {
            FPartialSaid = true;
            StatusAdd(Tr(QStringLiteral("Msg-Partial-Msg")), true);
        }
        emit Polled(false);
        return;
    }
    // A failed listing leaves the lists as they were and is logged only when R.Opened is set.
    if (R.Ok) {
        FPartialSaid = false;
        MergeListing(R.Files);
    } else if (R.Opened) {
        WriteLog(true, Unit, QStringLiteral("StartPoll"), QStringLiteral("listing failed"), FFolder);
    }
    emit Polled(R.Ok);
}

void TMsgWatch::MergeListing(const QStringList &Names, bool Whole) {
    if (Whole) {
        FFiles = MessageNames(Names);
    } else {
        for (const QString &n : MessageNames(Names))
            if (!FFiles.contains(n))
                FFiles.append(n);
        SortMessageNames(FFiles);
    }
    if (FFiles.isEmpty())
        return;
    const QString newest = MsgNewest(FFiles);
    if (FFirstPoll) {
        FFirstPoll = false;
        FLastSeen = newest;
        SaveLastSeen();
        return;
    }
    // With the mark at "a2" and the files "a1", "a3" and "a4", the last two are added and the mark
    // moves to "a4". Renamed may already have added a name above the mark, hence the test for
    // duplicates.
    const qsizetype before = FNewFiles.size();
    for (const QString &n : std::as_const(FFiles))
        if (MsgIsNewer(n, FLastSeen) && !FNewFiles.contains(n))
            FNewFiles.append(n);
    // Stopping here keeps a poll that finds nothing new from bringing back a signal that ClearNew
    // has ended.
    if (FNewFiles.size() == before)
        return;
    SortMessageNames(FNewFiles);
    // The greatest name in code-unit order: every message up to it is seen,
    // whatever order the list shows them in.
    if (MsgIsNewer(newest, FLastSeen))
        FLastSeen = newest;
    SaveLastSeen();
    // Counts all of FNewFiles, not just this poll's finds: with two names still in it, one more
    // arrival announces 3.
    FNewCount = int(FNewFiles.size());
    FBlink = true;
    FBlinkTicks = 0;
    StatusNew(TrCount(FNewCount, QStringLiteral("Msg-New-Spk"), {FNewCount}));
}

void TMsgWatch::SaveLastSeen() {
    if (FHost && !FSection.isEmpty())
        FHost->WriteSetting(FSection, QStringLiteral("Msg-LastSeen"), FLastSeen);
}

QString TMsgWatch::PathOf(const QString &Name) const { return MsgJoin(FFolder, Name); }

bool TMsgWatch::FileOf(const QString &ServerPath, QString &Name) const {
    Name.clear();
    if (!Enabled())
        return false;
    const QString prefix = MsgJoin(FFolder, QString());
    if (!ServerPath.startsWith(prefix, Qt::CaseInsensitive))
        return false;
    const QString rest = ServerPath.mid(prefix.size());
    // An empty rest is the folder itself and a further slash means a subfolder. With the prefix
    // "/Msg/", "/msg/a.mp3" gives "a.mp3", while "/Msg/Papierkorb/a.mp3" is refused and Name stays
    // empty.
    if (rest.isEmpty() || rest.contains(QLatin1Char('/')))
        return false;
    Name = rest;
    return true;
}

// FNewFiles is left alone, so IsNew still marks the messages after the signal has ended.
void TMsgWatch::ClearNew() {
    FNewCount = 0;
    FBlink = false;
    FBlinkTicks = 0;
}

// FSelected itself is kept while its name is not listed, so the choice returns if a later listing
// has it again.
QString TMsgWatch::SelectedFile() const { return FFiles.contains(FSelected) ? FSelected : QString(); }

// Made on first use, and anew if needed after Done has dropped it.
TMsgPoller &TMsgWatch::Poller() {
    if (!FPoller)
        FPoller = std::make_unique<TMsgPoller>(this, [this](const TMsgPollResult &R) { PollResult(R); });
    return *FPoller;
}

void TMsgWatch::Move(const QString &FileName, const QString &Sub, TMoveDone Done) {
    const TMsgMoveJob job = MoveJob(FileName, Sub);
    // An empty From is how MoveJob refuses. It also covers a missing host, which is why FHost is
    // used below without a test.
    if (job.From.isEmpty() || MovePending(FileName)) {
        if (Done)
            Done(false, FileName, QString());
        return;
    }
    ++FMoves;
    FMoving << FileName;
    Poller().Move(FGen, FHost->BgSettings(), job, [this, FileName, job, Done](const TMsgMoveResult &R) {
        // The bookkeeping and the lists are settled before Done runs, so Done sees the new state
        // and may at once start another move of the same message.
        --FMoves;
        FMoving.removeOne(FileName);
        if (R.Ok) {
            Forget(FileName);
        } else {
            WriteLog(false, Unit, QStringLiteral("MsgWatchMove"), QStringLiteral("could not move"),
                     job.From + QStringLiteral(" -> ") + MsgJoin(job.ToDir, QString()) + QStringLiteral(" (") + R.Why +
                         QLatin1Char(')'));
        }
        if (Done)
            Done(R.Ok, R.Ok ? R.NewName : FileName, MoveRefusalText(R, FileName));
    });
}

void TMsgWatch::MoveBack(const QString &Name, const QString &NewName, const QString &Sub, TMoveDone Done) {
    const TMsgMoveJob job = MoveBackJob(Name, NewName, Sub);
    if (job.From.isEmpty()) {
        if (Done)
            Done(false, Name, QString());
        return;
    }
    // Only the count goes up: FMoving names messages on their way out of the folder, and this one
    // is coming in.
    ++FMoves;
    Poller().Move(FGen, FHost->BgSettings(), job, [this, Name, NewName, Done](const TMsgMoveResult &R) {
        --FMoves;
        if (R.Ok)
            InsertSorted(NewName);
        else
            WriteLog(false, Unit, QStringLiteral("MsgMoveBack"), QStringLiteral("could not move back"), R.Why);
        if (Done)
            Done(R.Ok, R.Ok ? NewName : Name, MoveRefusalText(R, NewName));
    });
}

TMsgMoveJob TMsgWatch::MoveJob(const QString &FileName, const QString &Sub) const {
    TMsgMoveJob job;
    if (!Enabled() || !FHost || !IsMessageName(FileName) || !SingleName(Sub))
        return job;
    job.From = PathOf(FileName);
    job.ToDir = PathOf(Sub);
    job.Name = FileName;
    job.ClashName = MsgClashName(FileName, Clock().Now());
    job.MakeDir = true;
    return job;
}

TMsgMoveJob TMsgWatch::MoveBackJob(const QString &Name, const QString &NewName, const QString &Sub) const {
    TMsgMoveJob job;
    if (!Enabled() || !FHost || !IsMessageName(Name) || !IsMessageName(NewName) || !SingleName(Sub))
        return job;
    job.From = MsgJoin(PathOf(Sub), Name);
    job.ToDir = FFolder;
    // No clash name is given, unlike in MoveJob: the file comes back under exactly NewName or not
    // at all, so the callback in MoveBack can insert NewName itself.
    job.Name = NewName;
    return job;
}

// Must be paired with EndMoveElsewhere; until then MovePending holds and Move refuses the message.
void TMsgWatch::BeginMoveElsewhere(const QString &FileName) {
    ++FMoves;
    FMoving << FileName;
}

void TMsgWatch::EndMoveElsewhere(const QString &FileName, bool Gone) {
    // Without a matching begin, or after Done has emptied FMoving, nothing happens, so FMoves
    // cannot drop below zero here.
    if (!FMoving.removeOne(FileName))
        return;
    --FMoves;
    if (Gone)
        Forget(FileName);
}

void TMsgWatch::Renamed(const QString &OldName, const QString &NewName) {
    // Must be asked before the removals below, which would lose the answer.
    const bool wasNew = FNewFiles.contains(OldName);
    FFiles.removeAll(OldName);
    FNewFiles.removeAll(OldName);
    InsertSorted(NewName);
    if (wasNew && !FNewFiles.contains(NewName)) {
        FNewFiles.append(NewName);
        SortMessageNames(FNewFiles);
    }
    if (FSelected == OldName)
        FSelected = NewName;
    // The mark only moves forward, so nothing below it is announced again.
    if (FLastSeen == OldName && MsgIsNewer(NewName, OldName)) {
        // Otherwise the next listing could find the renamed message above the mark and announce it
        // as an arrival.
        FLastSeen = NewName;
        SaveLastSeen();
    }
}

// FLastSeen stays even when it names this message, so older ones still in the folder are not
// announced again.
void TMsgWatch::Forget(const QString &Name) {
    FFiles.removeAll(Name);
    FNewFiles.removeAll(Name);
    if (FSelected == Name)
        FSelected.clear();
}

void TMsgWatch::InsertSorted(const QString &Name) {
    // A poll may have listed the file before the move's answer came in.
    if (FFiles.contains(Name))
        return;
    FFiles.append(Name);
    SortMessageNames(FFiles);
}

TMsgWatch &MsgWatch() {
    // Lives for the whole run; Done ends its worker at program end.
    static TMsgWatch *watch = new TMsgWatch();
    return *watch;
}

bool MsgWatchEnabled() { return MsgWatch().Enabled(); }
void MsgWatchTick() { MsgWatch().Tick(); }
int MsgNewCount() { return MsgWatch().NewCount(); }
bool MsgBlink() { return MsgWatch().Blink(); }
void MsgWatchSetup(const QString &Section) { MsgWatch().Setup(Section); }
void MsgWatchDone() { MsgWatch().Done(); }

namespace {
QString Formatted(const QString &Fmt, const QVariantList &Args) {
    const TFormatResult r = DelphiFormat(Fmt, Args);
    // Arguments that do not fit give the raw text, so the presenter still gets a message.
    return r.Ok ? r.Text : Fmt;
}
} // namespace

QString MsgText(const QString &Key, const QString &Fallback, const QVariantList &Args) {
    return HasText(Key) ? TransLang(Key, Args) : Formatted(Fallback, Args);
}

QString MsgTextCount(int N, const QString &Key, const QString &Singular, const QString &Plural,
                     const QVariantList &Args) {
    // N only picks the form, and 0 takes the plural; the number appears in the text only if Args
    // holds it.
    const QString key = Key + (N == 1 ? QStringLiteral("-1") : QStringLiteral("-2"));
    return HasText(key) ? TransLang(key, Args) : Formatted(N == 1 ? Singular : Plural, Args);
}
