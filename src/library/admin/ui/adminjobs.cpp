/*
 * Runs the tag filling and the two orphan tools from start to end on a worker, each with a
 * database connection of its own. Window updates and questions go through the worker (Post, Ask,
 * Review), and the text of the returned TAdminEnd tells how the run ended. The tag run scans
 * first, asks once and then writes. Both orphan runs start with the same search and server check,
 * after which one writes a report and marks the missing tracks, while the other hands the entries
 * to the review window and carries out its writes. A stop is tested between the steps, because
 * several of them return normally with partial results when stopped.
 */
#include "adminjobs.h"

#include "library/admin/admintx.h"
#include "core/clock.h"
#include "core/db/dbconnection.h"
#include "core/dialogs.h"
#include "core/log.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "files/bgsession.h"
#include "library/admin/orphans.h"
#include "library/admin/tagfill.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

namespace {
const QString Unit = QStringLiteral("AdminTools");

bool Connect(TDBConnection &Db, const TAdminDbParams &P) {
    return DBConnect(Db, P.Server, P.Port, P.Database, P.User, P.Password);
}

QString ConnError(const TAdminDbParams &P) { return SqlConnErrText(P.Server); }

// The background session closes with the run, whichever way it ends.
struct TBgGuard {
    TBgSession S;
    // FindOrphans closes the session early when it succeeds and may also leave before opening it,
    // so BgClose must accept a session that is already closed or was not opened.
    ~TBgGuard() { BgClose(S); }
};

// The old value is logged as empty because only columns that were empty in the scan get a new one.
// Column and value are put in by one arg call, so a "%3" inside a title stays as it is.
void LogValue(const QString &Routine, qint32 Id, const char *Column, const QString &Value) {
    if (!Value.isEmpty())
        WriteLog(true, Unit, Routine,
                 QStringLiteral("track_id=%1 %2: ''\u2192'%3'").arg(Id).arg(QLatin1String(Column), Value));
}

// Progress of a check: the range first, then positions.
std::function<void(int, int)> CheckProgress(TAdminWorker &W) {
    // The first call with Done = 0 sets the range, later ones the position, and a position beyond
    // the range is dropped. The posted call carries its numbers by value, while W is held by
    // reference and must outlive the returned function.
    return [&W](int Done, int Total) {
        W.Post([Done, Total](IAdminHost &H) {
            if (Done == 0)
                H.AdminProgressRange(Total);
            else if (Done <= Total)
                H.AdminProgressPosition(Done);
        });
    };
}

// What both orphan tools do first: their own connection and session, the
// candidates (valid = Valid), the check of their folders on the server. False
// with End set when the run ends there.
bool FindOrphans(TAdminWorker &W, const TOrphanParams &P, int Valid, TDBConnection &Db, TBgGuard &Bg,
                 TOrphanEntries &Entries, int &Outside, TOrphanCheck &Check, const QString &Routine,
                 const QString &Nothing, TAdminEnd &End) {
    // Sets End and returns false, so every early exit below is a single return statement.
    const auto stop = [&End](const QString &Text) {
        End = TAdminEnd{Text};
        return false;
    };
    if (!Connect(Db, P.Db))
        return stop(ConnError(P.Db));
    // A server that stalls is given up once the run is stopped (Esc) or over.
    TFileServerSettings fs = P.Fs;
    fs.Cancelled = [W] { return !W.Continue(); };
    // Opening also fails when the stop cancels it, so Continue decides between the connection
    // error and the plain abort text.
    if (!BgOpen(Bg.S, fs))
        return stop(Tr(W.Continue() ? QStringLiteral("Adm-Orph-Conn-Err") : QStringLiteral("Adm-Abort")));
    const auto cont = [&W] { return W.Continue(); };
    QStringList dirs;
    // The folder limit applies only to the review (Valid = 0); the marking run covers all tracks,
    // whatever LimitDir holds.
    if (!LoadCandidates(Db, P.Fs.Roots, Valid, Valid == 0 ? P.LimitDir : QString(), Entries, dirs, Outside, cont))
        return stop(Tr(QStringLiteral("Adm-Orph-Conn-Err")));
    // LoadCandidates returns true when it was stopped between rows. Without this test a partial
    // list would be taken for the whole one.
    if (!W.Continue())
        return stop(Tr(QStringLiteral("Adm-Abort")));
    // Only the review ends here, as it would have nothing to show. The marking run goes on without
    // entries and still writes its report.
    if (Valid == 0 && Entries.isEmpty())
        return stop(Tr(QStringLiteral("Adm-Orph-Rev-Empty")));
    if (!CheckEntriesOnServer(Bg.S, P.Fs.Roots, Entries, dirs, Check, cont, CheckProgress(W))) {
        // The stop is tested before the break, since a listing cut off by the user would otherwise
        // be reported as a lost connection.
        if (!W.Continue())
            return stop(Tr(QStringLiteral("Adm-Abort"))); // a listing broken off by the stop
        // A set BreakDir means the check broke off at a folder; an empty one means that a root
        // could not be listed, so no folder was checked.
        if (!Check.BreakDir.isEmpty()) {
            WriteLog(false, Unit, Routine, QStringLiteral("Connection lost during the run - ") + Nothing,
                     QStringLiteral("Directory: ") + Check.BreakDir + QStringLiteral(" | Root: ") + Check.BreakRoot);
            return stop(Tr(QStringLiteral("Adm-Orph-Break-Err")));
        }
        WriteLog(false, Unit, Routine, QStringLiteral("Root path unreachable - run not started"), Check.BreakRoot);
        return stop(TransLang(QStringLiteral("Adm-Orph-Root-Err"), {Check.BreakRoot}));
    }
    // The check also returns true when stopped between folders. Going on would treat entries that
    // were not looked at as if they had been checked.
    if (!W.Continue())
        return stop(Tr(QStringLiteral("Adm-Abort")));
    if (!Check.UnreadDirs.isEmpty()) {
        const QString text = TransLang(QStringLiteral("Adm-Orph-Unread-Msg"),
                                       {int(Check.UnreadDirs.size()), Check.UnreadDirs.join(QStringLiteral(", "))});
        W.Post([text](IAdminHost &) { StatusAdd(text, true); });
    }
    // What follows may take long (a question, the review window): the
    // server is not kept waiting meanwhile.
    BgClose(Bg.S);
    return true;
}
} // namespace

