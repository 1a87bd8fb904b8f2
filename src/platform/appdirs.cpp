#include "appdirs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <sys/stat.h>
#include <unistd.h>
#include <climits>

namespace {
QMutex gLock;
QString gExeOverride;
QString gTempRootOverride;

bool EnsurePrivateDir(const QString &Path) {
    const QByteArray p = QFile::encodeName(Path);
    if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST)
        return false;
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
    const QString base = PrivateTempDir();
    if (base.isEmpty())
        return QString();
    const QString dir = base + QStringLiteral("/Orvanta/Kalvora");
    QDir().mkpath(dir);
    return dir;
}

void SetTempRootForTests(const QString &Path) {
    QMutexLocker lock(&gLock);
    gTempRootOverride = Path;
}

} // namespace AppDirs
