/*
 * Keeps the list of waiting takes as a JSON array on disk, which is the only shared state: no list
 * is held in memory, and every call reads it again. A change goes through one path: take the lock
 * file, read with Takes(), edit the copy, write it back with Save(). Plain reads skip the lock. A
 * worker calls Claim() to mark takes as its own, and Release() gives those marks back;
 * ClaimLives() decides whether another instance's mark still counts.
 */
#include "pendingtakes.h"

#include "core/log.h"
#include "platform/appdirs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSysInfo>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace {
const QString Unit = QStringLiteral("AudioPlayer");
// How long a change waits for another instance's change of the list.
constexpr int LockWaitMs = 5000;
// A claim from another machine that was not renewed this long is given up.
constexpr qint64 ForeignClaimSecs = 3600;

// FOwner and ClaimLives both take the name from here, so a claim written on this machine compares
// equal to it later, with the fallback name too.
QString HostName() {
    const QString h = QSysInfo::machineHostName();
    return h.isEmpty() ? QStringLiteral("host") : h;
}

// Whether the instance that wrote Claim still runs.
bool ClaimLives(const QString &Claim, qint64 ClaimTime, qint64 Now) {
    // A claim reads "host pid run". Anything that does not split into exactly three parts counts
    // as ended, so its take can be claimed.
    const QStringList parts = Claim.split(QLatin1Char(' '));
    if (parts.size() != 3)
        return false;
    // A pid means nothing on another machine, so only the age counts there: a claim 3599 s old
    // still holds, one of 3600 s does not.
    if (parts.at(0) != HostName())
        return Now - ClaimTime < ForeignClaimSecs;
    bool ok = false;
    const qint64 pid = parts.at(1).toLongLong(&ok);
    if (!ok || pid <= 0)
        return false;
    // Signal 0 sends nothing and only asks whether the process exists. EPERM means that it exists
    // but belongs to another user, so the claim holds.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}
} // namespace

// The random last part, in base 36, tells two objects within one process apart, which host and pid
// alone would not.
TPendingTakes::TPendingTakes(const QString &Folder)
    : FFolder(Folder),
      FOwner(HostName() + QLatin1Char(' ') + QString::number(::getpid()) + QLatin1Char(' ') +
             QString::number(QRandomGenerator::system()->generate64(), 36)) {}

QString TPendingTakes::DefaultFolder() { return AppDirs::ProgramDir() + QStringLiteral("/PendingTakes"); }

QString TPendingTakes::ListFile() const { return FFolder + QStringLiteral("/takes.json"); }

bool TPendingTakes::Lock(QLockFile &Lock) const
{
    // Another instance of the program may change the list at the same time:
    // each change reads and writes it under the lock.
    Lock.setStaleLockTime(30000);
    int wait = LockWaitMs;
    // 0 means that no deadline is set. With one set, the wait is what remains of it, between 0 and
    // 5000 ms: 1200 ms left waits 1200, 9 s left waits 5000, and a deadline already past tries the
    // lock once without waiting.
    if (const qint64 at = FGiveUpAt->load(); at != 0) {
        QDeadlineTimer end;
        end.setDeadline(at);
        wait = int(qBound<qint64>(0, end.remainingTime(), qint64(LockWaitMs)));
    }
    // The folder comes first, because the lock file lies in it.
    if (QDir().mkpath(FFolder) && Lock.tryLock(wait))
        return true;
    WriteLog(false, Unit, QStringLiteral("PendingTakes"),
             QStringLiteral("list not locked, error=%1").arg(int(Lock.error())), ListFile());
    return false;
}

