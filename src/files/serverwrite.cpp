#include "serverwrite.h"

#include "bgsession.h"
#include "core/dialogs.h"
#include "core/log.h"
#include "core/netpool.h"
#include "core/windowask.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "lefttemps.h"
#include "transferrelay.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QRandomGenerator>
#include <atomic>
#include <memory>

// The one maker of origins: Path's row in its folder's listing, for a fetch
// and for what a write left.
struct TServerOriginListing {
    static TServerOrigin Of(IFileSession &S, const QString &Path);
};

namespace {
const QString Unit = QStringLiteral("FTPFunctions");
const QString Routine = QStringLiteral("ServerWrite");
// The steps that end a write begun (an old file put back) take at most this
// long on a session opened anew, or what the program end's budget leaves.
constexpr int MendMs = 5000;

void SplitPath(const QString &Path, QString &Dir, QString &Name) {
    const int slash = Path.lastIndexOf(QLatin1Char('/'));
    Dir = slash < 0 ? QString() : slash == 0 ? QStringLiteral("/") : Path.left(slash);
    Name = slash < 0 ? Path : Path.mid(slash + 1);
}

// The session that ends what a write began where its own broke or was cut:
// opened anew once, on first need (null when none could be opened).
using TMend = std::function<IFileSession *()>;

// A file of ours goes again (a temporary one, or the old file once the new
// one stands): a session that a broken transfer closed is opened once more
// for it, or one opened anew where S was cut or gave up (no word of the
// server's). One that stays is noted in the log (Note: what it is).
// Whether it went.
bool DropOurs(IFileSession &S, const QString &Path, const TMend &Mend, const QString &Note) {
    if (!S.IsConnected())
        S.Connect();
    if (S.DeleteFile(Path))
        return true;
    QString why = S.LastError();
    if (S.LastFailureDropped() || !S.IsConnected() || S.LastPeerReason().isEmpty())
        if (IFileSession *s = Mend()) {
            if (s->DeleteFile(Path))
                return true;
            why = s->LastError();
        }
    WriteLog(false, Unit, Routine, Note + QStringLiteral(": ") + why, Path);
    return false;
}

// The upload's temporary file goes; one that stays is noted for the next
// connect to its server (Mark).
void DropTemp(IFileSession &S, const QString &Temp, const TMend &Mend, TLeftTemps::TMark &Mark) {
    if (!DropOurs(S, Temp, Mend, QStringLiteral("temporary file left behind")))
        Mark.Left();
}

QString JoinPath(const QString &Dir, const QString &Name) {
    if (Dir.isEmpty())
        return Name;
    return Dir.endsWith(QLatin1Char('/')) ? Dir + Name : Dir + QLatin1Char('/') + Name;
}

// A name beside Name that no one else uses: the upload's bytes or the old
// file while it steps aside.
QString AsideName(const QString &Name, const char *Kind) {
    return Name + QStringLiteral(".kvx-") + QString::number(QRandomGenerator::global()->generate(), 16) +
           QLatin1Char('.') + QLatin1String(Kind);
}

TServerWriteResult Result(TWriteOutcome Outcome, const QString &Error = QString(), const QString &Reason = QString()) {
    TServerWriteResult r;
    r.Outcome = Outcome;
    r.Error = Error;
    r.Reason = Reason;
    return r;
}

QString Trimmed(QString Path) {
    while (Path.size() > 1 && Path.endsWith(QLatin1Char('/')))
        Path.chop(1);
    return Path;
}

// Whether W may replace Entry, the file that has To's name now: the
// presenter's yes for To, or To is the writer's own file as it left it.
// Replaced only with the presenter's yes, or as the writer's own file: the
// same path on the same server (S's place), unchanged since.
bool MayReplace(const IFileSession &S, const TServerWrite &W, const TRemoteEntry &Entry) {
    if (Entry.Type == TEntryType::Folder)
        return false;
    if (W.ConsentCovers(W.To))
        return true;
    return !W.Origin().Path().isEmpty() && Trimmed(W.Origin().Path()) == W.To && W.Origin().Place() == S.Place() &&
           W.Origin().Unchanged(Entry);
}

// Whether the target in State (with its row Entry) stops the write.
bool Blocks(const IFileSession &S, const TServerWrite &W, TExists State, const TRemoteEntry &Entry) {
    return State == TExists::CannotTell || (State == TExists::Present && !MayReplace(S, W, Entry));
}

// The refusal for a name that is taken or cannot be told, from its state.
TServerWriteResult NotFree(TExists State, TEntryType Type, const QString &Why) {
    if (State == TExists::CannotTell)
        return Result(TWriteOutcome::CannotTell, QStringLiteral("cannot tell whether the name is taken: ") + Why);
    TServerWriteResult r = Result(TWriteOutcome::Exists, Type == TEntryType::Folder
                                                             ? QStringLiteral("a folder of that name exists")
                                                             : QStringLiteral("a file of that name exists"));
    r.Folder = Type == TEntryType::Folder;
    return r;
}

// A replace broken off between its renames: S broke, or the program's end
// cut it, once the old file was to step aside as Old. On a session opened
// anew the write ends as the server holds it now. The new file stands when
// its rename was done after all (only its answer was lost): the old one
// goes. Else the old one comes back under its name where it stepped aside
// (the step's answer may have been the one lost).
TServerWriteResult EndAside(const QString &From, const QString &Old, const QString &To, const TServerWriteResult &Failed,
                            const TMend &Mend) {
    IFileSession *s = Mend();
    if (!s) {
        WriteLog(false, Unit, Routine, QStringLiteral("old file could not be put back: no session"),
                 Old + QStringLiteral(" -> ") + To);
        return Failed;
    }
    QString dir, name, fromDir, fromName, oldDir, oldName;
    SplitPath(To, dir, name);
    SplitPath(From, fromDir, fromName);
    SplitPath(Old, oldDir, oldName);
    const TExists to = ServerNameState(*s, dir, name);
    const TExists from = ServerNameState(*s, fromDir, fromName);
    const TExists old = ServerNameState(*s, oldDir, oldName);
    if (to == TExists::Present && from == TExists::Absent) {
        if (old != TExists::Absent && !s->DeleteFile(Old))
            WriteLog(false, Unit, Routine, QStringLiteral("old file left beside the new one: ") + s->LastError(), Old);
        TServerWriteResult r = Result(TWriteOutcome::Done);
        r.Written = TServerOriginListing::Of(*s, To);
        return r;
    }
    if (to == TExists::Present && old == TExists::Absent)
        return Failed; // the old file never stepped aside
    if (to != TExists::Absent || old != TExists::Present || !s->Rename(Old, To))
        WriteLog(false, Unit, Routine, QStringLiteral("old file could not be put back: ") + s->LastError(),
                 Old + QStringLiteral(" -> ") + To);
    return Failed;
}

// Puts the file From (on the server, in To's folder or elsewhere) under the
// name To. Replacing: a direct rename over the file first (most FTP servers
// do that in one step); where the server refuses, the old file steps aside
// until the new one stands, and comes back when it cannot (on a session
// opened anew where S broke or was cut meanwhile).
TServerWriteResult Place(IFileSession &S, const QString &From, const QString &To, bool Replacing,
                         const TMend &Mend) {
    if (S.Rename(From, To))
        return Result(TWriteOutcome::Done);
    if (!Replacing)
        return Result(TWriteOutcome::Failed, QStringLiteral("rename failed: ") + S.LastError(), S.LastPeerReason());
    if (!S.IsConnected() || S.LastFailureDropped())
        return Result(TWriteOutcome::Failed, QStringLiteral("rename failed: ") + S.LastError(), S.LastPeerReason());
    QString dir, name;
    SplitPath(To, dir, name);
    const QString old = JoinPath(dir, AsideName(name, "old"));
    if (!S.Rename(To, old)) {
        const TServerWriteResult r = Result(
            TWriteOutcome::Failed, QStringLiteral("old file cannot be set aside: ") + S.LastError(), S.LastPeerReason());
        // Refused in the server's words, all is as it was; broken off or
        // given up (no word), the step may be done.
        if (S.IsConnected() && !S.LastFailureDropped() && !S.LastPeerReason().isEmpty())
            return r;
        return EndAside(From, old, To, r, Mend);
    }
    if (!S.Rename(From, To)) {
        const TServerWriteResult r =
            Result(TWriteOutcome::Failed, QStringLiteral("rename failed: ") + S.LastError(), S.LastPeerReason());
        // The session still answers: the server refused the rename.
        if (S.IsConnected() && !S.LastFailureDropped() && S.Rename(old, To))
            return r;
        return EndAside(From, old, To, r, Mend);
    }
    DropOurs(S, old, Mend, QStringLiteral("old file left beside the new one"));
    return Result(TWriteOutcome::Done);
}

TServerWriteResult Upload(IFileSession &S, const TServerWrite &W, ITransferObserver *Observer, const TMend &Mend) {
    const QFileInfo local(W.From);
    if (!local.isFile())
        return Result(TWriteOutcome::Failed, QStringLiteral("nothing to upload: ") + W.From);
    QString dir, name;
    SplitPath(W.To, dir, name);
    TEntryType type = TEntryType::Other;
    QString why;
    TRemoteEntry entry;
    TExists state = ServerNameState(S, dir, name, QString(), &type, &why, &entry);
    if (Blocks(S, W, state, entry))
        return NotFree(state, type, why);
    const QString temp = JoinPath(dir, AsideName(name, "part"));
    // Marked while it may lie on the server: the program's end notes it
    // when this write cannot finish.
    TLeftTemps::TMark mark(S.ServerId(), temp);
    if (Observer)
        Observer->WorkBegin(TWorkMode::Write, local.size());
    const bool up = S.Upload(W.From, temp, Observer);
    if (Observer)
        Observer->WorkEnd(TWorkMode::Write);
    if (!up) {
        TServerWriteResult r =
            Result(TWriteOutcome::Failed, QStringLiteral("upload failed: ") + S.LastError(), S.LastPeerReason());
        DropTemp(S, temp, Mend, mark);
        return r;
    }
    qint64 size = -1;
    if (!S.FileSize(temp, size) || size != local.size()) {
        const QString e = QStringLiteral("uploaded %1 of %2 bytes").arg(size).arg(local.size());
        DropTemp(S, temp, Mend, mark);
        return Result(TWriteOutcome::Failed, e);
    }
    // Asked again just before: another workstation may have put a file there
    // meanwhile, and many servers' rename replaces it without a word.
    state = ServerNameState(S, dir, name, QString(), &type, &why, &entry);
    if (Blocks(S, W, state, entry)) {
        DropTemp(S, temp, Mend, mark);
        return NotFree(state, type, why);
    }
    TServerWriteResult r = Place(S, temp, W.To, state == TExists::Present, Mend);
    if (!r.Ok())
        DropTemp(S, temp, Mend, mark);
    else if (!r.Written.Known())
        r.Written = TServerOriginListing::Of(S, W.To);
    return r;
}

TServerWriteResult Rename(IFileSession &S, const TServerWrite &W, const TMend &Mend) {
    QString dir, name, fromDir, fromName;
    SplitPath(W.To, dir, name);
    SplitPath(W.From, fromDir, fromName);
    // Only the letter case changes: the file itself is no other file of that name.
    const QString except = fromDir == dir ? fromName : QString();
    TEntryType type = TEntryType::Other;
    QString why;
    TRemoteEntry entry;
    const TExists state = ServerNameState(S, dir, name, except, &type, &why, &entry);
    if (Blocks(S, W, state, entry))
        return NotFree(state, type, why);
    return Place(S, W.From, W.To, state == TExists::Present, Mend);
}

TServerWriteResult MakeDir(IFileSession &S, const TServerWrite &W) {
    QString dir, name;
    SplitPath(W.To, dir, name);
    TEntryType type = TEntryType::Other;
    QString why;
    // A server never makes a folder over an existing name, so a folder whose
    // listing cannot tell is made all the same: the server's refusal says it.
    if (ServerNameState(S, dir, name, QString(), &type, &why) == TExists::Present)
        return NotFree(TExists::Present, type, why);
    if (!S.MakeDir(W.To))
        return Result(TWriteOutcome::Failed, S.LastError(), S.LastPeerReason());
    return Result(TWriteOutcome::Done);
}
} // namespace

