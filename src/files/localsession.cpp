/*
 * Serves a file session from a local folder tree. Calls that reach the disk for a server path
 * first turn it into a local path with MapToLocal, which returns an empty string and sets FError
 * when it refuses; callers then return false without a text of their own. FCur holds the current
 * folder in server form, is the base of relative paths and moves only when ChangeDir succeeds.
 * Download and Upload share ReplaceFileWith for copying, and FGaps belongs to the latest List
 * call.
 */
#include "localsession.h"

#include "pathnames.h"
#include "core/threadwatch.h"
#include "rootmapping.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <dirent.h>
#include <memory>
#include <mutex>

namespace {
// Where Local really leads once every symbolic link on the way is followed;
// for a name that does not exist yet, its nearest existing folder is
// resolved and the rest appended. Empty when a link leads nowhere (writing
// through it would create its target wherever it points).
QString ResolvedPath(const QString &Local) {
    QString p = QDir::cleanPath(Local);
    QStringList rest;
    // Each round cuts the last name off p and keeps it in rest. For /r/a/b where only /r exists
    // and leads to /m/r, rest grows to a, b and the result is /m/r/a/b.
    for (;;) {
        const QFileInfo fi(p);
        if (fi.exists()) {
            const QString c = fi.canonicalFilePath();
            if (c.isEmpty())
                return QString();
            return rest.isEmpty() ? c : QDir::cleanPath(c + QLatin1Char('/') + rest.join(QLatin1Char('/')));
        }
        // exists() follows links, so a broken link arrives here looking like a free name.
        if (fi.isSymLink())
            return QString();
        const qsizetype cut = p.lastIndexOf(QLatin1Char('/'));
        if (cut <= 0)
            return QString();
        rest.prepend(p.mid(cut + 1));
        p = p.left(cut);
    }
}

bool Inside(const QString &Path, const QString &Root) {
    // The slash keeps /data/root2 from counting as inside /data/root. A root of "/" already ends
    // in one; a second would match nothing. Only text is compared, so both paths must be cleaned
    // beforehand.
    return Path == Root || Path.startsWith(Root.endsWith(QLatin1Char('/')) ? Root : Root + QLatin1Char('/'));
}
} // namespace

TLocalSession::TLocalSession(const TFileServerSettings &Settings) : FS(Settings) {
    FCur = FS.FTPRoot.isEmpty() ? QStringLiteral("/") : CleanServerPath(FS.FTPRoot);
}

bool TLocalSession::Fail(const QString &Text) {
    FError = Text;
    return false;
}

namespace {
std::mutex HookLock;
std::shared_ptr<const std::function<void(const QString &)>> DiskHook;

void HoldForTest(const QString &Folder) {
    std::shared_ptr<const std::function<void(const QString &)>> h;
    {
        // Only the pointer is copied under the lock. The hook runs after its release, so a hook
        // that waits does not block SetLocalDiskHook, and the copy keeps the function alive if it
        // is replaced meanwhile.
        std::lock_guard l(HookLock);
        h = DiskHook;
    }
    if (h && *h)
        (*h)(Folder);
}
} // namespace

void SetLocalDiskHook(std::function<void(const QString &Folder)> Hook) {
    std::lock_guard l(HookLock);
    DiskHook = Hook ? std::make_shared<const std::function<void(const QString &)>>(std::move(Hook)) : nullptr;
}

bool LocalFolderPresent(const QString &Folder) {
    if (Folder.isEmpty())
        return false;
    TBlockingCall mark("LocalFolderPresent");
    HoldForTest(Folder);
    return QFileInfo(Folder).isDir();
}