TAdminEnd RunTagFill(TAdminWorker &W, const TTagFillParams &P) {
    const QString routine = QStringLiteral("FillTagsFromLocalFiles");
    TDBConnection db;
    if (!Connect(db, P.Db))
        return {ConnError(P.Db), false};

    int total = 0;
    {
        // The count serves only the progress display. If it fails, total stays 0, the failure is
        // logged and the scan runs without progress. The block ends this query before the scan
        // starts its own on the same connection.
        QSqlQuery q;
        QString error;
        if (DBExec(db, TagFillCountStatement(P.Mode), q, &error) && q.next())
            total = q.value(0).toInt();
        else
            WriteLog(false, Unit, routine, error.isEmpty() ? q.lastError().text() : error,
                     QStringLiteral("COUNT query failed"));
    }
    if (total > 0)
        W.Post([total](IAdminHost &H) { H.AdminProgressRange(total); });
    // Keeps the number of posted positions near 100: 5000 rows give a step of 50 and thus 100
    // posts. Up to 100 rows, and with a total of 0, the step is 1, so the modulo below cannot
    // divide by zero.
    const int step = total <= 100 ? 1 : total / 100;

    TTagFillEntries entries;
    entries.reserve(total);
    int scanned = 0, notFound = 0;
    const TSQLText scan = TagFillScanStatement(P.Mode);
    {
        QSqlQuery q;
        QString error;
        if (!DBExec(db, scan, q, &error)) {
            WriteLog(false, Unit, routine, error, QStringLiteral("SQL: ") + SQLRender(scan));
        } else {
            QStringList current;
            // Continue comes first, so that after a stop no further row is fetched or file read.
            while (W.Continue() && q.next()) {
                TTagFillEntry e;
                e.TrackId = q.value(0).toInt();
                const QString fn = q.value(1).toString();
                current.clear();
                // Columns 2 to 6 of the scan, in the order TagFillFromFile expects. A NULL turns
                // into an empty text and so counts as a column to fill.
                for (int c = 2; c < 7; ++c)
                    current << q.value(c).toString();
                switch (TagFillFromFile(MapToLocalPath(fn, P.LocalPrefix), current, e)) {
                case TTagFillRead::NotFound: ++notFound; break;
                case TTagFillRead::Entry: entries.append(e); break;
                case TTagFillRead::Nothing: break;
                }
                if (scanned % 10 == 0)
                    QThread::yieldCurrentThread();
                ++scanned;
                // Rows may have been added since the count, so positions beyond the range are not
                // posted.
                if (total > 0 && scanned % step == 0 && scanned <= total)
                    W.Post([scanned](IAdminHost &H) { H.AdminProgressPosition(scanned); });
            }
            // next() returns false at the end and on an error alike; only lastError tells them
            // apart. After an error the entries collected so far are kept and still offered for
            // writing.
            if (q.lastError().isValid())
                WriteLog(false, Unit, routine, q.lastError().text(), QStringLiteral("SQL: ") + SQLRender(scan));
        }
    }
    if (total > 0)
        W.Post([total](IAdminHost &H) { H.AdminProgressPosition(total); });
    // A stop during the scan drops the collected entries before anything is asked or written.
    if (!W.Continue())
        return {Tr(QStringLiteral("Adm-Abort"))};
    const int n = int(entries.size());
    if (n == 0)
        return {Tr(QStringLiteral("Adm-No-Hits"))};
    // Up to this answer the run has only read; everything that changes the tag table comes after
    // it.
    const bool yes = W.Ask([n] {
        StatusNew(TransLang(QStringLiteral("Adm-Scan-End"), {n}));
        return Dialogs().MessageDlg(Tr(QStringLiteral("Adm-Scan-Conf-Tit")),
                                    TransLang(QStringLiteral("Adm-Scan-Conf-Msg"), {n}), mtConfirmation, mbYes | mbNo,
                                    mbYes) == mrYes;
    });
    if (!yes)
        return {Tr(QStringLiteral("Adm-Abort"))};

    W.Post([n](IAdminHost &H) {
        StatusNew(TransLang(QStringLiteral("Adm-Write-Beg"), {n}));
        H.AdminProgressRange(n);
    });
    // inTx counts the rows of written that still depend on the commit, so they can be moved to
    // errors if the transaction is lost.
    int written = 0, errors = 0, inTx = 0;
    // More than 100 entries ask for a transaction; with 100 or fewer each update stands on its
    // own.
    TAdminTx tx(db, Unit, routine, n > 100);
    // At least 1, since n / 100 is 0 for fewer than 100 entries and the modulo below would divide
    // by zero.
    const int wstep = qMax(1, n / 100);
    QSqlQuery q;
    for (int i = 0; i < n; ++i) {
        // A stop only leaves the loop. The commit below still runs, so the rows written before the
        // stop are kept.
        if (!W.Continue()) {
            WriteLog(true, Unit, routine, QStringLiteral("Aborted after %1 entries").arg(written));
            break;
        }
        const TTagFillEntry &e = entries[i];
        // Logged before the update runs, so the log shows what was to be written; a failed or
        // skipped update gets a line of its own afterwards.
        LogValue(routine, e.TrackId, "title", e.NewTitle);
        LogValue(routine, e.TrackId, "artist", e.NewArtist);
        LogValue(routine, e.TrackId, "album", e.NewAlbum);
        LogValue(routine, e.TrackId, "genre", e.NewGenre);
        LogValue(routine, e.TrackId, "year", e.NewYear);
        // The stamp is taken anew for each row, so it gives the time of that update and not the
        // start of the run.
        const TSQLText sql = TagFillUpdateStatement(e, TagFillStamp(Clock().Now()));
        if (!sql.IsEmpty()) {
            QString error;
            bool lost = false;
            if (AdminExec(db, sql, q, error, &lost)) {
                // No affected row means the statement's own condition did not match. This counts
                // neither as written nor as an error and is only logged.
                if (q.numRowsAffected() > 0) {
                    ++written;
                    if (tx.Open())
                        ++inTx;
                } else {
                    WriteLog(true, Unit, routine,
                             QStringLiteral("track_id=%1 filled meanwhile, left alone").arg(e.TrackId));
                }
            } else {
                ++errors;
                WriteLog(false, Unit, routine, error, QStringLiteral("track_id=%1").arg(e.TrackId));
                if (lost && tx.Open()) {
                    // The server undid the transaction: its rows were not written.
                    tx.Lost();
                    WriteLog(false, Unit, routine, QStringLiteral("Rollback after DB error: ") + error);
                    // If update 151 loses the transaction after 150 good ones, errors goes from 1
                    // to 151 and written from 150 to 0. inTx is then cleared, so a later failure
                    // cannot take the same rows off twice.
                    errors += inTx;
                    written -= inTx;
                    inTx = 0;
                }
            }
        }
        if ((i + 1) % wstep == 0)
            W.Post([i](IAdminHost &H) { H.AdminProgressPosition(i + 1); });
    }
    // A failed commit moves the pending rows to errors in the same way. Without a transaction inTx
    // is 0 and the counts stay as they are.
    if (!tx.Commit()) {
        errors += inTx;
        written -= inTx;
    }
    return {TransLang(QStringLiteral("Adm-Write-End"), {written, notFound, errors})};
}