// Needs no lock: Save replaces the file in one step, so a reader gets the old list or the new one.
// A list that cannot be opened reads as empty.
QList<TPendingTake> TPendingTakes::Takes() const
{
    QList<TPendingTake> out;
    QFile f(ListFile());
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QJsonArray a = QJsonDocument::fromJson(f.readAll()).array();
    for (const QJsonValue &v : a) {
        const QJsonObject o = v.toObject();
        TPendingTake t;
        t.File = o.value(QStringLiteral("file")).toString();
        t.Name = o.value(QStringLiteral("name")).toString();
        t.Dir = o.value(QStringLiteral("dir")).toString();
        t.Ext = o.value(QStringLiteral("ext")).toString();
        // JSON numbers are doubles, which hold whole numbers exactly up to 2^53, far beyond the
        // frames of a take.
        t.Frames = int64_t(o.value(QStringLiteral("frames")).toDouble());
        t.Rate = o.value(QStringLiteral("rate")).toInt(44100);
        t.Incomplete = o.value(QStringLiteral("incomplete")).toBool();
        t.Claim = o.value(QStringLiteral("claim")).toString();
        t.ClaimTime = qint64(o.value(QStringLiteral("claimtime")).toDouble());
        if (!t.File.isEmpty())
            out << t;
    }
    return out;
}

bool TPendingTakes::Contains(const QString &File) const
{
    for (const TPendingTake &t : Takes())
        if (t.File == File)
            return true;
    return false;
}

// The caller must hold the lock from its Takes() until this returns; otherwise a change made by
// another instance in between would be overwritten.
bool TPendingTakes::Save(const QList<TPendingTake> &Takes) const
{
    QJsonArray a;
    for (const TPendingTake &t : Takes)
        a.append(QJsonObject{{QStringLiteral("file"), t.File},
                             {QStringLiteral("name"), t.Name},
                             {QStringLiteral("dir"), t.Dir},
                             {QStringLiteral("ext"), t.Ext},
                             {QStringLiteral("frames"), double(t.Frames)},
                             {QStringLiteral("rate"), t.Rate},
                             {QStringLiteral("incomplete"), t.Incomplete},
                             {QStringLiteral("claim"), t.Claim},
                             {QStringLiteral("claimtime"), double(t.ClaimTime)}});
    // Written whole or not at all: a list cut off would lose takes.
    QSaveFile f(ListFile());
    if (!QDir().mkpath(FFolder) || !f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(a).toJson()) < 0 ||
        !f.commit()) {
        WriteLog(false, Unit, QStringLiteral("PendingTakes"), QStringLiteral("list not written: ") + f.errorString(),
                 ListFile());
        return false;
    }
    return true;
}

void TPendingTakes::GiveUpBy(const QDeadlineTimer &Deadline)
{
    // A deadline of 0 is stored as 1, since 0 would read as no deadline and bring the full wait
    // back.
    FGiveUpAt->store(Deadline.isForever() ? 0 : qMax<qint64>(1, Deadline.deadline()));
}

bool TPendingTakes::Add(TPendingTake &Take, bool Move)
{
    // The path before the move is needed twice: to drop an entry made while the take was still
    // being written there, and to move the file back when the list cannot be saved.
    const QString was = Take.File;
    // The move and the list change go together: a take moved while the list
    // cannot be written would leave its entry naming a file that is gone.
    QLockFile lock(LockFile());
    if (!Lock(lock)) {
        WriteLog(false, Unit, QStringLiteral("PendingTakes"), QStringLiteral("take could not be listed"),
                 Take.File + QStringLiteral(" -> ") + Take.Name);
        return false;
    }
    bool kept = !Move && QFileInfo::exists(Take.File);
    if (Move && QDir().mkpath(FFolder) && QFileInfo::exists(Take.File)) {
        const QString target = FFolder + QLatin1Char('/') + QFileInfo(Take.File).fileName();
        if (QFileInfo(Take.File).absoluteFilePath() == QFileInfo(target).absoluteFilePath()) {
            // A file already standing under the target name is not overwritten: kept stays false,
            // and the take is listed under its old path.
            kept = true;
        } else if (!QFileInfo::exists(target) && (QFile::rename(Take.File, target) || QFile::copy(Take.File, target))) {
            // A copy across file systems leaves the original: it goes only
            // once the copy is whole.
            if (QFileInfo::exists(Take.File) && QFileInfo(target).size() == QFileInfo(Take.File).size())
                QFile::remove(Take.File);
            Take.File = target;
            kept = true;
        }
    }
    QList<TPendingTake> all = Takes();
    // Either path may be listed already; dropping both leaves one entry for the take.
    all.erase(std::remove_if(all.begin(), all.end(),
                             [&](const TPendingTake &t) { return t.File == Take.File || t.File == was; }),
              all.end());
    Take.Claim = FOwner;
    Take.ClaimTime = QDateTime::currentSecsSinceEpoch();
    all << Take;
    const bool listed = Save(all);
    if (!listed && Take.File != was && QFile::rename(Take.File, was))
        Take.File = was; // back where its entry names it
    WriteLog(kept && listed, Unit, QStringLiteral("PendingTakes"),
             kept ? QStringLiteral("take waits for its upload") : QStringLiteral("take could not be moved"),
             Take.File + QStringLiteral(" -> ") + Take.Name);
    return kept && listed;
}