QString TLocalSession::MapToLocal(const QString &ServerPath) {
    // A ".." is refused here, not resolved; ChangeDir therefore resolves its path with RealPath
    // first.
    if (!IsSafeServerPath(ServerPath) || HasParentSegment(ServerPath)) {
        FError = QStringLiteral("path refused: ") + ServerPath;
        return QString();
    }
    const QString abs = ServerPath.startsWith(QLatin1Char('/'))
                            ? ServerPath
                            : (FCur == QLatin1String("/") ? QString() : FCur) + QLatin1Char('/') + ServerPath;
    // Rows without a local root are left out so that none can be chosen. The index from FindRoot
    // counts in this reduced list, not in FS.Roots.
    TRootMaps rows;
    for (const TRootMap &r : FS.Roots)
        if (!r.LocalRoot.isEmpty())
            rows.append(r);
    const int row = FindRoot(rows, abs, rcFtp);
    const QString local = MapPath(rows, abs, rcFtp, rcLocal);
    if (row < 0 || local.isEmpty()) {
        FError = QStringLiteral("path outside the roots: ") + ServerPath;
        return QString();
    }
    // The result must stay below the row's local root.
    const QString root = QDir::cleanPath(rows[row].LocalRoot);
    const QString clean = QDir::cleanPath(local);
    if (!Inside(clean, root)) {
        FError = QStringLiteral("path outside the root: ") + ServerPath;
        return QString();
    }
    // A symbolic link inside the root must not lead out of it.
    const QString realRoot = QFileInfo(root).canonicalFilePath();
    const QString real = ResolvedPath(clean);
    // Both sides are compared with links resolved, so a root that is itself a link still works:
    // with /r leading to /m, /r/a is checked as /m/a inside /m. A root that does not exist has no
    // canonical path, and paths below it are refused.
    if (realRoot.isEmpty() || real.isEmpty() || !Inside(real, realRoot)) {
        FError = QStringLiteral("path leads outside the root: ") + ServerPath;
        return QString();
    }
    // The unresolved path goes back, so DeleteFile on a link to a file removes the link and not
    // its target.
    return clean;
}

QString TLocalSession::ToLocal(const QString &ServerPath) {
    TBlockingCall mark("LocalToLocal");
    return MapToLocal(ServerPath);
}

bool TLocalSession::ChangeDir(const QString &Dir) {
    TBlockingCall mark("LocalChangeDir");
    QString r;
    if (!RealPath(Dir, r))
        return false;
    const QString l = MapToLocal(r);
    if (l.isEmpty() || !QFileInfo(l).isDir())
        return Fail(QStringLiteral("folder not found: ") + Dir);
    FCur = r;
    return true;
}

bool TLocalSession::RealPath(const QString &Path, QString &Resolved) {
    if (!IsSafeServerPath(Path))
        return Fail(QStringLiteral("path refused: ") + Path);
    // Works on the text alone: success does not mean that the path exists or lies below a root.
    Resolved = CleanServerPath(Path, FCur);
    return true;
}

bool TLocalSession::List(const QString &Dir, TRemoteEntries &Entries) {
    TBlockingCall mark("LocalList");
    // Entries and gaps are reset before the first failure can return, so nothing of an earlier
    // listing stays behind.
    Entries.clear();
    FGaps = {};
    const QString l = MapToLocal(Dir.isEmpty() ? FCur : Dir);
    if (l.isEmpty())
        return false;
    QDir d(l);
    if (!d.exists())
        return Fail(QStringLiteral("folder not found: ") + Dir);
    // Qt lists a folder it may not read as empty: say so instead.
    const QFileInfo di(l);
    if (!di.isReadable() || !di.isExecutable())
        return Fail(QStringLiteral("folder not readable: ") + Dir);
    const QFileInfoList infos =
        d.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    // Qt leaves out names whose bytes are not UTF-8 without a word: they are
    // counted here as names that could not be read.
    if (DIR *raw = ::opendir(QFile::encodeName(l).constData())) {
        while (const dirent *d = ::readdir(raw)) {
            QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString name = strict(QByteArrayView(d->d_name, qstrlen(d->d_name)));
            if (strict.hasError())
                ++FGaps.NotUtf8;
        }
        ::closedir(raw);
    }
    for (const QFileInfo &fi : infos) {
        TRemoteEntry e;
        e.Name = fi.fileName();
        // isDir and isFile follow links, so a link to a folder lists as a folder. A link that
        // leads nowhere, a socket or a pipe is Other.
        e.Type = fi.isSymLink() && !fi.exists() ? TEntryType::Other
                 : fi.isDir()                   ? TEntryType::Folder
                 : fi.isFile()                  ? TEntryType::File
                                                : TEntryType::Other;
        if (fi.isFile())
            e.Size = fi.size();
        e.ModTimeUtc = fi.lastModified().toUTC();
        e.Hidden = e.Name.startsWith(QLatin1Char('.'));
        Entries.append(e);
    }
    return true;
}

