#include "searchwalk.h"

#include "core/log.h"
#include "pathnames.h"

namespace {
const QString Unit = QStringLiteral("FTPFunctions");

QString WorkerName(int Mode) {
    if (Mode == fmSFTP)
        return QStringLiteral("SFTPFileSearchWorker");
    if (Mode == fmLocal)
        return QStringLiteral("FTPFileSearchWorker(Local)");
    return QStringLiteral("FTPFileSearchWorker");
}

bool IsRunning(const TSearchWalk &W) { return !W.Running || W.Running(); }

// Enters Dir: its server path and entries. Entered is false when the folder
// itself could not be reached; true with a false result when only its
// entries could not be read.
bool EnterDir(IFileSession &S, int Mode, const QString &Dir, QString &DirPath, TRemoteEntries &Entries,
              bool &Entered) {
    Entered = false;
    const QString routine = WorkerName(Mode);
    if (IsFtpMode(Mode)) {
        // FTP: the folder counts as entered only when it could be listed too.
        if (!S.ChangeDir(Dir) || !S.List(QString(), Entries)) {
            WriteLog(false, Unit, routine, S.LastError(), QStringLiteral("Dir: ") + Dir);
            return false;
        }
        DirPath = S.CurrentDir();
        Entered = true;
        return true;
    }
    if (!S.RealPath(Dir, DirPath)) {
        WriteLog(false, Unit, routine, S.LastError(), QStringLiteral("Dir: ") + Dir);
        return false;
    }
    Entered = true;
    if (!S.List(DirPath, Entries)) {
        WriteLog(false, Unit, routine, S.LastError(), QStringLiteral("DirContent: ") + DirPath);
        return false;
    }
    return true;
}

bool Walk(IFileSession &S, const QString &Dir, const TSearchWalk &W) {
    if (!IsRunning(W))
        return true;
    QString dirPath;
    TRemoteEntries entries;
    bool entered = false;
    if (!EnterDir(S, W.Mode, Dir, dirPath, entries, entered)) {
        // SFTP reads the entries apart from entering: only that folder is lost.
        // Everywhere else a folder that cannot be read ends the search.
        const bool stop = !entered || W.Mode != fmSFTP;
        if (W.DirFailed)
            W.DirFailed(entered ? dirPath : Dir, stop);
        return !stop;
    }
    if (W.ShowDir)
        W.ShowDir(dirPath);
    const QString base = dirPath == QLatin1String("/") ? QString() : dirPath;
    QStringList subDirs;
    for (const TRemoteEntry &e : entries) {
        if (!IsRunning(W))
            return true;
        // "." and ".." and names that would change the path they join.
        if (!IsSafeEntryName(e.Name))
            continue;
        const bool isFile = e.Type == TEntryType::File ||
                            (e.Type == TEntryType::Link && (W.Mode == fmSFTP || W.Mode == fmLocal));
        if (isFile) {
            if (!SearchNameMatches(e.Name, W.Pattern))
                continue;
            const TListRow row = FileRow(e.Name, W.Panel, e.Size, e.ModTimeUtc);
            TSearchHit h;
            h.FileName = row.Caption;
            h.ImgIdx = row.ImageIndex;
            h.SizeStr = row.SizeText;
            h.DateStr = row.TimeText;
            h.DirPath = dirPath;
            if (W.Hit)
                W.Hit(h);
            continue;
        }
        // A folder whose name matches is no hit; its files are searched.
        if (!W.Recursive || e.Type != TEntryType::Folder)
            continue;
        // Hidden folders: skipped on the server, searched in local mode.
        const bool hidden = e.Hidden || e.Name.startsWith(QLatin1Char('.'));
        if (hidden && W.Mode != fmLocal)
            continue;
        subDirs.append(base + QLatin1Char('/') + e.Name);
    }
    for (const QString &d : subDirs) {
        if (!IsRunning(W))
            return true;
        if (!Walk(S, d, W))
            return false;
    }
    return true;
}
} // namespace

bool SearchNameMatches(const QString &Name, const QString &Pattern) {
    return Name.contains(Pattern, Qt::CaseInsensitive);
}

bool SearchWalk(IFileSession &S, const QString &Dir, const TSearchWalk &W) { return Walk(S, Dir, W); }
