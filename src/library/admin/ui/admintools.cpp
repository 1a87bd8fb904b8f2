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
#include <QFileInfo>
#include <functional>

namespace {
bool Refused() {
    if (!AdminRunning)
        return false;
    StatusNew(Tr(QStringLiteral("Adm-Already-Run")));
    return true;
}

void RefuseDb(const TAdminDbParams &Db) { StatusNew(SqlConnErrText(Db.Server)); }

// The main connection is what the tools copy; without a server there is
// nothing to connect to. A main connection that is merely closed is tried
// again on a worker (the window never waits for the server): Go runs on the
// main thread once it answers, and the tool is refused only when it does
// not; nothing runs when the host has gone meanwhile (the window closed).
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
    TEndJobs::StartShort([db, host, alive, Go = std::move(Go)] {
        bool ok = false;
        {
            TDBConnection c;
            ok = DBConnect(c, db.Server, db.Port, db.Database, db.User, db.Password);
        }
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [ok, db, host, alive, Go] {
                    if (alive.expired())
                        return;
                    if (ok)
                        Go(*host);
                    else
                        RefuseDb(db);
                },
                Qt::QueuedConnection);
    });
}

void FillTagsAsk(TTagFillMode Mode, const TAdminProfile &Profile, IAdminHost &Host);

void Begin(IAdminHost &Host, const QString &StartText) {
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
    if (prefix.isEmpty())
        return;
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

void AdminStop() { AdminRunStop(); }

bool AdminWorkerActive() { return AdminRunThreadActive(); }