bool TLocalSession::DeleteFile(const QString &Path) {
    TBlockingCall mark("LocalDeleteFile");
    const QString l = MapToLocal(Path);
    if (l.isEmpty())
        return false;
    if (QFileInfo(l).isDir() || !QFile::remove(l))
        return Fail(QStringLiteral("Local DeleteFile failed"));
    return true;
}

bool TLocalSession::RemoveDir(const QString &Path) {
    TBlockingCall mark("LocalRemoveDir");
    const QString l = MapToLocal(Path);
    if (l.isEmpty())
        return false;
    // rmdir takes only an empty folder, so contents have to be deleted first.
    if (!QFileInfo(l).isDir() || !QDir().rmdir(l))
        return Fail(QStringLiteral("Local RemoveDir failed"));
    return true;
}

bool TLocalSession::MakeDir(const QString &Path) {
    TBlockingCall mark("LocalMakeDir");
    const QString l = MapToLocal(Path);
    if (l.isEmpty())
        return false;
    if (!QDir().mkpath(l))
        return Fail(QStringLiteral("Local CreateDir failed"));
    return true;
}

bool TLocalSession::Rename(const QString &OldPath, const QString &NewPath) {
    TBlockingCall mark("LocalRename");
    const QString o = MapToLocal(OldPath);
    if (o.isEmpty())
        return false;
    // Both paths are mapped before anything changes. A target that is a broken link, which
    // exists() would report as absent, is already refused here.
    const QString n = MapToLocal(NewPath);
    if (n.isEmpty())
        return false;
    // No overwrite: an existing target stays as it is.
    if (!QFileInfo::exists(o) || QFileInfo::exists(n) || !QDir().rename(o, n))
        return Fail(QStringLiteral("Local RenameFile failed"));
    return true;
}

bool TLocalSession::FileSize(const QString &Path, qint64 &Size) {
    TBlockingCall mark("LocalFileSize");
    // -1 stands until a size is read, so a failed call leaves no old value with the caller.
    Size = -1;
    const QString l = MapToLocal(Path);
    if (l.isEmpty())
        return false;
    const QFileInfo fi(l);
    if (!fi.isFile())
        return Fail(QStringLiteral("file not found: ") + Path);
    Size = fi.size();
    return true;
}

bool TLocalSession::FileTime(const QString &Path, QDateTime &Utc) {
    TBlockingCall mark("LocalFileTime");
    Utc = QDateTime();
    const QString l = MapToLocal(Path);
    if (l.isEmpty())
        return false;
    const QFileInfo fi(l);
    if (!fi.isFile())
        return Fail(QStringLiteral("file not found: ") + Path);
    Utc = fi.lastModified().toUTC();
    return true;
}

