#include "updinstall.h"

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

void SyncDir(const QString &Dir) {
    const int fd = ::open(QFile::encodeName(Dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool InstallAll(const QList<TInstallItem> &Items, QString &Error, const TRenameFn &Rename) {
    struct TDone {
        QByteArray Target, Backup;
        bool HadOld;
    };
    QList<TDone> done;
    QStringList dirs;
    const auto syncDirs = [&dirs] {
        for (const QString &d : dirs)
            SyncDir(d);
    };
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

    for (const TInstallItem &it : Items) {
        const QByteArray staged = QFile::encodeName(it.Staged), target = QFile::encodeName(it.Target);
        const QByteArray backup = QFile::encodeName(it.Staged + QStringLiteral(".old"));
        const QString dir = QFileInfo(it.Target).absolutePath();
        if (!dirs.contains(dir))
            dirs << dir;
        // The target itself, never what a link there points to.
        struct stat st {};
        const bool hadOld = ::lstat(target.constData(), &st) == 0;
        if (hadOld && !S_ISREG(st.st_mode))
            return fail(QStringLiteral("not a plain file"), EINVAL, it.Target);
        mode_t mode = it.Program ? 0755 : 0644;
        if (hadOld)
            mode = (st.st_mode & 0777) | (it.Program ? S_IXUSR : 0);
        if (::chmod(staged.constData(), mode) != 0)
            return fail(QStringLiteral("cannot set the mode"), errno, it.Staged);
        // The old file stays reachable under a second name until the end; a
        // file system without hard links moves it aside instead.
        bool movedAside = false;
        if (hadOld) {
            ::unlink(backup.constData());
            if (::link(target.constData(), backup.constData()) != 0) {
                if (::rename(target.constData(), backup.constData()) != 0)
                    return fail(QStringLiteral("cannot keep the old file"), errno, it.Target);
                movedAside = true;
            }
        }
        const int rc = Rename ? Rename(staged.constData(), target.constData())
                              : ::rename(staged.constData(), target.constData());
        if (rc != 0) {
            const int err = errno;
            if (movedAside)
                ::rename(backup.constData(), target.constData());
            else if (hadOld)
                ::unlink(backup.constData());
            return fail(QStringLiteral("cannot put the new file in place"), err, it.Target);
        }
        done.append({target, backup, hadOld});
    }
    syncDirs();
    for (const TDone &d : done)
        if (d.HadOld)
            ::unlink(d.Backup.constData());
    return true;
}

TCopyResult CopyVerified(const QString &From, const QString &To, const TEntry &E, QString &Error) {
    QFile src(From);
    if (sodium_init() < 0 || !src.open(QIODevice::ReadOnly)) {
        Error = QStringLiteral("cannot read ") + From;
        return TCopyResult::Failed;
    }
    const QByteArray to = QFile::encodeName(To);
    ::unlink(to.constData());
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
