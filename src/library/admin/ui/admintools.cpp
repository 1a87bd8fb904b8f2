#include "admintools.h"

#include "adminjobs.h"
#include "core/db/dbconnection.h"
#include "core/dialogs.h"
#include "core/kvxshared.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "library/libraryservices.h"

#include <QFileInfo>

namespace {
bool Refused() {
    if (!AdminRunning)
        return false;
    StatusNew(Tr(QStringLiteral("Adm-Already-Run")));
    return true;
}

// The main connection is what the tools copy; without it there is nothing to
// connect to. Whether the server answers, the tool's own connection tells, on
// its own thread, so the window never waits for it here.
bool DbUsable(const TAdminProfile &P) {
    if (P.Db.Open && !P.Db.Server.trimmed().isEmpty())
        return true;
    StatusNew(SqlConnErrText(P.Db.Server));
    return false;
}

void Begin(IAdminHost &Host, const QString &StartText) {
    AdminRunning = true;
    AdminContinue = true;
    Host.AdminProgressMarquee();
    StatusNew(StartText);
}

// The common prelude of the orphan tools.
bool PrepareOrphanRun(const QString &StartKey, const TAdminProfile &Profile, IAdminHost &Host, TOrphanParams &Out) {
    if (Refused() || !DbUsable(Profile))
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

TAdminDbParams AdminDbParamsOf(const TDBConnection &Connection) {
    TAdminDbParams p;
    p.Server = Connection.Param(QStringLiteral("Server"));
    p.Port = Connection.Param(QStringLiteral("Port"));
    p.Database = Connection.Param(QStringLiteral("Database"));
    p.User = Connection.Param(QStringLiteral("User_Name"));
    p.Password = Connection.Param(QStringLiteral("Password"));
    p.Open = Connection.IsOpen();
    return p;
}

void FillTagsFromLocalFiles(TTagFillMode Mode, const TAdminProfile &Profile, IAdminHost &Host) {
    if (Refused() || !DbUsable(Profile))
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

void MarkOrphanedTracks(const TAdminProfile &Profile, IAdminHost &Host) {
    TOrphanParams p;
    if (!PrepareOrphanRun(QStringLiteral("Adm-Orph-Scan-Beg"), Profile, Host, p))
        return;
    AdminRunStart(Host, [p](TAdminWorker &W) { return RunMarkOrphans(W, p); });
}

void ReviewOrphanedTracks(const QString &ALimitDirFTP, TOrphanPurpose APurpose, const TAdminProfile &Profile,
                          IAdminHost &Host) {
    TOrphanParams p;
    if (!PrepareOrphanRun(QStringLiteral("Adm-Orph-Rev-Beg"), Profile, Host, p))
        return;
    p.LimitDir = ALimitDirFTP;
    p.Purpose = APurpose;
    AdminRunStart(Host, [p](TAdminWorker &W) { return RunReviewOrphans(W, p); });
}

void AdminStop() { AdminRunStop(); }

bool AdminWorkerActive() { return AdminRunThreadActive(); }
