#include "admintools.h"

#include "adminjobs.h"
#include "core/db/dbconnection.h"
#include "core/dialogs.h"
#include "core/kvxshared.h"
#include "core/endjobs.h"
#include "core/netpool.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "library/libraryservices.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <functional>

namespace {
// The check of the database before a tool starts, while it runs (main
// thread only): Escape or the end drops it, and its answer is then ignored.
struct TDbCheck {
    bool Dropped = false;
};
std::shared_ptr<TDbCheck> gCheck;
// When Escape stopped the running tool (invalid: it was not stopped).
QElapsedTimer gStoppedAt;

// The longest a stopped tool still runs: the statement in hand waits out the
// read time-out, then the tool ends and its last words are heard.
int StopBoundS() { return DBReadTimeoutS() + 3; }

bool Refused() {
    if (!AdminRunning)
        return false;
    if (gStoppedAt.isValid())
        StatusNew(TransLang(QStringLiteral("Adm-Already-Stop"),
                            {qMax(1, StopBoundS() - int(gStoppedAt.elapsed() / 1000))}));
    else
        StatusNew(Tr(QStringLiteral("Adm-Already-Run")));
    return true;
}

// Why the tool cannot reach the database: no server set, no answer from it,
// or no connection.
void RefuseDb(const TAdminDbParams &Db, bool NoAnswer = false) {
    StatusNew(NoAnswer ? TransLang(QStringLiteral("Adm-DB-NoAnswer-Msg"), {Db.Server}) : SqlConnErrText(Db.Server));
}

void DropCheck() {
    if (!gCheck)
        return;
    gCheck->Dropped = true;
    gCheck.reset();
    AdminRunning = false;
    AdminContinue = false;
}

// The main connection is what the tools copy; without a server there is
// nothing to connect to. A main connection that is merely closed is tried
// again on a worker (the window never waits for the server): Go runs on the
// main thread once it answers, and the tool is refused only when it does
// not; nothing runs when the host has gone meanwhile (the window closed).
// The check counts as the tool's run: said at once, refused to another
// tool, given up by Escape.
void DbUsable(const TAdminProfile &P, IAdminHost &Host, std::function<void(IAdminHost &)> Go) {
    if (P.Db.Server.trimmed().isEmpty()) {
        RefuseDb(P.Db);
        return;
    }
    if (P.Db.Open) {
        Go(Host);
        return;
    }
    const TAdminDbParams db = P.Db;
    IAdminHost *host = &Host;
    std::weak_ptr<const int> alive = Host.Alive();
    auto check = std::make_shared<TDbCheck>();
    gCheck = check;
    gStoppedAt.invalidate();
    AdminRunning = true;
    AdminContinue = true;
    StatusNew(TransLang(QStringLiteral("Adm-DB-Wait-Msg"), {db.Server}));
    TEndJobs::StartShort([db, host, alive, check, Go = std::move(Go)] {
        bool ok = false, noAnswer = false;
        {
            TDBConnection c;
            ok = DBConnect(c, db.Server, db.Port, db.Database, db.User, db.Password);
            noAnswer = !ok && DBNoAnswer(c.LastError());
        }
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [ok, noAnswer, db, host, alive, check, Go] {
                    if (check->Dropped)
                        return;
                    DropCheck();
                    if (alive.expired())
                        return;
                    if (ok)
                        Go(*host);
                    else
                        RefuseDb(db, noAnswer);
                },
                Qt::QueuedConnection);
    });
}

void FillTagsAsk(TTagFillMode Mode, const TAdminProfile &Profile, IAdminHost &Host);

void Begin(IAdminHost &Host, const QString &StartText) {
    gStoppedAt.invalidate();
    AdminRunning = true;
    AdminContinue = true;
    Host.AdminProgressMarquee();
    StatusNew(StartText);
}

// The common prelude of the orphan tools (the database is usable).
bool PrepareOrphanRun(const QString &StartKey, const TAdminProfile &Profile, IAdminHost &Host, TOrphanParams &Out) {
    // The database check may have let other work through meanwhile.
    if (Refused())
        return false;
    if (Host.BgSettings().Mode == fmSFTP)
        Host.FTPDoConnect();
    TFileServerSettings s = Host.BgSettings();
    TRootMaps roots;
    for (const TRootMap &r : s.Roots)
        if (!r.FtpRoot.isEmpty())
            roots << r;
    if (roots.isEmpty()) {
        StatusNew(Tr(QStringLiteral("Adm-Orph-NoRoot")));
        return false;
    }
    s.Roots = roots;
    Out.Db = Profile.Db;
    Out.Fs = s;
    Out.Profile = Profile.Name;
    Out.ReportFolder = BackupDir();
    Begin(Host, Tr(StartKey));
    return true;
}
} // namespace