QString ServerFileName(const QString &Path) { return Path.mid(Path.lastIndexOf(QLatin1Char('/')) + 1); }

std::optional<TReplaceConsent> TServerWrite::AskReplace(const QString &Question) const {
    return TReplaceConsent::Ask(To, Question);
}

bool TServerOrigin::Unchanged(const TRemoteEntry &Entry) const {
    if (!Known() || Entry.Type == TEntryType::Folder)
        return false;
    bool compared = false;
    if (FSize >= 0 && Entry.Size >= 0) {
        if (FSize != Entry.Size)
            return false;
        compared = true;
    }
    if (FModTimeUtc.isValid() && Entry.ModTimeUtc.isValid()) {
        if (FModTimeUtc != Entry.ModTimeUtc)
            return false;
        compared = true;
    }
    return compared;
}

TServerOrigin TServerOriginListing::Of(IFileSession &S, const QString &Path) {
    TServerOrigin o;
    QString dir, name;
    SplitPath(Trimmed(Path), dir, name);
    TRemoteEntry entry;
    if (name.isEmpty() || ServerNameState(S, dir, name, QString(), nullptr, nullptr, &entry) != TExists::Present ||
        entry.Type == TEntryType::Folder)
        return o;
    o.FPath = Trimmed(Path);
    o.FPlace = S.Place();
    o.FSize = entry.Size;
    o.FModTimeUtc = entry.ModTimeUtc;
    return o;
}

