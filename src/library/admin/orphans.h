#pragma once
// Orphan search: the tracks of the track database whose file is gone from
// the file server. What runs on the tool's worker (candidates, the check of
// each server folder, the report, the marking, the review's writes) and the
// plain rules under it. Statements are prepared with bound values; the only
// table names that are not the program's own come from information_schema
// and match ^library_[0-9]+$.

#include "core/db/sqltext.h"
#include "core/kvxshared.h"
#include "orphanstate.h"

#include <QDateTime>
#include <QStringList>
#include <functional>

class TDBConnection;
struct TBgSession;

// Server folder and file of a drive path through the roots; false for a
// path under no root or one the server could not be asked about safely
// ("." or ".." segments, control characters).
bool OrphanServerPath(const TRootMaps &Roots, const QString &Fn, QString &Dir, QString &File);
// "/a/b/" -> "/a/b"; "" and "/" stay.
QString OrphanLimitDir(const QString &LimitDir);
// Whether a folder lies inside the limit (the folder itself or below it), any case.
bool OrphanInLimit(const QString &Dir, const QString &Limit);

TSQLText OrphanCandidatesStatement(int Valid);
TSQLText OrphanMarkStatement(const TOrphanEntry &Entry);

// Reads the tracks with valid = Valid (under LimitDir, when given) into
// Entries, their folders into Dirs (sorted, each once: folders whose names
// differ only in case stay apart). Outside entries only without a limit.
// Stops between rows when Continue says so. False when the statement fails.
bool LoadCandidates(TDBConnection &Db, const TRootMaps &Roots, int Valid, const QString &LimitDir,
                    TOrphanEntries &Entries, QStringList &Dirs, int &OutsideCount,
                    const std::function<bool()> &Continue);

struct TOrphanCheck {
    int Checked = 0, Missing = 0;
    QString BreakDir, BreakRoot; // why the check could not finish
    QStringList GoneDirs;        // folders positively gone, in the order found
    QStringList UnreadDirs;      // folders whose listing had lines that could not be read: not checked
};
// Lists every root, then every folder once, and marks the entries whose file
// is not there. A folder whose listing fails counts as gone only when the
// listing of a folder above it succeeds and does not hold it; anything else
// stops the check (False, BreakDir set), since a server that stops answering
// must not make tracks look orphaned; after a listing that lost the
// connection (a time-out, a stop) nothing is listed again. A folder whose
// listing holds lines that could not be read leaves its tracks unchecked
// (UnreadDirs). Progress(D + 1, folder count) about 100
// times. Stops between folders when Continue says so (True then).
bool CheckEntriesOnServer(TBgSession &Bg, const TRootMaps &Roots, TOrphanEntries &Entries, const QStringList &Dirs,
                          TOrphanCheck &Check, const std::function<bool()> &Continue,
                          const std::function<void(int Done, int Total)> &Progress);

// The orphan report.
QString OrphanReportBaseName(const QString &Profile, const QDateTime &Now);
QByteArray OrphanReportBytes(const QString &Profile, const QDateTime &Now, const TOrphanEntries &Entries,
                             const TOrphanCheck &Check, int OutsideCount);
// Writes the report into Folder under a name no earlier report has (two
// reports in one second get "_2", "_3", ...). The full name, or "" (Error set).
QString WriteOrphanReport(const QString &Folder, const QString &Profile, const QDateTime &Now,
                          const TOrphanEntries &Entries, const TOrphanCheck &Check, int OutsideCount,
                          QString &Error);

// The question before the marking: from 20 % missing a warning whose
// default is No.
struct TOrphanQuestion {
    QString Spoken, Text, Caption;
    bool Warning = false; // warning icon, default No
};
int OrphanPercent(int Missing, int Checked);
TOrphanQuestion OrphanMarkQuestion(int Missing, int Checked, const QString &ReportFile);

// Marks the missing entries (valid = 0) on Db; a transaction above 100.
struct TOrphanMarkResult {
    int Written = 0, Errors = 0;
};
TOrphanMarkResult MarkMissing(TDBConnection &Db, const TOrphanEntries &Entries, int MissCount,
                              const std::function<bool()> &Continue,
                              const std::function<void(int Written)> &Progress);

// The library tables of the database (base tables named library_<number>,
// in the server's name order); False when they cannot be read.
bool ReadLibraryTables(TDBConnection &Db, QStringList &Tables);
// Of the track, tag and library tables: those whose storage engine has no
// transactions.
bool ReadNonTransactionalTables(TDBConnection &Db, QStringList &Tables);

constexpr int OrphanBlockSize = 500;
// The review's action on the run's connection, in blocks of 500 ids. A
// delete block runs in one transaction that first locks the block's rows
// and takes only those still marked (valid = 0); a failing block is tried
// again one track at a time. Progress(done, total) after every block but
// the last. Stops between blocks when Continue says so.
TOrphanWriteResult OrphanWrite(TDBConnection &Db, const TOrphanEntries &Entries, const TOrphanWriteJob &Job,
                               const QStringList &LibTables, const std::function<bool()> &Continue,
                               const std::function<void(int Done, int Total)> &Progress);