TAdminEnd RunMarkOrphans(TAdminWorker &W, const TOrphanParams &P) {
    const QString routine = QStringLiteral("MarkOrphanedTracks");
    TDBConnection db;
    TBgGuard bg;
    TOrphanEntries entries;
    int outside = 0;
    TOrphanCheck check;
    TAdminEnd end;
    if (!FindOrphans(W, P, 1, db, bg, entries, outside, check, routine, QStringLiteral("nothing written"), end))
        return end;
    QString error;
    // The report is written before the question and also when nothing is missing. A failure is
    // only logged: the run goes on and the question gets an empty file name.
    const QString report = WriteOrphanReport(P.ReportFolder, P.Profile, Clock().Now(), entries, check, outside, error);
    if (report.isEmpty())
        WriteLog(false, Unit, routine, error, P.ReportFolder);
    if (check.Missing == 0)
        return {TransLang(QStringLiteral("Adm-Orph-None"), {check.Checked})};
    // Built here on the worker; the lambda takes a copy and only speaks and shows it. With a
    // warning the default button is No, so a quick Enter does not mark a large share of the
    // tracks.
    const TOrphanQuestion question = OrphanMarkQuestion(check.Missing, check.Checked, report);
    const bool yes = W.Ask([question] {
        StatusNew(question.Spoken);
        return Dialogs().MessageDlg(question.Caption, question.Text, question.Warning ? mtWarning : mtConfirmation,
                                    mbYes | mbNo, question.Warning ? mbNo : mbYes) == mrYes;
    });
    if (!yes)
        return {Tr(QStringLiteral("Adm-Abort"))};
    const int missing = check.Missing;
    W.Post([missing](IAdminHost &H) {
        StatusNew(TrCount(missing, QStringLiteral("Adm-Orph-Write-Beg"), {missing}));
        H.AdminProgressRange(missing);
    });
    // The range was set to the number of missing tracks, so a position above it is not posted.
    const TOrphanMarkResult r = MarkMissing(db, entries, missing, [&W] { return W.Continue(); }, [&W, missing](int Written) {
        if (Written <= missing)
            W.Post([Written](IAdminHost &H) { H.AdminProgressPosition(Written); });
    });
    return {TrCount(r.Written, QStringLiteral("Adm-Orph-End"), {r.Written, outside, r.Errors})};
}