std::optional<TServerOrigin> ServerFetch(IFileSession &S, const QString &Path, const QString &LocalFile) {
    TServerOrigin o = TServerOriginListing::Of(S, Path);
    if (!S.Download(Path, LocalFile, nullptr))
        return std::nullopt;
    return o;
}

struct TServerWrite::TConsentOnce {
    explicit TConsentOnce(TReplaceConsent Y) : Yes(std::move(Y)) {}
    TReplaceConsent Yes;
    std::atomic<bool> Used{false};
};

void TServerWrite::TakeConsent(TReplaceConsent Yes) { FConsent = std::make_shared<TConsentOnce>(std::move(Yes)); }

bool TServerWrite::ConsentCovers(const QString &Path) const {
    return FConsent && !FConsent->Used.load() && FConsent->Yes.Covers(Path);
}

void TServerWrite::ConsentUsed() const {
    if (FConsent)
        FConsent->Used.store(true);
}

TServerWrite TServerWrite::UploadOver(const QString &From, const TServerOrigin &Own) {
    TServerWrite w;
    w.Kind = TWriteKind::Upload;
    w.From = From;
    w.To = Own.Path();
    w.FOrigin = Own;
    return w;
}

TExists ServerNameState(IFileSession &S, const QString &Dir, const QString &Name, const QString &Except,
                        TEntryType *Type, QString *Error, TRemoteEntry *Entry) {
    TRemoteEntries entries;
    // A local folder is named with its "/" (a root row maps "/x/", not "/x").
    const QString dir = S.StateTag() == QLatin1String("L|") && !Dir.endsWith(QLatin1Char('/')) && !Dir.isEmpty()
                            ? Dir + QLatin1Char('/')
                            : Dir;
    if (!S.List(dir, entries)) {
        if (Error)
            *Error = QStringLiteral("folder cannot be listed: ") + S.LastError();
        return TExists::CannotTell;
    }
    for (const TRemoteEntry &e : std::as_const(entries)) {
        if (e.Name == QLatin1String(".") || e.Name == QLatin1String("..") ||
            (!Except.isEmpty() && e.Name == Except))
            continue;
        if (e.Name.compare(Name, Qt::CaseInsensitive) == 0) {
            if (Type)
                *Type = e.Type;
            if (Entry)
                *Entry = e;
            return TExists::Present;
        }
    }
    // A line that could not be read stops only a name it could be.
    const TListingGaps gaps = S.LastListingGaps();
    if (gaps.MayHide(Name)) {
        if (Error)
            *Error = QStringLiteral("%1 names of the listing could not be read").arg(gaps.Count());
        return TExists::CannotTell;
    }
    for (const QString &l : gaps.Unparsed)
        WriteLog(false, Unit, QStringLiteral("ServerNameState"), QStringLiteral("listing line not understood"),
                 Dir + QStringLiteral(": ") + l);
    return TExists::Absent;
}