void TPendingTakes::Change(const std::function<bool(QList<TPendingTake> &)> &Edit)
{
    if (!QFileInfo::exists(ListFile()))
        return; // nothing listed: no folder is made for it
    QLockFile lock(LockFile());
    if (!Lock(lock))
        return;
    // Read only now, under the lock, so that Edit works on the newest list. When Edit returns
    // false nothing is written.
    QList<TPendingTake> all = Takes();
    if (Edit(all))
        Save(all);
}

void TPendingTakes::Remove(const QString &File)
{
    Change([&File](QList<TPendingTake> &All) {
        return All.removeIf([&File](const TPendingTake &t) { return t.File == File; }) > 0;
    });
}

void TPendingTakes::SetIncomplete(const QString &File)
{
    Change([&File](QList<TPendingTake> &All) {
        for (TPendingTake &t : All)
            if (t.File == File)
                t.Incomplete = true;
        return true;
    });
}

QList<TPendingTake> TPendingTakes::Claim(bool *Ok)
{
    if (Ok)
        *Ok = false;
    if (!QFileInfo::exists(ListFile())) {
        // Nothing listed: no folder is made for it.
        if (Ok)
            *Ok = true;
        return {};
    }
    QLockFile lock(LockFile());
    if (!Lock(lock))
        return Takes();
    QList<TPendingTake> all = Takes();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    bool changed = false;
    for (TPendingTake &t : all) {
        // Own claims are renewed before the checks below, so a take this instance holds stays
        // claimed even when it is incomplete or its file is gone. The new time matters to other
        // machines, which go by age alone: Claim has to be called again within the hour to keep a
        // take from them.
        if (t.Claim == FOwner) {
            t.ClaimTime = now;
            changed = true;
            continue;
        }
        // An empty claim is free at once; ClaimLives is asked only about a claim that names
        // somebody.
        if (t.Incomplete || !QFileInfo::exists(t.File) || (!t.Claim.isEmpty() && ClaimLives(t.Claim, t.ClaimTime, now)))
            continue;
        if (!t.Claim.isEmpty())
            WriteLog(true, Unit, QStringLiteral("PendingTakes"), QStringLiteral("claim taken over from ") + t.Claim,
                     t.File);
        t.Claim = FOwner;
        t.ClaimTime = now;
        changed = true;
    }
    // Without a change there is nothing to write, and that counts as success.
    const bool saved = !changed || Save(all);
    if (Ok)
        *Ok = saved;
    if (!saved) {
        // Nothing claimed: the list as it stands on disk.
        return Takes();
    }
    return all;
}

void TPendingTakes::Release()
{
    Change([this](QList<TPendingTake> &All) {
        bool changed = false;
        for (TPendingTake &t : All)
            if (t.Claim == FOwner) {
                // An empty claim lets the next Claim() of any instance have the take at once,
                // without a check of process or age.
                t.Claim.clear();
                t.ClaimTime = 0;
                changed = true;
            }
        return changed;
    });
}
