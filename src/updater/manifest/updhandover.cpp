/*
 * Keeps a small text record in one folder, one keyword per line: "release", then "reason" and
 * "said" where they apply. Build makes the text and ReadHandOver takes it apart, so the two must
 * agree on the keywords. A reason is added by reading the record, changing it and writing it whole
 * again. Nothing stays in memory between calls.
 */
#include "updhandover.h"

#include "updmanifest.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace UpdManifest {

namespace {
// Enough for whatever Build makes: 32 bytes of release line, 7 + 3 * 512 + 1 = 1544 of reason and
// 5 of "said", 1581 at most.
constexpr qsizetype kMaxRecord = 4096;

QByteArray PathOf(const QString &Dir) {
    return QFile::encodeName((Dir.endsWith(QLatin1Char('/')) ? Dir : Dir + QLatin1Char('/')) + HandOverName());
}

// One line of text: no line breaks or control characters, bounded.
QByteArray Line(const QString &Text) {
    // Blanks in place of line breaks keep a reason from adding lines of its own: "a", a line break
    // and "release 9" become "a release 9" in the reason line.
    QString t = Text.left(512);
    for (QChar &c : t)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
    return t.toUtf8();
}

QByteArray Build(const THandOver &H) {
    QByteArray out = "release " + ReleaseText(H.Release).toLatin1() + '\n';
    if (!H.Reason.isEmpty())
        out += "reason " + Line(H.Reason) + '\n';
    if (H.Said)
        out += "said\n";
    return out;
}

bool WriteAll(int Fd, const QByteArray &Data) {
    // A short write carries on where it stopped; EINTR tries the same bytes again.
    for (qsizetype done = 0; done < Data.size();) {
        const ssize_t w = ::write(Fd, Data.constData() + done, size_t(Data.size() - done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        done += w;
    }
    return true;
}
} // namespace

QString HandOverName() { return QStringLiteral(".kv-update.handover"); }

bool WriteHandOver(const QString &Dir, const THandOver &H, QString &Error) {
    const QByteArray path = PathOf(Dir);
    // O_NOFOLLOW: a link planted under this name is refused, never written
    // through; O_NONBLOCK: a named pipe there is refused at once below, its
    // open never waits for a reader.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        Error = QStringLiteral("cannot write ") + QFile::decodeName(path) + QStringLiteral(": ") +
                QString::fromLocal8Bit(std::strerror(fd < 0 ? errno : EINVAL));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    const bool ok = WriteAll(fd, Build(H)) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok)
        Error = QStringLiteral("cannot write ") + QFile::decodeName(path);
    return ok;
}

bool ReadHandOver(const QString &Dir, THandOver &H) {
    H = THandOver();
    const int fd = ::open(PathOf(Dir).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    QByteArray text;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        text.resize(kMaxRecord);
        const ssize_t n = ::read(fd, text.data(), size_t(text.size()));
        text.resize(n > 0 ? n : 0);
    }
    ::close(fd);
    bool haveRelease = false;
    for (const QByteArray &l : text.split('\n')) {
        if (l.startsWith("release "))
            haveRelease = ParseRelease(QString::fromLatin1(l.mid(8)), H.Release) && H.Release > 0;
        else if (l.startsWith("reason ") && H.Reason.isEmpty())
            H.Reason = QString::fromUtf8(l.mid(7));
        else if (l == "said")
            H.Said = true;
    }
    return haveRelease;
}

bool AddHandOverReason(const QString &Dir, const QString &Reason) {
    THandOver h;
    if (!ReadHandOver(Dir, h))
        return false;
    h.Reason = Reason;
    // The new reason counts as not told yet, whatever the record said before.
    h.Said = false;
    QString err;
    return WriteHandOver(Dir, h, err);
}

void RemoveHandOver(const QString &Dir) { ::unlink(PathOf(Dir).constData()); }

} // namespace UpdManifest