TServerWriteResult ServerWrite(IFileSession &S, const TServerWrite &Write, ITransferObserver *Observer,
                               const TReopenSession &Reopen) {
    // A folder named with its "/" is the same folder.
    TServerWrite W = Write;
    while (W.To.size() > 1 && W.To.endsWith(QLatin1Char('/')))
        W.To.chop(1);
    std::unique_ptr<IFileSession> fresh;
    IFileSession *again = nullptr;
    bool reopened = false;
    const TMend mend = [&]() -> IFileSession * {
        if (!reopened) {
            reopened = true;
            // Without a way to open one anew, S itself once more: a session
            // the server dropped comes back; one the end cut does not.
            if (Reopen) {
                fresh = Reopen();
            } else {
                S.Disconnect();
                if (S.Connect())
                    again = &S;
            }
        }
        return fresh ? fresh.get() : again;
    };
    TServerWriteResult r;
    if (ServerFileName(W.To).isEmpty())
        r = Result(TWriteOutcome::Failed, QStringLiteral("no file name"));
    else if (W.Kind == TWriteKind::Upload)
        r = Upload(S, W, Observer, mend);
    else if (W.Kind == TWriteKind::Rename)
        r = Rename(S, W, mend);
    else
        r = MakeDir(S, W);
    if (fresh)
        fresh->Disconnect();
    // The yes went into this write: done, it is used up.
    if (r.Ok())
        Write.ConsentUsed();
    if (!r.Ok())
        WriteLog(false, Unit, Routine, r.Error,
                 W.From.isEmpty() ? W.To : W.From + QStringLiteral(" -> ") + W.To);
    return r;
}

