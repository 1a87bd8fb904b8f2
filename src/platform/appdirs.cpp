/*
 * Derives the program's paths from the running executable and gives each process a temporary
 * folder of its own. The path helpers build on ExePath, so a test's override reaches them
 * together. Temporary folders are nested: a root, a per-user folder whose type, owner and mode are
 * checked, then one named after the process id. One mutex guards the two overrides and the
 * remembered instance folder.
 */
#include "appdirs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <csignal>
#include <limits>

namespace {
QMutex gLock;
QString gExeOverride;
QString gTempRootOverride;
QString gInstanceDir; // this instance's folder, once its start cleared the ended ones

// The folders of instances that have ended go; those of running ones stay.
void ClearEndedInstances(const QString &Parent) {
    const QStringList runs = QDir(Parent).entryList({QStringLiteral("run-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : runs) {
        bool ok = false;
        // "run-4711" gives 4711; a name without a positive number in pid_t's range is left alone,
        // since kill reads 0 and negative ids as process groups.
        const qint64 pid = name.mid(4).toLongLong(&ok);
        if (!ok || pid <= 0 || pid == qint64(::getpid()) || pid > std::numeric_limits<pid_t>::max())
            continue;
        // Signal 0 sends nothing and just probes. ESRCH alone means ended: EPERM comes from a
        // process that exists under another user.
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            QDir(Parent + QLatin1Char('/') + name).removeRecursively();
    }
}

bool EnsurePrivateDir(const QString &Path) {
    const QByteArray p = QFile::encodeName(Path);
    if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    // mkdir also accepts an existing entry, so what is there must be examined; lstat, unlike stat,
    // does not follow a link.
    struct stat st{};
    if (::lstat(p.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false; // a link or someone else's folder: not ours to use
    if ((st.st_mode & 077) != 0 && ::chmod(p.constData(), 0700) != 0)
        return false;
    return true;
}
} // namespace

namespace AppDirs {

QString ExePath() {
    {
        QMutexLocker lock(&gLock);
        if (!gExeOverride.isEmpty())
            return gExeOverride;
    }
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return QString();
    return QFile::decodeName(QByteArray(buf, int(n)));
}

QString ProgramDir() { return QFileInfo(ExePath()).absolutePath(); }

QString ProgramDirSlash() { return ProgramDir() + QLatin1Char('/'); }

QString MainIniPath() { return ExePath() + QStringLiteral(".ini"); }

void SetExePathForTests(const QString &Path) {
    QMutexLocker lock(&gLock);
    gExeOverride = Path;
}

QString PrivateTempDir() {
    QString root;
    {
        QMutexLocker lock(&gLock);
        root = gTempRootOverride;
    }
    if (root.isEmpty())
        root = QDir::tempPath();
    const QString dir = root + QStringLiteral("/kalvora-%1").arg(::geteuid());
    return EnsurePrivateDir(dir) ? dir : QString();
}

QString KalvoraTempDir() {
    // Must come before gLock is taken here: PrivateTempDir locks the same non-recursive mutex.
    const QString base = PrivateTempDir();
    if (base.isEmpty())
        return QString();
    // One folder per running instance: two instances of one user would
    // otherwise overwrite each other's copies (the player's file, a trim's).
    const QString parent = base + QStringLiteral("/Orvanta/Kalvora");
    const QString dir = parent + QStringLiteral("/run-%1").arg(qint64(::getpid()));
    QMutexLocker lock(&gLock);
    // Differs on the first call and after a test moves the root, so the clearing is not repeated
    // on each call.
    if (gInstanceDir != dir) {
        QDir().mkpath(parent);
        ClearEndedInstances(parent);
        gInstanceDir = dir;
    }
    QDir().mkpath(dir);
    return dir;
}

void SetTempRootForTests(const QString &Path) {
    QMutexLocker lock(&gLock);
    gTempRootOverride = Path;
}

} // namespace AppDirs
