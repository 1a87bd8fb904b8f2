/*
 * Finds tracks whose file is gone from the file server, sets their valid flag from 1 to 0, and
 * deletes such marked tracks or makes them valid again. LoadCandidates turns table rows into
 * entries and a sorted folder list; CheckEntriesOnServer needs both and sets Missing or Unchecked
 * on the entries, which the report and MarkMissing then read. OrphanWrite works in blocks through
 * RunBlock, which looks at the flag again under a lock because the entries may be older than the
 * table. A failed listing counts as a gone folder only with proof; otherwise the check breaks off.
 */
#include "orphans.h"

#include "admintx.h"
#include "core/db/dbconnection.h"
#include "core/log.h"
#include "core/texts/texts.h"
#include "files/bgsession.h"
#include "files/localsession.h"
#include "files/rootmapping.h"
#include "files/pathnames.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

namespace {
const QString Unit = QStringLiteral("AdminTools");
const QString FormUnit = QStringLiteral("OrphanFrm");
const QString FldTrackId = QStringLiteral("track_id");
const QString FldFn = QStringLiteral("fn");
const QString FldValid = QStringLiteral("valid");

// Without a slash lastIndexOf gives -1 and the whole text comes back; "/a/b" gives "b", and a path
// ending in a slash gives an empty name.
QString LastSegment(const QString &Dir) { return Dir.mid(Dir.lastIndexOf(QLatin1Char('/')) + 1); }

QString RootOf(const TRootMaps &Roots, const QString &Dir) {
    const int i = FindRoot(Roots, Dir, rcFtp);
    if (i >= 0)
        return Roots[i].FtpRoot;
    // The folder itself may be a root written with a trailing "/".
    const int j = FindRoot(Roots, Dir + QLatin1Char('/'), rcFtp);
    return j < 0 ? QString() : Roots[j].FtpRoot;
}

// Case is ignored so that a folder spelled in another case counts as present, which keeps
// FolderGone from calling it gone.
bool NameIn(const QStringList &Names, const QString &Name) {
    for (const QString &n : Names)
        if (n.compare(Name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The names of the files in a local folder, straight from the directory: the
// kind comes with each entry (only a link, or a file system that does not
// tell, costs a look at the file itself).
TListing LocalFileNames(const QString &Path, QStringList &Names) {
    Names.clear();
    DIR *d = opendir(QFile::encodeName(Path).constData());
    if (!d)
        return TListing::Failed;
    bool unread = false;
    const int fd = dirfd(d);
    bool ok = true;
    for (;;) {
        // readdir returns null both at the end of the folder and on an error; only errno tells
        // them apart, so it has to be zero before each call.
        errno = 0;
        const dirent *e = readdir(d);
        if (!e) {
            ok = errno == 0;
            break;
        }
        const char *n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        bool file = e->d_type == DT_REG;
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st;
            // Flag 0 follows a link: a link to a regular file counts as a file, while a dangling
            // link fails here and is left out like a folder.
            file = fstatat(fd, n, &st, 0) == 0 && S_ISREG(st.st_mode);
        }
        if (!file)
            continue;
        // A name that is not UTF-8 is no name a track can have: a file the
        // folder may hold under another spelling, so the folder is not read whole.
        QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The conversion to QString is what runs the decoder, so hasError can only be asked after
        // this line. A new decoder for each name keeps one bad name from spoiling the next.
        const QString name = strict(QByteArrayView(n, qstrlen(n)));
        if (strict.hasError())
            unread = true;
        else
            Names << name;
    }
    closedir(d);
    // A read error outranks unreadable names. Names may then hold part of the folder, so callers
    // must not use it after Failed.
    return !ok ? TListing::Failed : unread ? TListing::Partial : TListing::Whole;
}

// The files of a server folder. A local-folder server is read directly
// (after the session's own checks of the path): its listing looks at every
// file's details, one file-system call per track.
TListing ListFileNames(TBgSession &Bg, const QString &Dir, QStringList &Names) {
    if (Bg.Mode == fmLocal) {
        // Any other kind of session, or none, falls through to the general listing below.
        if (auto *local = dynamic_cast<TLocalSession *>(Bg.Session.get())) {
            const QString path = local->ToLocal(Dir.endsWith(QLatin1Char('/')) ? Dir : Dir + QLatin1Char('/'));
            return path.isEmpty() ? TListing::Failed : LocalFileNames(path, Names);
        }
    }
    return BgListWhole(Bg, Dir, &Names, false);
}

// The last listing failed because the connection went (a time-out, a stop):
// listing again would only wait as long once more.
bool SessionDropped(const TBgSession &Bg) { return Bg.Session && Bg.Session->LastFailureDropped(); }

// For a folder that cannot be listed, only Gone lets its tracks count as missing; every doubt has
// to end in Unknown.
enum class TGone { Gone, Unknown };

// A folder whose own listing failed is gone only when a folder above it
// lists fine and holds no entry of its name; a listing that fails for any
// other reason (a dropped connection, a refusal) proves nothing.
TGone FolderGone(TBgSession &Bg, const QString &Root, const QString &Dir) {
    const QString root = CleanServerPath(Root);
    QString child = CleanServerPath(Dir);
    // Climbs until a parent can be listed. With root "/music" and folder "/music/a/b" it looks for
    // "b" in "/music/a"; if that cannot be listed either, it looks for "a" in "/music". The root
    // itself is never called gone, and the test for "/" ends the walk for a folder that is not
    // below the root.
    while (child.compare(root, Qt::CaseInsensitive) != 0 && child != QLatin1String("/")) {
        const QString parent = ServerParent(child);
        const QString name = LastSegment(child);
        QStringList folders, files;
        const TListing f = BgListWhole(Bg, parent, &folders, true);
        const TListing n = f == TListing::Failed ? f : BgListWhole(Bg, parent, &files, false);
        if (f != TListing::Failed && n != TListing::Failed) {
            // A file of that name counts as well: something stands there, so the failed listing
            // has another cause.
            if (NameIn(folders, name) || NameIn(files, name))
                return TGone::Unknown;
            // A line that could not be read may be the folder.
            return f == TListing::Whole && n == TListing::Whole ? TGone::Gone : TGone::Unknown;
        }
        if (SessionDropped(Bg))
            return TGone::Unknown;
        child = parent;
    }
    return TGone::Unknown;
}

// Refuses control characters and the segments "." and "..", while names such as ".a" or "..."
// pass. In "/a/../b" the slash at index 5 closes the segment that began at 3, so len is 2 and the
// path is refused.
bool SafeSegments(const QString &ServerPath) {
    // One pass without splitting: this runs once per track.
    qsizetype start = 0;
    // Runs one step past the end, so the last segment is tested like those closed by a slash.
    for (qsizetype i = 0; i <= ServerPath.size(); ++i) {
        if (i < ServerPath.size() && ServerPath[i] != QLatin1Char('/')) {
            const char16_t u = ServerPath[i].unicode();
            if (u < 32 || u == 127)
                return false;
            continue;
        }
        const qsizetype len = i - start;
        if ((len == 1 || len == 2) && ServerPath[start] == QLatin1Char('.') &&
            (len == 1 || ServerPath[start + 1] == QLatin1Char('.')))
            return false;
        start = i + 1;
    }
    return true;
}

// Spellings that differ only in case sort next to each other, and the exact compare breaks the
// tie. The folders come from an unordered set, so without it their order could change from run to
// run.
bool LessDir(const QString &A, const QString &B) {
    const int c = A.compare(B, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : A < B;
}

// The row locks last until the transaction ends, so a track found marked here cannot be made valid
// by another connection before the block has written.
TSQLText SelectMarked(const QList<qint32> &Ids) {
    return SqlSelect + SQLFieldRef(FldTrackId, TblTracks) + SqlFrom + SQLTable(TblTracks) + SqlWhere +
           SQLFieldRef(FldTrackId, TblTracks) + SqlIn + AdminIdList(Ids) + SqlAnd +
           SQLCondition(FldValid, QStringLiteral("0"), ftString, soEq, TblTracks) + " FOR UPDATE";
}

TSQLText DeleteIn(const QString &Table, const QList<qint32> &Ids) {
    return SqlDeleteFrom + SQLTable(Table) + SqlWhere + SQLFieldRef(FldTrackId, Table) + SqlIn + AdminIdList(Ids);
}

// One block in one transaction: the rows still marked are locked, then
// deleted from every table (or made valid again). Vanished: the entries no
// longer marked when the block ran.
bool RunBlock(TDBConnection &Db, const TOrphanEntries &Entries, const QList<int> &Block, bool Delete,
              const QStringList &LibTables, QList<int> &Vanished) {
    const QString routine = Delete ? QStringLiteral("DeleteBlock") : QStringLiteral("RestoreBlock");
    // Holds positions in Entries, not track ids. It can already be filled when a later statement
    // fails, so callers read it only after a true result.
    Vanished.clear();
    QList<qint32> ids;
    ids.reserve(Block.size());
    for (int e : Block)
        ids << Entries[e].TrackId;
    // Only logs and returns false. Once the transaction has started, errors go through rollback,
    // which ends it before logging.
    auto fail = [&](const QString &Error) {
        WriteLog(false, FormUnit, routine, Error,
                 QString::number(ids.size()) + QStringLiteral(" entries: ") + AdminIdText(ids));
        return false;
    };
    QSqlDatabase db = Db.Database();
    if (!db.transaction())
        return fail(QStringLiteral("StartTransaction failed: ") + db.lastError().text());
    auto rollback = [&](const QString &Error) {
        db.rollback();
        return fail(Error);
    };
    QSqlQuery q;
    QString error;
    if (!AdminExec(Db, SelectMarked(ids), q, error))
        return rollback(error);
    QSet<qint32> marked;
    while (q.next())
        marked.insert(q.value(0).toInt());
    // Releases the result before the same query object runs the writes.
    q.finish();
    QList<qint32> take;
    for (int e : Block) {
        if (marked.contains(Entries[e].TrackId))
            take << Entries[e].TrackId;
        else
            Vanished << e;
    }
    // With nothing left to write the statements are skipped, since an empty IN list would be an
    // error; the commit below still ends the transaction.
    if (!take.isEmpty()) {
        QList<TSQLText> statements;
        if (Delete) {
            for (const QString &t : LibTables)
                statements << DeleteIn(t, take);
            statements << DeleteIn(TblTagInfo, take);
            // The track's own row goes last. Where a table has no transactions, a rollback does
            // not bring back rows already deleted from it, but the marked row is then still there
            // to find the track by.
            statements << DeleteIn(TblTracks, take) + SqlAnd +
                              SQLCondition(FldValid, QStringLiteral("0"), ftString, soEq, TblTracks);
        } else {
            statements << SqlUpdate + SQLTable(TblTracks) + SqlSet + SQLFieldRef(FldValid) + SqlEq +
                              SQLValue(QStringLiteral("1"), ftString) + SqlWhere + SQLFieldRef(FldTrackId, TblTracks) +
                              SqlIn + AdminIdList(take);
        }
        for (const TSQLText &s : statements)
            if (!AdminExec(Db, s, q, error))
                return rollback(error);
    }
    if (!db.commit())
        return rollback(QStringLiteral("Commit failed: ") + db.lastError().text());
    // Logged only after the commit, so the log never names a change that was rolled back.
    for (int e : Block) {
        if (Vanished.contains(e))
            continue;
        const QString id = QString::number(Entries[e].TrackId);
        WriteLog(true, FormUnit, routine,
                 Delete ? QStringLiteral("deleted track_id=") + id : QStringLiteral("track_id=") + id + QStringLiteral(" valid: 0 -> 1"),
                 Entries[e].Fn);
    }
    return true;
}
} // namespace

// Splits the mapped path at its last slash: "/music/a/x.mp3" gives Dir "/music/a" and File
// "x.mp3", and a file directly under the top gives Dir "/". On false both are empty, as for a path
// that maps to no root, ends in a slash or has a refused segment.
bool OrphanServerPath(const TRootMaps &Roots, const QString &Fn, QString &Dir, QString &File) {
    Dir.clear();
    File.clear();
    const QString server = MapPath(Roots, Fn, rcDrive, rcFtp);
    if (server.isEmpty() || !SafeSegments(server))
        return false;
    const int slash = int(server.lastIndexOf(QLatin1Char('/')));
    if (slash < 0 || slash == server.size() - 1)
        return false;
    Dir = slash == 0 ? QStringLiteral("/") : server.left(slash);
    File = server.mid(slash + 1);
    return true;
}

// Brings the limit into the form OrphanServerPath gives folders: "/music/" becomes "/music", while
// "/" and an empty text stay as they are.
QString OrphanLimitDir(const QString &LimitDir) {
    QString d = LimitDir;
    if (!d.isEmpty() && d != QLatin1String("/") && d.endsWith(QLatin1Char('/')))
        d.chop(1);
    return d;
}

// An empty limit lets every folder through. The slash added to the prefix keeps "/music2" out of
// the limit "/music"; the limit "/" already ends in one and is used as it is.
bool OrphanInLimit(const QString &Dir, const QString &Limit) {
    if (Limit.isEmpty())
        return true;
    if (Dir.compare(Limit, Qt::CaseInsensitive) == 0)
        return true;
    const QString prefix = Limit.endsWith(QLatin1Char('/')) ? Limit : Limit + QLatin1Char('/');
    return Dir.startsWith(prefix, Qt::CaseInsensitive);
}

// LoadCandidates reads the columns by position, track_id as 0 and fn as 1, so their order here
// must stay.
TSQLText OrphanCandidatesStatement(int Valid) {
    return SqlSelect + SQLFieldRef(FldTrackId, TblTracks, QString(), sjComma) + SQLFieldRef(FldFn, TblTracks) +
           SqlFrom + SQLTable(TblTracks) + SqlWhere +
           SQLCondition(FldValid, QString::number(Valid), ftString, soEq, TblTracks);
}

// The condition asks for valid 1 and the update writes 0, so a matching row really changes. An
// affected count of 0 therefore means no match, and MarkMissing relies on that.
TSQLText OrphanMarkStatement(const TOrphanEntry &Entry) {
    TSQLText id(SqlPlaceholder);
    id.Values.append(Entry.TrackId);
    // Only the track as the check saw it: still valid and still on the same
    // file (the question may have stood while someone changed it).
    return SqlUpdate + SQLTable(TblTracks) + SqlSet + SQLFieldRef(FldValid) + SqlEq +
           SQLValue(QStringLiteral("0"), ftString) + SqlWhere + SQLFieldRef(FldTrackId, TblTracks) + SqlEq + id +
           SqlAnd + SQLCondition(FldFn, Entry.Fn, ftString, soEq, TblTracks) + SqlAnd +
           SQLCondition(FldValid, QStringLiteral("1"), ftString, soEq, TblTracks);
}

bool LoadCandidates(TDBConnection &Db, const TRootMaps &Roots, int Valid, const QString &LimitDir,
                    TOrphanEntries &Entries, QStringList &Dirs, int &OutsideCount,
                    const std::function<bool()> &Continue) {
    Entries.clear();
    Dirs.clear();
    OutsideCount = 0;
    const QString limit = OrphanLimitDir(LimitDir);
    const TSQLText sql = OrphanCandidatesStatement(Valid);
    QSqlQuery q;
    QString error;
    if (!DBExec(Db, sql, q, &error)) {
        WriteLog(false, Unit, QStringLiteral("LoadCandidates"), error, QStringLiteral("SQL: ") + SQLRender(sql));
        return false;
    }
    // The size is -1 when the driver cannot tell it, so space is reserved only for a positive one.
    if (q.size() > 0)
        Entries.reserve(q.size());
    QSet<QString> dirs;
    QString dir, file;
    while (q.next()) {
        // A stop still ends in true with the entries read so far, so the caller has to find out
        // for itself that the list is cut short.
        if (!Continue())
            break;
        TOrphanEntry e;
        e.TrackId = q.value(0).toInt();
        e.Fn = q.value(1).toString();
        e.DirIdx = -1;
        if (OrphanServerPath(Roots, e.Fn, dir, file)) {
            if (!OrphanInLimit(dir, limit))
                continue;
            e.DirFtp = dir;
            e.FileName = file;
            dirs.insert(dir);
        } else if (!limit.isEmpty()) {
            // A track without a server path cannot be shown to lie in the limit, so it is dropped.
            // Without a limit it is kept with an empty DirFtp and counted as outside.
            continue;
        } else {
            ++OutsideCount;
        }
        Entries.append(e);
    }
    // next() also returns false when fetching fails; without this test a list broken off midway
    // would pass as complete.
    if (q.lastError().isValid()) {
        WriteLog(false, Unit, QStringLiteral("LoadCandidates"), q.lastError().text(),
                 QStringLiteral("SQL: ") + SQLRender(sql));
        return false;
    }
    // The set holds each exact spelling once, so "/A" and "/a" stay two folders and are listed
    // separately.
    Dirs = QStringList(dirs.begin(), dirs.end());
    std::sort(Dirs.begin(), Dirs.end(), LessDir);
    return true;
}

// False means the check broke off: BreakRoot alone is set when a root could not be listed at the
// start, BreakDir as well when a folder failed without proof that it is gone. True also follows a
// stop through Continue, and the folders not reached then carry no flags. Missing and Unchecked
// are only set here, not cleared, so the entries should come fresh from LoadCandidates.
bool CheckEntriesOnServer(TBgSession &Bg, const TRootMaps &Roots, TOrphanEntries &Entries, const QStringList &Dirs,
                          TOrphanCheck &Check, const std::function<bool()> &Continue,
                          const std::function<void(int Done, int Total)> &Progress) {
    Check = TOrphanCheck();
    QStringList names;
    // The roots are tried before any folder is judged, so a storage that is not reachable ends the
    // check before a single track is flagged.
    for (const TRootMap &r : Roots) {
        if (r.FtpRoot.isEmpty())
            continue;
        if (!BgListFiles(Bg, r.FtpRoot, &names)) {
            Check.BreakRoot = r.FtpRoot;
            return false;
        }
    }
    // Entries grouped by folder in one pass, each group in entry order.
    QHash<QString, int> index;
    index.reserve(Dirs.size());
    for (int d = 0; d < Dirs.size(); ++d)
        index.insert(Dirs[d], d);
    // The extra slot lets counts turn into bounds. With 2 tracks in folder 0 and 3 in folder 1 the
    // counts are 0, 2, 3 and the sums 0, 2, 5, so folder 1 owns order[2] to order[4].
    QList<int> start(Dirs.size() + 1, 0);
    for (TOrphanEntry &e : Entries) {
        e.DirIdx = e.DirFtp.isEmpty() ? -1 : index.value(e.DirFtp, -1);
        if (e.DirIdx >= 0)
            ++start[e.DirIdx + 1];
    }
    for (int d = 0; d < Dirs.size(); ++d)
        start[d + 1] += start[d];
    QList<int> order(start.last());
    // The copy moves forward as the groups fill, while start must keep the bounds for the loops
    // below.
    QList<int> fill = start;
    for (int i = 0; i < Entries.size(); ++i)
        if (Entries[i].DirIdx >= 0)
            order[fill[Entries[i].DirIdx]++] = i;

    const int total = int(Dirs.size());
    if (total == 0)
        return true;
    Progress(0, total);
    // Up to 100 folders each one is reported; 250 folders give a step of 2.
    const int step = total <= 100 ? 1 : total / 100;
    QSet<QString> exact, folded;
    for (int d = 0; d < total; ++d) {
        if (!Continue())
            return true;
        const QString &dir = Dirs[d];
        TListing listed = ListFileNames(Bg, dir, names);
        // A connection that went is not asked again: each listing would wait
        // as long as this one did.
        if (listed == TListing::Failed && !SessionDropped(Bg)) {
            // The server is asked for its own spelling of the path, and a second listing is made
            // only when that differs. The entries stay grouped under dir.
            QString resolved;
            if (BgResolvePath(Bg, dir, resolved) && resolved != dir) {
                listed = ListFileNames(Bg, resolved, names);
                if (listed != TListing::Failed)
                    WriteLog(true, Unit, QStringLiteral("CheckEntriesOnServer"),
                             QStringLiteral("Directory spelled differently on the server: ") + dir +
                                 QStringLiteral(" -> ") + resolved);
            }
        }
        if (listed == TListing::Failed) {
            const QString root = RootOf(Roots, dir);
            // The order matters: FolderGone asks the server, so it runs only when a root is known
            // and the connection still stands.
            if (root.isEmpty() || SessionDropped(Bg) || FolderGone(Bg, root, dir) != TGone::Gone) {
                Check.BreakDir = dir;
                Check.BreakRoot = root;
                return false;
            }
            // With no names left, the comparison below flags every track of the gone folder as
            // missing.
            names.clear();
            Check.GoneDirs << dir;
            WriteLog(true, Unit, QStringLiteral("CheckEntriesOnServer"), QStringLiteral("Directory gone: ") + dir);
        } else if (listed == TListing::Partial) {
            // A file may stand on a line that could not be read: the
            // folder's tracks are left as they are, and the folder reported.
            Check.UnreadDirs << dir;
            for (int k = start[d]; k < start[d + 1]; ++k)
                Entries[order[k]].Unchecked = true;
            WriteLog(false, Unit, QStringLiteral("CheckEntriesOnServer"),
                     QStringLiteral("Listing not fully readable, tracks not checked: ") + dir);
            // The continue below passes over the report at the end of the loop, so progress is
            // told here. These tracks enter neither Checked nor Missing.
            if ((d + 1) % step == 0)
                Progress(d + 1, total);
            continue;
        }
        exact.clear();
        folded.clear();
        for (const QString &n : names) {
            exact.insert(n);
            folded.insert(n.toCaseFolded());
        }
        for (int k = start[d]; k < start[d + 1]; ++k) {
            TOrphanEntry &e = Entries[order[k]];
            ++Check.Checked;
            // A name that differs only in case is present: "Song.MP3" in the table matches
            // "song.mp3" on the server. The exact set is asked first, which spares folding the
            // name for most hits.
            if (!exact.contains(e.FileName) && !folded.contains(e.FileName.toCaseFolded())) {
                e.Missing = true;
                ++Check.Missing;
            }
        }
        if ((d + 1) % step == 0)
            Progress(d + 1, total);
    }
    return true;
}

// Every character outside ASCII letters, digits, "-" and "_" becomes "_", so "Radio 1/B" gives
// "Radio_1_B". Two profiles can end up with the same text; WriteOrphanReport then takes another
// number.
QString OrphanReportBaseName(const QString &Profile, const QDateTime &Now) {
    QString p = Profile;
    for (QChar &c : p) {
        const char16_t u = c.unicode();
        const bool ok = u == '-' || u == '_' || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') ||
                        (u >= 'a' && u <= 'z');
        if (!ok)
            c = QLatin1Char('_');
    }
    return QStringLiteral("OrphanReport_") + p + QLatin1Char('_') + Now.toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

QByteArray OrphanReportBytes(const QString &Profile, const QDateTime &Now, const TOrphanEntries &Entries,
                             const TOrphanCheck &Check, int OutsideCount) {
    QStringList lines;
    lines << QStringLiteral("Kalvora - ") + Tr(QStringLiteral("Adm-Orph-Rep-Head"));
    lines << Now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral("   ") + Profile;
    lines << QString();
    lines << TransLang(QStringLiteral("Adm-Orph-Rep-Sum"),
                       {int(Entries.size()), Check.Checked, Check.Missing, OutsideCount});
    lines << QString();
    if (!Check.GoneDirs.isEmpty()) {
        lines << TransLang(QStringLiteral("Adm-Orph-Rep-Gone"), {int(Check.GoneDirs.size())});
        for (const QString &d : Check.GoneDirs)
            lines << QStringLiteral("         GONE     ") + d;
        lines << QString();
    }
    if (!Check.UnreadDirs.isEmpty()) {
        lines << TransLang(QStringLiteral("Adm-Orph-Rep-Unread"), {int(Check.UnreadDirs.size())});
        for (const QString &d : Check.UnreadDirs)
            lines << QStringLiteral("         UNREAD   ") + d;
        lines << QString();
    }
    // The id is padded to 8 places on the right, so 42 is followed by six blanks of padding. Fn is
    // filled in last, so a "%1" inside a file name is not taken for a place to fill.
    for (const TOrphanEntry &e : Entries)
        if (e.Missing)
            lines << QStringLiteral("%1 MISSING  %2").arg(e.TrackId, -8).arg(e.Fn);
    for (const TOrphanEntry &e : Entries)
        if (OrphanOutside(e))
            lines << QStringLiteral("%1 OUTSIDE  %2").arg(e.TrackId, -8).arg(e.Fn);
    // Starts with the UTF-8 byte order mark, and each line, the last included, ends in CR LF.
    QByteArray out("\xEF\xBB\xBF");
    for (const QString &l : lines)
        out += l.toUtf8() + "\r\n";
    return out;
}

QString WriteOrphanReport(const QString &Folder, const QString &Profile, const QDateTime &Now,
                          const TOrphanEntries &Entries, const TOrphanCheck &Check, int OutsideCount,
                          QString &Error) {
    Error.clear();
    if (!QDir().mkpath(Folder)) {
        Error = QStringLiteral("folder cannot be made: ") + Folder;
        return QString();
    }
    const QString base = QDir(Folder).filePath(OrphanReportBaseName(Profile, Now));
    const QByteArray bytes = OrphanReportBytes(Profile, Now, Entries, Check, OutsideCount);
    // A report of the same second is never overwritten: the next free number.
    for (int n = 1; n <= 1000; ++n) {
        const QString name = n == 1 ? base + QStringLiteral(".txt") : base + QStringLiteral("_%1.txt").arg(n);
        QFile f(name);
        // NewOnly makes the test for a taken name and the creation one step. When opening fails,
        // exists() tells a taken name, which moves on to "_2" and so forth, from a real error such
        // as a folder without write access.
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (f.exists())
                continue;
            Error = f.errorString();
            return QString();
        }
        if (f.write(bytes) != bytes.size() || !f.flush()) {
            // The error text is read before close, which resets it. The file is then removed so
            // that no half-written report stays behind.
            Error = f.errorString();
            f.close();
            f.remove();
            return QString();
        }
        f.close();
        return name;
    }
    Error = QStringLiteral("no free report name: ") + base;
    return QString();
}

// Rounds down, so 199 of 1000 gives 19 and stays below the warning at 20 percent. The product is
// taken in 64 bits because 30 million times 100 no longer fits an int; with nothing checked the
// answer is 0.
int OrphanPercent(int Missing, int Checked) { return Checked < 1 ? 0 : int(qint64(Missing) * 100 / Checked); }

TOrphanQuestion OrphanMarkQuestion(int Missing, int Checked, const QString &ReportFile) {
    TOrphanQuestion q;
    const int pct = OrphanPercent(Missing, Checked);
    q.Spoken = TrCount(Missing, QStringLiteral("Adm-Orph-Found"), {Missing, Checked});
    q.Caption = Tr(QStringLiteral("Adm-Orph-Conf-Tit"));
    q.Warning = pct >= 20;
    q.Text = q.Warning ? TransLang(QStringLiteral("Adm-Orph-Many-Msg"), {Missing, Checked, pct, ReportFile})
                       : TrCount(Missing, QStringLiteral("Adm-Orph-Conf-Msg"), {Missing, Checked, ReportFile});
    return q;
}

// Each missing track is updated by a statement of its own, and one failure does not stop the rest.
// Written and Errors are corrected when a transaction is lost or its commit fails; a track that
// changed since the check enters neither.
TOrphanMarkResult MarkMissing(TDBConnection &Db, const TOrphanEntries &Entries, int MissCount,
                              const std::function<bool()> &Continue,
                              const std::function<void(int Written)> &Progress) {
    const QString routine = QStringLiteral("MarkOrphanedTracks");
    TOrphanMarkResult r;
    // With 100 missing tracks or fewer, or when the transaction cannot be started, each update
    // stands on its own.
    TAdminTx tx(Db, Unit, routine, MissCount > 100);
    int inTx = 0; // written inside the open transaction
    // Never below 1, since the step is a divisor: 50 missing tracks would otherwise give 0.
    const int step = qMax(1, MissCount / 100);
    QSqlQuery q;
    for (const TOrphanEntry &e : Entries) {
        if (!Continue()) {
            WriteLog(true, Unit, routine, QStringLiteral("Aborted after %1 entries").arg(r.Written));
            // Leaves only the loop, so the tracks written before the stop are still committed
            // below.
            break;
        }
        if (!e.Missing || OrphanOutside(e))
            continue;
        QString error;
        bool lost = false;
        if (!AdminExec(Db, OrphanMarkStatement(e), q, error, &lost)) {
            ++r.Errors;
            WriteLog(false, Unit, routine, error, QStringLiteral("track_id=%1").arg(e.TrackId));
            if (lost && tx.Open()) {
                // The server undid the whole transaction: what it held counts as failed.
                tx.Lost();
                WriteLog(false, Unit, routine, QStringLiteral("Rollback after DB error: ") + error);
                // With 40 written in the transaction and a deadlock on the next track, Errors
                // grows by 1 and then by 40, and Written falls by 40. The loop goes on without a
                // transaction.
                r.Errors += inTx;
                r.Written -= inTx;
                inTx = 0;
            }
            continue;
        }
        if (q.numRowsAffected() < 1) {
            WriteLog(true, Unit, routine, QStringLiteral("track_id=%1 changed since the check, left alone").arg(e.TrackId),
                     e.Fn);
            continue;
        }
        ++r.Written;
        // Updates made after the transaction was lost stand on their own and must not be
        // subtracted should something fail later.
        if (tx.Open())
            ++inTx;
        WriteLog(true, Unit, routine, QStringLiteral("track_id=%1 valid: 1 -> 0").arg(e.TrackId), e.Fn);
        if (r.Written % step == 0)
            Progress(r.Written);
    }
    if (!tx.Commit()) {
        // Rolled back: nothing of the transaction was written.
        r.Errors += inTx;
        r.Written -= inTx;
    }
    return r;
}

bool ReadLibraryTables(TDBConnection &Db, QStringList &Tables) {
    Tables.clear();
    // DATABASE() keeps to the connection's current database, and BASE TABLE leaves out views,
    // which the delete statements are not meant for.
    const TSQLText sql(QStringLiteral(
        "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND TABLE_TYPE = "
        "'BASE TABLE' AND TABLE_NAME REGEXP '^library_[0-9]+$' ORDER BY TABLE_NAME"));
    QSqlQuery q;
    QString error;
    if (!DBExec(Db, sql, q, &error)) {
        WriteLog(false, FormUnit, QStringLiteral("ReadLibraryTables"), error);
        return false;
    }
    // The server's REGEXP ignores case: the name goes into statements only
    // when it is exactly the playout system's form.
    static const QRegularExpression exact(QStringLiteral("^library_[0-9]+$"));
    while (q.next()) {
        const QString name = q.value(0).toString();
        if (exact.match(name).hasMatch())
            Tables << name;
        else
            WriteLog(false, FormUnit, QStringLiteral("ReadLibraryTables"), QStringLiteral("table name not used"), name);
    }
    WriteLog(true, FormUnit, QStringLiteral("ReadLibraryTables"), QStringLiteral("%1 library tables").arg(Tables.size()),
             Tables.join(QLatin1Char(',')));
    return true;
}

// Names the tables in which RunBlock's rollback would not bring deleted rows back. The left join
// gives null for a table whose engine is not listed, and COALESCE counts that as having no
// transactions.
bool ReadNonTransactionalTables(TDBConnection &Db, QStringList &Tables) {
    Tables.clear();
    const TSQLText sql(QStringLiteral(
        "SELECT t.TABLE_NAME FROM information_schema.TABLES t LEFT JOIN information_schema.ENGINES e "
        "ON e.ENGINE = t.ENGINE WHERE t.TABLE_SCHEMA = DATABASE() AND t.TABLE_TYPE = 'BASE TABLE' AND "
        "(t.TABLE_NAME IN ('tracks2', 'taginfo') OR t.TABLE_NAME REGEXP '^library_[0-9]+$') AND "
        "COALESCE(e.TRANSACTIONS, 'NO') <> 'YES' ORDER BY t.TABLE_NAME"));
    QSqlQuery q;
    QString error;
    if (!DBExec(Db, sql, q, &error)) {
        WriteLog(false, FormUnit, QStringLiteral("ReadLibraryTables"), error, QStringLiteral("storage engines"));
        return false;
    }
    while (q.next())
        Tables << q.value(0).toString();
    return true;
}

TOrphanWriteResult OrphanWrite(TDBConnection &Db, const TOrphanEntries &Entries, const TOrphanWriteJob &Job,
                               const QStringList &LibTables, const std::function<bool()> &Continue,
                               const std::function<void(int Done, int Total)> &Progress) {
    TOrphanWriteResult r;
    const int total = int(Job.Entries.size());
    QList<int> vanished;
    for (int p = 0; p < total; p += OrphanBlockSize) {
        // Asked between blocks only, so a stop never cuts a block in half.
        if (!Continue()) {
            WriteLog(true, FormUnit, QStringLiteral("RunAction"), QStringLiteral("Stopped after %1 entries").arg(r.Done));
            break;
        }
        const QList<int> block = Job.Entries.mid(p, OrphanBlockSize);
        // Reads vanished as the latest RunBlock left it, so it has to be called straight after a
        // success. A block of 10 with 2 vanished adds 10 to Handled, 8 to Done and 2 to Vanished.
        auto took = [&](const QList<int> &B) {
            r.Handled += B;
            r.Done += int(B.size() - vanished.size());
            r.Vanished += int(vanished.size());
        };
        if (RunBlock(Db, Entries, block, Job.Delete, LibTables, vanished)) {
            took(block);
        } else {
            // One track that cannot go must not keep the others.
            for (int e : block) {
                // The failed block was rolled back, so each entry is tried again in a transaction
                // of its own. One that fails here counts in Failed and does not enter Handled.
                if (RunBlock(Db, Entries, {e}, Job.Delete, LibTables, vanished))
                    took({e});
                else
                    ++r.Failed;
            }
        }
        // No progress is told after the last block, where the result itself follows. Done leaves
        // out vanished and failed entries, so it can stay behind the position reached.
        if (p + OrphanBlockSize < total)
            Progress(r.Done, total);
    }
    return r;
}