QString NumberedName(const QString &Name, int N) {
    const int dot = int(Name.lastIndexOf(QLatin1Char('.')));
    return dot <= 0 ? Name + QStringLiteral("-%1").arg(N) : Name.left(dot) + QStringLiteral("-%1").arg(N) + Name.mid(dot);
}

TServerWriteResult ServerWriteNewName(IFileSession &S, const QString &LocalFile, const QString &Dir,
                                      const QString &Name, QString &Final, ITransferObserver *Observer,
                                      const TReopenSession &Reopen) {
    Final = Name;
    TServerWrite w;
    w.Kind = TWriteKind::Upload;
    w.From = LocalFile;
    for (int n = 2;; ++n) {
        w.To = JoinPath(Dir, Final);
        const TServerWriteResult r = ServerWrite(S, w, Observer, Reopen);
        if (r.Outcome != TWriteOutcome::Exists || r.Folder || n > 99)
            return r;
        Final = NumberedName(Name, n);
    }
}

QString ServerWriteRefusalText(const TServerWriteResult &R, const QString &Name) {
    switch (R.Outcome) {
    case TWriteOutcome::Done:
        return QString();
    case TWriteOutcome::Exists:
        return TransLang(R.Folder ? QStringLiteral("FS-Write-Folder-Msg") : QStringLiteral("FS-Write-Exists-Msg"),
                         {Name});
    case TWriteOutcome::CannotTell:
        return TransLang(QStringLiteral("FS-Write-Unknown-Msg"), {Name});
    case TWriteOutcome::Failed:
        break;
    }
    return R.Reason.isEmpty() ? QString() : TransLang(QStringLiteral("FS-Write-Why-Msg"), {R.Reason});
}

QString ServerSilenceOr(const QString &Reason) {
    return Reason.isEmpty() ? Tr(QStringLiteral("FTP-NoAnswer-Msg")) : TransLang(QStringLiteral("FS-Write-Why-Msg"), {Reason});
}

QString ServerWriteFailureText(const TServerWriteResult &R, const QString &Name) {
    if (R.Outcome == TWriteOutcome::Failed)
        return ServerSilenceOr(R.Reason);
    return ServerWriteRefusalText(R, Name);
}

QString ServerReplaceQuestion(const QString &Name) { return TransLang(QStringLiteral("FS-Replace-Qry"), {Name}); }

