#include "panellisting.h"

#include "core/log.h"
#include "localsession.h"
#include "pathnames.h"
#include "rootmapping.h"

#include <QFileInfo>

namespace {
const QString Unit = QStringLiteral("FTPFunctions");

QString RoutineOf(int Mode) {
    if (Mode == fmSFTP)
        return QStringLiteral("FTPLoadDir(SFTP)");
    if (Mode == fmLocal)
        return QStringLiteral("FTPLoadDir(Local)");
    return QStringLiteral("FTPLoadDir");
}

void FillRows(TLoadDirResult &R, const TRemoteEntries &Entries, TPanelKind Panel, bool Sorted, int Mode) {
    for (const TRemoteEntry &e : Entries) {
        if (!IsSafeEntryName(e.Name)) {
            // A name that would change the path it is joined to is not shown.
            WriteLog(true, Unit, RoutineOf(Mode), QStringLiteral("name skipped"), QStringLiteral("Name: ") + e.Name);
            continue;
        }
        const bool folder = e.Type == TEntryType::Folder;
        if (folder && (e.Hidden || e.Name.startsWith(QLatin1Char('.'))))
            continue;
        if (!folder && e.Type != TEntryType::File && e.Type != TEntryType::Link)
            continue;
        const TListRow row = folder ? FolderRow(e.Name) : FileRow(e.Name, Panel, e.Size, e.ModTimeUtc);
        if (Sorted)
            R.Rows.append(row);
        else
            InsertRow(R.Rows, row, folder);
        R.Ok = true;
    }
}

// Whether the folder Path, whose listing failed, is known not to be there:
// a listing of its parent, read whole, lacks a folder of its name. A parent
// that cannot be listed, or one with lines that could not be read, tells
// nothing (the failure may pass; the folder may stand on such a line).
bool KnownMissing(IFileSession &S, const QString &Path, int Mode) {
    const QString path = CleanServerPath(Path);
    if (path == QLatin1String("/"))
        return false;
    QString parent = ServerParent(path);
    const QString name = ServerName(path);
    if (Mode == fmLocal && !parent.endsWith(QLatin1Char('/')))
        parent += QLatin1Char('/');
    TRemoteEntries entries;
    if (!S.List(parent, entries) || S.LastListingUnread() > 0)
        return false;
    for (const TRemoteEntry &e : std::as_const(entries))
        if (e.Type != TEntryType::File && e.Name.compare(name, Qt::CaseInsensitive) == 0)
            return false;
    WriteLog(true, Unit, RoutineOf(Mode), QStringLiteral("folder not in its parent's listing"),
             QStringLiteral("Dir: ") + path);
    return true;
}

TLoadDirResult ListSftp(IFileSession &S, const TFileServerSettings &FS, const QString &Dir, TPanelKind Panel,
                        const QString &PanelDir) {
    TLoadDirResult r;
    const QString routine = RoutineOf(fmSFTP);
    QString dir;
    if (Dir == QLatin1String("..")) {
        const QString p = PanelDir.isEmpty() ? QStringLiteral("..") : PanelDir + QStringLiteral("/..");
        if (!S.RealPath(p, dir)) {
            WriteLog(false, Unit, routine, S.LastError(), QStringLiteral("RealPath: ") + p);
            return r;
        }
    } else if (!Dir.isEmpty()) {
        const bool absolute = Dir.startsWith(QLatin1Char('/'));
        if ((!absolute && !IsSafeEntryName(Dir)) || !IsSafeServerPath(Dir)) {
            WriteLog(false, Unit, routine, QStringLiteral("name refused"), QStringLiteral("Dir: ") + Dir);
            r.Missing = true;
            return r;
        }
        const QString wanted = absolute ? Dir : PanelDir + QLatin1Char('/') + Dir;
        if (!S.RealPath(wanted, dir)) {
            WriteLog(false, Unit, routine, S.LastError(), QStringLiteral("Dir: ") + Dir);
            if (Panel == TPanelKind::FTP) {
                r.Unopened = Dir;
                r.Reason = S.LastPeerReason();
            }
            r.Missing = KnownMissing(S, wanted, fmSFTP);
            return r;
        }
    } else {
        dir = !PanelDir.isEmpty() ? PanelDir : FS.FTPInitial;
        if (dir.isEmpty())
            dir = S.CurrentDir();
    }
    TRemoteEntries entries;
    if (!S.List(dir, entries)) {
        WriteLog(false, Unit, routine, S.LastError(), QStringLiteral("DirContent: ") + dir);
        r.Reason = S.LastPeerReason();
        r.Missing = KnownMissing(S, dir, fmSFTP);
        return r;
    }
    r.Dir = dir;
    r.Resolved = r.Dir;
    r.SetDir = true;
    if (NeedsUpRow(dir, FS.FTPRoot))
        r.Rows.append(UpRow());
    FillRows(r, entries, Panel, false, fmSFTP);
    // No names at all is a good (empty) folder; one that gave only "." and
    // ".." counts as not listed, as it always has.
    if (entries.isEmpty() && S.LastListingRawCount() == 0)
        r.Ok = true;
    r.Gaps = S.LastListingGaps();
    r.Partial = r.Gaps.Count() > 0;
    if (r.Partial)
        r.Ok = true; // listed, though not every name could be read
    return r;
}

TLoadDirResult ListLocal(const TFileServerSettings &FS, const QString &Dir, TPanelKind Panel,
                         const QString &PanelDir) {
    TLoadDirResult r;
    const QString routine = RoutineOf(fmLocal);
    const QString base = PanelDir.isEmpty() ? FS.FTPRoot : PanelDir;
    QString server;
    if (Dir == QLatin1String(".."))
        server = base + QStringLiteral("/..");
    else if (Dir.startsWith(QLatin1Char('/')))
        server = Dir;
    else if (!Dir.isEmpty()) {
        if (!IsSafeEntryName(Dir)) {
            WriteLog(false, Unit, routine, QStringLiteral("name refused"), QStringLiteral("Path: ") + Dir);
            r.Missing = true;
            return r;
        }
        server = base + QLatin1Char('/') + Dir;
    } else
        server = !PanelDir.isEmpty() ? PanelDir : !FS.FTPInitial.isEmpty() ? FS.FTPInitial : FS.FTPRoot;
    if (!IsSafeServerPath(server)) {
        WriteLog(false, Unit, routine, QStringLiteral("invalid path"), QStringLiteral("Path: ") + server);
        r.Missing = true;
        return r;
    }
    // ".." is resolved on the server form, so the result never climbs above a root.
    QString clean = CleanServerPath(server);
    if (clean != QLatin1String("/") && server.endsWith(QLatin1Char('/')))
        clean += QLatin1Char('/');
    TLocalSession local(FS);
    QString l = local.ToLocal(clean);
    if (l.isEmpty() && !clean.endsWith(QLatin1Char('/')))
        l = local.ToLocal(clean + QLatin1Char('/')); // the root folder itself, written without its "/"
    // Unmapped: no folder of the server can be there. Not a folder here:
    // missing only when its parent, read whole, lacks it.
    if (l.isEmpty() || (!QFileInfo(l).isDir() && KnownMissing(local, clean, fmLocal))) {
        r.Missing = true;
        return r;
    }
    if (!QFileInfo(l).isDir()) {
        WriteLog(false, Unit, routine, QStringLiteral("folder cannot be read"), QStringLiteral("Path: ") + clean);
        return r;
    }
    TRootMaps rows = FS.Roots;
    QString back = MapPath(rows, l + QLatin1Char('/'), rcLocal, rcFtp);
    while (back.size() > 1 && back.endsWith(QLatin1Char('/')))
        back.chop(1);
    r.Dir = back.isEmpty() ? FS.FTPRoot : back;
    r.Resolved = r.Dir;
    r.SetDir = true;
    r.Ok = true;
    if (NeedsUpRow(r.Dir, FS.FTPRoot))
        r.Rows.append(UpRow());
    TRemoteEntries entries;
    local.List(r.Dir.endsWith(QLatin1Char('/')) ? r.Dir : r.Dir + QLatin1Char('/'), entries);
    r.Gaps = local.LastListingGaps();
    r.Partial = r.Gaps.Count() > 0;
    TRemoteEntries folders, files;
    for (const TRemoteEntry &e : entries)
        (e.Type == TEntryType::Folder ? folders : files).append(e);
    FillRows(r, folders, Panel, true, fmLocal);
    FillRows(r, files, Panel, true, fmLocal);
    r.Ok = true;
    return r;
}

TLoadDirResult ListFtp(IFileSession &S, const TFileServerSettings &FS, const QString &Dir, TPanelKind Panel) {
    TLoadDirResult r;
    r.SetDir = true;
    const QString routine = RoutineOf(fmActive);
    const bool absolute = Dir.startsWith(QLatin1Char('/'));
    if (!Dir.isEmpty() &&
        ((!absolute && Dir != QLatin1String("..") && !IsSafeEntryName(Dir)) || !IsSafeServerPath(Dir))) {
        WriteLog(false, Unit, routine, QStringLiteral("name refused"), QStringLiteral("Dir: ") + Dir);
        r.Missing = true;
        return r;
    }
    TRemoteEntries entries;
    if (Panel == TPanelKind::FTP) {
        // The FTP panel follows the session's folder. One it cannot go
        // into keeps it where it is: missing only when its parent, read
        // whole, lacks it.
        if (!Dir.isEmpty() && !S.ChangeDir(Dir)) {
            WriteLog(false, Unit, routine, S.LastError(), QStringLiteral("Dir: ") + Dir);
            r.SetDir = false;
            r.Unopened = Dir;
            r.Reason = S.LastPeerReason();
            if (Dir != QLatin1String(".."))
                r.Missing = KnownMissing(S, absolute ? Dir : CleanServerPath(Dir, S.CurrentDir()), fmActive);
            return r;
        }
        r.Dir = S.CurrentDir();
        r.Resolved = r.Dir;
        if (!S.List(QString(), entries)) {
            WriteLog(false, Unit, routine, S.LastError(), QStringLiteral("Dir: ") + r.Dir);
            return r;
        }
    } else {
        // Category panels list their folder without moving the session, so
        // relative names of the FTP panel keep their meaning.
        QString target;
        S.RealPath(Dir, target);
        if (!S.List(target, entries)) {
            WriteLog(false, Unit, routine, S.LastError(), QStringLiteral("Dir: ") + Dir);
            r.SetDir = false;
            r.Reason = S.LastPeerReason();
            r.Missing = KnownMissing(S, target.isEmpty() ? Dir : target, fmActive);
            return r;
        }
        r.Dir = target;
        r.Resolved = r.Dir;
    }
    if (NeedsUpRow(r.Dir, FS.FTPRoot))
        r.Rows.append(UpRow());
    r.Gaps = S.LastListingGaps();
    r.Partial = r.Gaps.Count() > 0;
    if (entries.isEmpty())
        r.Ok = r.Dir == Dir || r.Partial;
    FillRows(r, entries, Panel, false, fmActive);
    return r;
}
} // namespace

TLoadDirResult FinishPanelListing(TLoadDirResult R, TPanelKind Panel) {
    if (R.Missing) {
        R.SetDir = true;
        R.Dir.clear();
        R.HeaderHint = PanelMissingHint(Panel);
    } else if (R.SetDir) {
        R.HeaderHint = PanelHeaderHint(Panel, R.Dir);
    }
    return R;
}

TLoadDirResult ListPanelDir(IFileSession &S, const TFileServerSettings &Settings, const QString &Dir,
                            TPanelKind Panel, const QString &PanelDir) {
    TLoadDirResult r;
    if (Settings.Mode == fmSFTP)
        r = ListSftp(S, Settings, Dir, Panel, PanelDir);
    else if (Settings.Mode == fmLocal)
        r = ListLocal(Settings, Dir, Panel, PanelDir);
    else
        r = ListFtp(S, Settings, Dir, Panel);
    return FinishPanelListing(r, Panel);
}