bool ReplaceFileWith(const QString &From, const QString &To, QString &Error, TWorkMode Mode,
                     ITransferObserver *Observer, qint64 MaxBytes, const std::function<bool()> &Cancelled) {
    QFile in(From);
    if (!in.open(QIODevice::ReadOnly)) {
        Error = QStringLiteral("cannot read ") + From;
        return false;
    }
    // A temporary file beside the target replaces it only when complete: a
    // copy that breaks off leaves the old file as it was.
    QSaveFile out(To);
    if (!out.open(QIODevice::WriteOnly)) {
        Error = QStringLiteral("cannot write ") + To;
        return false;
    }
    // The 1 MiB buffer sets the step of the copy: progress, the limit and Cancelled get their turn
    // once per piece.
    QByteArray buf(1 << 20, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 n = in.read(buf.data(), buf.size());
        if (n < 0) {
            out.cancelWriting();
            Error = QStringLiteral("cannot read ") + From;
            return false;
        }
        if (n == 0)
            break;
        // Checked on the bytes read and before writing, so a source that grows is caught too. With
        // a limit of 1500000 and a file of 2000000, the first 1048576 pass and the next 951424
        // fail. A limit of 0 lets only an empty file through.
        if (MaxBytes >= 0 && total + n > MaxBytes) {
            out.cancelWriting();
            Error = TooLargeText(From, MaxBytes);
            return false;
        }
        if (out.write(buf.constData(), n) != n) {
            out.cancelWriting();
            Error = QStringLiteral("cannot write ") + To;
            return false;
        }
        total += n;
        if (Observer)
            Observer->Work(Mode, total);
        // Asked after the last piece too, so a complete copy can still be given up before commit.
        // An empty source never asks.
        if (Cancelled && Cancelled()) {
            out.cancelWriting();
            Error = QStringLiteral("given up: ") + To;
            return false;
        }
    }
    // Only commit puts the new file in place of To; write errors held back until now show up here.
    if (!out.commit()) {
        Error = QStringLiteral("cannot write ") + To;
        return false;
    }
    return true;
}

bool TLocalSession::Download(const QString &Remote, const QString &LocalFile, ITransferObserver *Observer,
                             qint64 MaxBytes) {
    TBlockingCall mark("LocalDownload");
    const QString l = MapToLocal(Remote);
    if (l.isEmpty())
        return false;
    if (!QFileInfo(l).isFile())
        return Fail(QStringLiteral("file not found: ") + Remote);
    // LocalFile is used as given; only Remote is held to the roots. FError takes the error text,
    // so LastError reports a failed copy.
    return ReplaceFileWith(l, LocalFile, FError, TWorkMode::Read, Observer, MaxBytes);
}

bool TLocalSession::ReadPart(const QString &Remote, qint64 Offset, qint64 Bytes, QByteArray &Data) {
    TBlockingCall mark("LocalReadPart");
    Data.clear();
    if (Offset < 0 || Bytes < 0)
        return Fail(QStringLiteral("invalid part of ") + Remote);
    const QString l = MapToLocal(Remote);
    if (l.isEmpty())
        return false;
    QFile f(l);
    if (!QFileInfo(l).isFile() || !f.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("cannot read ") + Remote);
    // A start at or past the end is a success with empty Data, so a reader going piece by piece
    // sees the end this way and not as an error.
    if (Offset >= f.size() || Bytes == 0)
        return true;
    if (!f.seek(Offset))
        return Fail(QStringLiteral("cannot read ") + Remote);
    // Cut to what is left: of 10 bytes, Offset 8 and Bytes 100 give 2. This form of read returns
    // only the data, hence the look at error() below.
    Data = f.read(std::min(Bytes, f.size() - Offset));
    if (f.error() != QFileDevice::NoError) {
        Data.clear();
        return Fail(QStringLiteral("cannot read ") + Remote);
    }
    return true;
}

bool TLocalSession::Upload(const QString &LocalFile, const QString &Remote, ITransferObserver *Observer) {
    TBlockingCall mark("LocalUpload");
    const QString l = MapToLocal(Remote);
    if (l.isEmpty())
        return false;
    // MapToLocal accepts a path whose folders do not exist yet, but the temporary file beside the
    // target needs its folder to be there.
    if (!QDir().mkpath(QFileInfo(l).absolutePath()))
        return Fail(QStringLiteral("cannot create the folder of ") + Remote);
    return ReplaceFileWith(LocalFile, l, FError, TWorkMode::Write, Observer, -1, FS.Cancelled);
}