TReopenSession ReopenUncut(const TFileServerSettings &Settings) {
    return [Settings]() -> std::unique_ptr<IFileSession> {
        // Its own bound, or what the end's budget still leaves.
        const int ms = EndBound(MendMs);
        if (ms <= 0)
            return nullptr;
        const QDeadlineTimer until(ms);
        TFileServerSettings s = Settings;
        s.Cancelled = [until] { return until.hasExpired(); };
        TBgSession bg;
        if (!BgOpenUncut(bg, s) || !bg.Session)
            return nullptr;
        return std::move(bg.Session);
    };
}

TServerWriteResult BgServerWrite(const TFileServerSettings &Settings, const TServerWrite &W,
                                 ITransferObserver *Observer) {
    TBgSession bg;
    if (!BgOpen(bg, Settings) || !bg.Session) {
        TServerWriteResult r;
        r.Error = QStringLiteral("no file-server session");
        WriteLog(false, Unit, Routine, r.Error, W.To);
        return r;
    }
    const TServerWriteResult r = ServerWrite(*bg.Session, W, Observer, ReopenUncut(Settings));
    BgClose(bg);
    return r;
}

namespace {
// What the end says while it waits for W.
TEndJobCaption WriteCaption(const TServerWrite &W) {
    switch (W.Kind) {
    case TWriteKind::Upload:
        return TEndJobCaption(QStringLiteral("FTP-Upl-Close-Wait-Spk"), {ServerFileName(W.To)});
    case TWriteKind::Rename:
        return TEndJobCaption(QStringLiteral("FTP-Ren-Close-Wait-Spk"), {ServerFileName(W.From)});
    case TWriteKind::MakeDir:
        break;
    }
    return TEndJobCaption(QStringLiteral("FTP-Dir-Close-Wait-Spk"), {ServerFileName(W.To)});
}

void RunWrite(const TFileServerSettings &Settings, const TServerWrite &W, TEndJobList &Jobs,
              const TServerWriteDone &Done, const TServerWriteStep &Progress, bool Ask) {
    auto result = std::make_shared<TServerWriteResult>();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    const std::weak_ptr<int> alive = Jobs.Alive();
    TEndJobList *jobs = &Jobs;
    Jobs.Hold(TEndJobs::Start(
        WriteCaption(W),
        {QStringLiteral("server write of ") + W.To,
         [Settings = StoppedBy(Settings, stop), W, alive, Progress, result] {
             std::unique_ptr<TTransferRelay> relay;
             if (Progress && W.Kind == TWriteKind::Upload)
                 relay = std::make_unique<TTransferRelay>(
                     QFileInfo(W.From).size(), [alive, Progress](qint64 Count, qint64 Size, qint64 Ms) {
                         NetOnWindowThread(alive, [=] { Progress(Count, Size, Ms); });
                     });
             *result = BgServerWrite(Settings, W, relay.get());
         },
         [Settings, W, alive, jobs, Done, Progress, Ask, result] {
             const TServerWriteResult r = *result;
             if (r.Outcome == TWriteOutcome::Exists && !r.Folder && !W.HasConsent() && Ask) {
                 std::optional<TReplaceConsent> yes = W.AskReplace(ServerReplaceQuestion(ServerFileName(W.To)));
                 // The question waited for the presenter: the owner may be gone.
                 if (!alive.lock())
                     return;
                 if (yes) {
                     TServerWrite again = W;
                     again.TakeConsent(std::move(*yes));
                     RunWrite(Settings, again, *jobs, Done, Progress, false);
                     return;
                 }
             }
             if (Done)
                 Done(r);
         },
         [stop] { stop->store(true); }}));
}
} // namespace

TFileServerSettings StoppedBy(TFileServerSettings Settings, const std::shared_ptr<std::atomic<bool>> &Stop) {
    Settings.Cancelled = [Stop, Asked = std::move(Settings.Cancelled)] { return Stop->load() || (Asked && Asked()); };
    return Settings;
}

void ServerWriteAsync(const TFileServerSettings &Settings, const TServerWrite &W, TEndJobList &Jobs,
                      TServerWriteDone Done, TServerWriteStep Progress, bool Ask) {
    RunWrite(Settings, W, Jobs, std::move(Done), std::move(Progress), Ask);
}