TAdminEnd RunReviewOrphans(TAdminWorker &W, const TOrphanParams &P) {
    const QString routine = QStringLiteral("ReviewOrphanedTracks");
    TDBConnection db;
    TBgGuard bg;
    TOrphanReviewSetup setup;
    int outside = 0;
    TOrphanCheck check;
    TAdminEnd end;
    // Valid = 0 selects the tracks already marked as orphaned. The check fills setup.Entries
    // directly, so the window gets each entry with the result of the server check.
    if (!FindOrphans(W, P, 0, db, bg, setup.Entries, outside, check, routine, QStringLiteral("nothing shown"), end))
        return end;
    setup.Purpose = P.Purpose;
    setup.LimitDir = OrphanLimitDir(P.LimitDir);
    // A failed read does not end the run: the window still opens, and LibKnown tells it that the
    // library tables are unknown.
    setup.LibKnown = ReadLibraryTables(db, setup.LibTables);
    // Drops whatever names a failed read may have left, so the delete question does not show a
    // partial list.
    if (!ReadNonTransactionalTables(db, setup.NoTransTables))
        setup.NoTransTables.clear();
    // A job names its entries by index, so this copy must keep the order of setup.Entries. The
    // writer works from the copy and does not depend on what happens to the setup given to the
    // window.
    const TOrphanEntries entries = setup.Entries;
    const QStringList libs = setup.LibTables;
    // Stays in Review while the window is served. The callback holds references to locals of this
    // method, so it must not be called after Review has returned.
    const int changed = W.Review(setup, [&db, &W, &entries, &libs](const TOrphanWriteJob &Job,
                                                                  const std::function<void(int, int)> &Progress) {
        // Idle while the window was open: the connection may have timed out.
        // No transaction is open between actions, so a reconnect loses nothing.
        DBEnsureConnected(db);
        return OrphanWrite(db, entries, Job, libs, [&W] { return !W.Stopping(); }, Progress);
    });
    // Without a change the end text is empty, so closing the window untouched reports no result.
    if (changed > 0)
        return {TransLang(QStringLiteral("Adm-Orph-Rev-End"), {changed})};
    return {QString()};
}