TAdminDbParams AdminDbParamsOf(const TDBSettings &Settings, bool Open) {
    TAdminDbParams p;
    p.Server = Settings.Params.value(QStringLiteral("Server"));
    p.Port = Settings.Params.value(QStringLiteral("Port"));
    p.Database = Settings.Params.value(QStringLiteral("Database"));
    p.User = Settings.Params.value(QStringLiteral("User_Name"));
    p.Password = Settings.Params.value(QStringLiteral("Password"));
    p.Open = Open;
    return p;
}

void FillTagsFromLocalFiles(TTagFillMode Mode, const TAdminProfile &Profile, IAdminHost &Host) {
    if (Refused())
        return;
    DbUsable(Profile, Host, [Mode, Profile](IAdminHost &H) { FillTagsAsk(Mode, Profile, H); });
}

namespace {
void FillTagsAsk(TTagFillMode Mode, const TAdminProfile &Profile, IAdminHost &Host) {
    if (Refused())
        return;
    const QString proposal = TagFillProposal(Profile.LocalPath);
    StatusNew(proposal.isEmpty() ? Tr(QStringLiteral("Adm-Path-Inp-New-Msg"))
                                 : TransLang(QStringLiteral("Adm-Path-Inp-Msg"), {proposal}));
    QString answer = proposal;
    if (!Dialogs().InputQuery(Tr(QStringLiteral("Adm-Path-Inp-Tit")), Tr(QStringLiteral("Adm-Path-Inp")), answer)) {
        StatusNew(Tr(QStringLiteral("Adm-Abort")));
        return;
    }
    // The question was modal, but a tool may have been started around it.
    if (Refused())
        return;
    const QString prefix = TagFillPrefix(answer);
    if (prefix.isEmpty()) {
        StatusNew(Tr(QStringLiteral("Adm-Path-Empty-Msg")));
        return;
    }
    if (!prefix.startsWith(QLatin1Char('/')) || !QFileInfo(prefix).isDir()) {
        StatusNew(TransLang(QStringLiteral("Adm-Path-Missing-Msg"), {answer.trimmed()}));
        return;
    }
    Host.StoreAdminLocalPath(prefix);
    TTagFillParams p;
    p.Mode = Mode;
    p.LocalPrefix = prefix;
    p.Db = Profile.Db;
    Begin(Host, Tr(QStringLiteral("Adm-Scan-Beg")));
    AdminRunStart(Host, [p](TAdminWorker &W) { return RunTagFill(W, p); });
}
} // namespace

void MarkOrphanedTracks(const TAdminProfile &Profile, IAdminHost &Host) {
    if (Refused())
        return;
    DbUsable(Profile, Host, [Profile](IAdminHost &H) {
        TOrphanParams p;
        if (!PrepareOrphanRun(QStringLiteral("Adm-Orph-Scan-Beg"), Profile, H, p))
            return;
        AdminRunStart(H, [p](TAdminWorker &W) { return RunMarkOrphans(W, p); });
    });
}

void ReviewOrphanedTracks(const QString &ALimitDirFTP, TOrphanPurpose APurpose, const TAdminProfile &Profile,
                          IAdminHost &Host) {
    if (Refused())
        return;
    DbUsable(Profile, Host, [ALimitDirFTP, APurpose, Profile](IAdminHost &H) {
        TOrphanParams p;
        if (!PrepareOrphanRun(QStringLiteral("Adm-Orph-Rev-Beg"), Profile, H, p))
            return;
        p.LimitDir = ALimitDirFTP;
        p.Purpose = APurpose;
        AdminRunStart(H, [p](TAdminWorker &W) { return RunReviewOrphans(W, p); });
    });
}

void RestoreOrphanedTracks(std::function<QString()> PickDir, const TAdminProfile &Profile, IAdminHost &Host) {
    if (Refused())
        return;
    DbUsable(Profile, Host, [PickDir = std::move(PickDir), Profile](IAdminHost &H) {
        const QString dir = PickDir ? PickDir() : QString();
        if (!dir.isEmpty())
            ReviewOrphanedTracks(dir, opRestore, Profile, H);
    });
}

void AdminEscape() {
    if (!AdminRunning)
        return;
    if (gCheck) {
        // Nothing started yet: given up now, its answer ignored.
        DropCheck();
        StatusAdd(Tr(QStringLiteral("Adm-Abort")), true);
        return;
    }
    if (AdminRunExists() && !AdminRunThreadActive()) {
        // The pause after a tool's last words: nothing runs any more.
        AdminRunStop();
        return;
    }
    // The tool sees the stop only at its next check, which a silent
    // database may hold back: the key is answered now, with its bound.
    if (AdminContinue.exchange(false)) {
        gStoppedAt.start();
        StatusAdd(TransLang(QStringLiteral("Adm-Stop-Msg"), {StopBoundS()}), true);
    }
}

void AdminStop() {
    DropCheck();
    AdminRunStop();
}

bool AdminWorkerActive() { return AdminRunThreadActive(); }
