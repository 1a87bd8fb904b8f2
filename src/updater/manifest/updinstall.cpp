/*
 * Swaps staged files for their targets by rename and can take the swap back. Install does the work
 * for both forms: InstallAll drops the backups at the end, while InstallKept moves them into an
 * undo folder and then writes a list of what changed. That list is what UndoKeptInstall later
 * works from, last line first, and its presence is what HasKeptInstall reports. CopyVerified
 * stands apart: it makes a checked private copy of one file, hashing the very bytes it writes. The
 * undo folder on disk is the only state between calls, and a new kept install begins by removing
 * the one before.
 */
#include "updinstall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace UpdManifest {

namespace {
QString ErrnoText(int Err) { return QString::fromLocal8Bit(std::strerror(Err)); }
} // namespace

// Syncing a file does not make its name durable; the folder that holds the name needs its own
// fsync. This is best effort: a folder that cannot be opened is passed over and nothing is
// reported.
void SyncDir(const QString &Dir) {
    const int fd = ::open(QFile::encodeName(Dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

namespace {
// Installs Items; the old targets are kept under Backup(i) until the end and,
// with Keep, left there. Done lists (target, backup, had an old file).
struct TDone {
    QByteArray Target, Backup;
    // Chooses the way back: true renames Backup over Target, false removes Target, as there was
    // nothing there before.
    bool HadOld;
};
bool Install(const QList<TInstallItem> &Items, QString &Error, const TRenameFn &Rename,
             const std::function<QString(qsizetype)> &Backup, bool Keep, QList<TDone> *Result);
} // namespace

bool InstallAll(const QList<TInstallItem> &Items, QString &Error, const TRenameFn &Rename) {
    // Each backup lies beside its staged file, so it is on the target's file system too, as link
    // and rename need.
    return Install(
        Items, Error, Rename, [&Items](qsizetype I) { return Items[I].Staged + QStringLiteral(".old"); }, false,
        nullptr);
}

QString UndoFolderName() { return QStringLiteral(".kv-update.undo"); }

namespace {
QString Slashed(const QString &Dir) { return Dir.endsWith(QLatin1Char('/')) ? Dir : Dir + QLatin1Char('/'); }
QString ListName() { return QStringLiteral("list"); }

// Removes the undo folder; a link under its name is removed, never followed.
void RemoveUndo(const QString &Dir) {
    const QString undo = Slashed(Dir) + UndoFolderName();
    // lstat looks at the name itself, so a link to a folder is not taken for a folder and
    // removeRecursively never starts from it.
    struct stat st {};
    if (::lstat(QFile::encodeName(undo).constData(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode))
        QDir(undo).removeRecursively();
    else
        ::unlink(QFile::encodeName(undo).constData());
    SyncDir(Dir);
}

// A path of the list, relative to the program folder and inside it.
bool Relative(const QString &Rel) {
    // "bin/app" passes; "/bin/app", "bin//app" and "../app" do not. The last two fail in the loop,
    // on an empty part and on "..".
    if (Rel.isEmpty() || Rel.startsWith(QLatin1Char('/')) || Rel.contains(QLatin1Char('\\')))
        return false;
    for (const QString &part : Rel.split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    return true;
}
} // namespace

bool InstallKept(const QString &Dir, const QList<TInstallItem> &Items, const QStringList &NewFolders,
                 QString &Error, const TRenameFn &Rename) {
    const QString dir = Slashed(Dir);
    const QString undo = dir + UndoFolderName();
    // There is one undo folder, so an earlier kept install can no longer be undone from here on.
    // mkdir below also needs the name to be free.
    RemoveUndo(Dir);
    if (::mkdir(QFile::encodeName(undo).constData(), 0700) != 0) {
        Error = QStringLiteral("cannot make ") + undo + QStringLiteral(": ") + ErrnoText(errno);
        return false;
    }
    QByteArray list;
    // Folder lines come first in the list, outer folders before inner ones. The undo reads from
    // the end, so it meets the files first and then "a/b" before "a", the order rmdir needs.
    for (const QString &f : NewFolders) {
        const QString rel = QDir(Dir).relativeFilePath(f);
        if (!Relative(rel)) {
            RemoveUndo(Dir);
            Error = f + QStringLiteral(" lies outside ") + Dir;
            return false;
        }
        list += "folder\t" + rel.toUtf8() + '\n';
    }
    // All targets are checked before the first one is touched, so a refusal here only has the undo
    // folder to clear away.
    for (const TInstallItem &it : Items)
        if (!Relative(QDir(Dir).relativeFilePath(it.Target))) {
            RemoveUndo(Dir);
            Error = it.Target + QStringLiteral(" lies outside ") + Dir;
            return false;
        }
    QList<TDone> done;
    // Backups are named by item number, f0, f1 and so on, so equal file names from different
    // folders do not collide.
    if (!Install(
            Items, Error, Rename, [&undo](qsizetype I) { return undo + QStringLiteral("/f%1").arg(I); }, true,
            &done)) {
        // Install has already tried to put the old files back, so the undo folder is not needed
        // any more.
        RemoveUndo(Dir);
        return false;
    }
    // A replaced file gives "file", its backup name and its path, a new one "new", "-" and its
    // path, with tabs between. The three fields tell these lines from the two of a folder line.
    for (const TDone &d : done)
        list += (d.HadOld ? "file\t" + QFileInfo(QFile::decodeName(d.Backup)).fileName().toUtf8() : QByteArray("new\t-")) +
                '\t' + QDir(Dir).relativeFilePath(QFile::decodeName(d.Target)).toUtf8() + '\n';
    // Written whole under another name first: a list is complete or not there.
    const QByteArray tmp = QFile::encodeName(undo + QLatin1Char('/') + ListName() + QStringLiteral(".tmp"));
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    for (qsizetype at = 0; ok && at < list.size();) {
        const ssize_t w = ::write(fd, list.constData() + at, size_t(list.size() - at));
        // EINTR leaves ok true and the position as it was, so the same bytes are tried again; any
        // other result without progress ends the loop.
        ok = w > 0 || (w < 0 && errno == EINTR);
        at += w > 0 ? w : 0;
    }
    // The call stands before "&& ok" so that it runs even after a failed write; close below is
    // written the same way.
    ok = fd >= 0 && ::fsync(fd) == 0 && ok;
    if (fd >= 0)
        ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(tmp.constData(), QFile::encodeName(undo + QLatin1Char('/') + ListName()).constData()) == 0;
    if (!ok) {
        // Without the list the install could not be undone: it is undone now.
        Error = QStringLiteral("cannot write the undo list: ") + ErrnoText(errno);
        for (qsizetype i = done.size() - 1; i >= 0; --i)
            if (done[i].HadOld)
                ::rename(done[i].Backup.constData(), done[i].Target.constData());
            else
                ::unlink(done[i].Target.constData());
        RemoveUndo(Dir);
        return false;
    }
    // Makes the list's final name durable, not just its bytes.
    SyncDir(undo);
    return true;
}

bool HasKeptInstall(const QString &Dir) {
    struct stat st {};
    // Only the finished name counts. An install cut short before the rename of "list.tmp" is not
    // reported as kept.
    return ::lstat(QFile::encodeName(Slashed(Dir) + UndoFolderName() + QLatin1Char('/') + ListName()).constData(), &st) ==
               0 &&
           S_ISREG(st.st_mode);
}

bool UndoKeptInstall(const QString &Dir, QString &Error) {
    const QString dir = Slashed(Dir);
    const QString undo = dir + UndoFolderName();
    struct stat st {};
    // Without an undo folder there is nothing to put back, which counts as success; anything else
    // under that name is just removed.
    if (::lstat(QFile::encodeName(undo).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        RemoveUndo(Dir);
        return true;
    }
    QFile f;
    QString err;
    if (!OpenPlainFile(undo + QLatin1Char('/') + ListName(), f, err)) {
        RemoveUndo(Dir);
        Error = err;
        return false;
    }
    const QList<QByteArray> lines = f.read(1 << 20).split('\n');
    f.close();
    bool ok = true;
    QStringList folders;
    // Newest first, as the install went.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const QList<QByteArray> parts = lines[i].split('\t');
        if (parts.size() == 2 && parts[0] == "folder") {
            folders << QString::fromUtf8(parts[1]);
            continue;
        }
        // Passes over the empty piece that split leaves after the last line end.
        if (parts.size() != 3)
            continue;
        const QString rel = QString::fromUtf8(parts[2]);
        const QString backup = QString::fromUtf8(parts[1]);
        // The list comes from disk, so its paths are checked again before they are joined to the
        // folder. The "-" of a new file is never used as a path and needs no check.
        if (!Relative(rel) || (parts[0] == "file" && !Relative(backup))) {
            ok = false;
            continue;
        }
        const QByteArray target = QFile::encodeName(dir + rel);
        // A new file that is already gone counts as undone. One failure does not stop the loop:
        // the other files are still put back, and the result is false.
        const bool back = parts[0] == "file"
                              ? ::rename(QFile::encodeName(undo + QLatin1Char('/') + backup).constData(), target.constData()) == 0
                              : (::unlink(target.constData()) == 0 || errno == ENOENT);
        if (!back) {
            ok = false;
            Error += (Error.isEmpty() ? QString() : QStringLiteral("; ")) + QStringLiteral("not put back: ") + rel;
        }
    }
    // The folders the release made, the inner ones first; one that holds
    // something else now stays.
    for (const QString &rel : std::as_const(folders))
        if (Relative(rel))
            ::rmdir(QFile::encodeName(dir + rel).constData());
    RemoveUndo(Dir);
    return ok;
}

void DropKeptInstall(const QString &Dir) { RemoveUndo(Dir); }

namespace {
bool Install(const QList<TInstallItem> &Items, QString &Error, const TRenameFn &Rename,
             const std::function<QString(qsizetype)> &Backup, bool Keep, QList<TDone> *Result) {
    QList<TDone> done;
    QStringList dirs;
    const auto syncDirs = [&dirs] {
        for (const QString &d : dirs)
            SyncDir(d);
    };
    // Takes back the items already in done; the failing item must have restored its own target
    // before this is called. Newest first matters if a target comes twice: the second backup holds
    // the first new file, so the oldest backup has to go back last.
    const auto fail = [&](const QString &What, int Err, const QString &File) {
        Error = What + QStringLiteral(": ") + ErrnoText(Err) + QStringLiteral(" (") + File + QLatin1Char(')');
        // Back to the old files, newest first.
        for (qsizetype i = done.size() - 1; i >= 0; --i) {
            const TDone &d = done[i];
            const bool ok = d.HadOld ? ::rename(d.Backup.constData(), d.Target.constData()) == 0
                                     : (::unlink(d.Target.constData()) == 0 || errno == ENOENT);
            if (!ok)
                Error += QStringLiteral("; not put back: ") + QFile::decodeName(d.Target);
        }
        syncDirs();
        return false;
    };

    for (qsizetype i = 0; i < Items.size(); ++i) {
        const TInstallItem &it = Items[i];
        const QByteArray staged = QFile::encodeName(it.Staged), target = QFile::encodeName(it.Target);
        const QByteArray backup = QFile::encodeName(Backup(i));
        const QString dir = QFileInfo(it.Target).absolutePath();
        if (!dirs.contains(dir))
            dirs << dir;
        // The target itself, never what a link there points to.
        struct stat st {};
        // If lstat fails, the target is taken to be new.
        const bool hadOld = ::lstat(target.constData(), &st) == 0;
        if (hadOld && !S_ISREG(st.st_mode))
            return fail(QStringLiteral("not a plain file"), EINVAL, it.Target);
        mode_t mode = it.Program ? 0755 : 0644;
        // An old mode of 0640 stays 0640, or becomes 0740 for a program. It is set on the staged
        // file, so the target has the right mode from the moment of the rename.
        if (hadOld)
            mode = (st.st_mode & 0777) | (it.Program ? S_IXUSR : 0);
        if (::chmod(staged.constData(), mode) != 0)
            return fail(QStringLiteral("cannot set the mode"), errno, it.Staged);
        // The old file stays reachable under a second name until the end; a
        // file system without hard links moves it aside instead.
        bool movedAside = false;
        // link fails on a name that exists, so a leftover backup has to go first.
        if (hadOld) {
            ::unlink(backup.constData());
            // With a link the target name never goes missing: it leads to the old file until the
            // rename replaces it. Only the move aside leaves a short gap.
            if (::link(target.constData(), backup.constData()) != 0) {
                if (::rename(target.constData(), backup.constData()) != 0)
                    return fail(QStringLiteral("cannot keep the old file"), errno, it.Target);
                movedAside = true;
            }
        }
        const int rc = Rename ? Rename(staged.constData(), target.constData())
                              : ::rename(staged.constData(), target.constData());
        if (rc != 0) {
            // Saved first, since the calls below may change errno.
            const int err = errno;
            // After a link the target still is the old file, so only the second name goes. A
            // rename would not do here: between two names of the same file it does nothing and
            // leaves both.
            if (movedAside)
                ::rename(backup.constData(), target.constData());
            else if (hadOld)
                ::unlink(backup.constData());
            return fail(QStringLiteral("cannot put the new file in place"), err, it.Target);
        }
        // Recorded only once the new file is in place, so fail never touches a target that was not
        // changed.
        done.append({target, backup, hadOld});
    }
    // The new names are synced before the backups go, so that the old files are not given up
    // first.
    syncDirs();
    if (Result)
        *Result = done;
    if (!Keep)
        for (const TDone &d : done)
            if (d.HadOld)
                ::unlink(d.Backup.constData());
    return true;
}
} // namespace

TCopyResult CopyVerified(const QString &From, const QString &To, const TEntry &E, QString &Error) {
    QFile src;
    bool notPlain = false;
    if (sodium_init() < 0) {
        Error = QStringLiteral("cannot read ") + From;
        return TCopyResult::Failed;
    }
    // A link or a pipe put there after the check is refused, never read.
    if (!OpenPlainFile(From, src, Error, &notPlain))
        return notPlain ? TCopyResult::Mismatch : TCopyResult::Failed;
    const QByteArray to = QFile::encodeName(To);
    ::unlink(to.constData());
    // O_EXCL after the unlink makes sure that the file is newly made here; 0700 keeps other users
    // out of it.
    const int fd = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
    if (fd < 0) {
        Error = QStringLiteral("cannot write ") + To + QStringLiteral(": ") + ErrnoText(errno);
        return TCopyResult::Failed;
    }
    crypto_hash_sha256_state st;
    crypto_hash_sha256_init(&st);
    qint64 total = 0;
    bool ok = true;
    QByteArray buf(1 << 16, '\0');
    while (ok) {
        // One byte beyond the listed size is enough to know the file is too long.
        const qint64 n = src.read(buf.data(), qMin<qint64>(buf.size(), E.Size + 1 - total));
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        total += n;
        if (total > E.Size)
            break;
        crypto_hash_sha256_update(&st, reinterpret_cast<const unsigned char *>(buf.constData()), quint64(n));
        for (qint64 done = 0; ok && done < n;) {
            const ssize_t w = ::write(fd, buf.constData() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            ok = w > 0;
            done += w > 0 ? w : 0;
        }
    }
    QByteArray sha(crypto_hash_sha256_BYTES, '\0');
    crypto_hash_sha256_final(&st, reinterpret_cast<unsigned char *>(sha.data()));
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    TCopyResult r = TCopyResult::Copied;
    // A read or write error is told first: after one, the size and hash say nothing about the
    // source. A file that is too long leaves ok true and ends as Mismatch through its size.
    if (!ok) {
        Error = QStringLiteral("cannot copy ") + From + QStringLiteral(" to ") + To;
        r = TCopyResult::Failed;
    } else if (total != E.Size || sha != E.Sha256) {
        Error = QStringLiteral("the copied bytes do not match the manifest: ") + E.Path;
        r = TCopyResult::Mismatch;
    }
    if (r != TCopyResult::Copied)
        ::unlink(to.constData());
    return r;
}

} // namespace UpdManifest
