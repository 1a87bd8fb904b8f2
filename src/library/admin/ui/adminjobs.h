#pragma once
// The bodies of the admin tools, as they run on their own thread: each
// opens its own database connection (and file-server session), works, asks
// through the main thread, and ends with its closing text.

#include "adminrun.h"
#include "admintools.h"

struct TTagFillParams {
    TTagFillMode Mode = tfmComplete;
    QString LocalPrefix; // ends in "/"
    TAdminDbParams Db;
};
TAdminEnd RunTagFill(TAdminWorker &W, const TTagFillParams &P);

struct TOrphanParams {
    TAdminDbParams Db;
    TFileServerSettings Fs; // with the profile's roots
    QString Profile;        // for the report
    QString ReportFolder;   // "Backups"
    QString LimitDir;       // review: the server folder ("" for all)
    TOrphanPurpose Purpose = opCleanUp;
};
TAdminEnd RunMarkOrphans(TAdminWorker &W, const TOrphanParams &P);
TAdminEnd RunReviewOrphans(TAdminWorker &W, const TOrphanParams &P);
