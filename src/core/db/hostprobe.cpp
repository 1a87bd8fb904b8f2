/*
 * Decides whether a host is worth connecting to, from a trial TCP connect within a time bound and
 * a table of hosts that failed lately. HostUsable asks the table first, probes when no block is in
 * force and stores the outcome; HostProbeAsync probes and stores in a task without asking the
 * table. The table is used under SharedLock(), but the probe runs outside it, so a slow host does
 * not hold up other callers. Two callers may thus probe one host at once, and the result stored
 * last stands.
 */
#include "hostprobe.h"
#include "core/threadwait.h"

#include "core/clock.h"
#include "core/log.h"
#include "core/endjobs.h"
#include "core/netpool.h"
#include "namelookup.h"
#include "sharedlock.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QMutexLocker>
#include <QTcpSocket>

namespace {
// Key -> monotonic millisecond until which the host counts as down.
QHash<QString, qint64> &HostFailCache() {
    // The hash has no locking of its own: hold SharedLock() for as long as the returned reference
    // or an iterator into it is used.
    static QHash<QString, qint64> cache;
    return cache;
}
} // namespace

// Spellings share one entry: " DB01 " with port 3306 gives "db01:3306". A name and its numeric
// address remain two entries.
QString HostKey(const QString &Host, int Port) {
    return Host.trimmed().toLower() + QLatin1Char(':') + QString::number(Port);
}

bool HostProbe(const QString &Host, int Port, int TimeoutMs) {
    // A port the 16 bits of TCP cannot hold would probe another port.
    if (Port <= 0 || Port > 65535)
        return false;
    try {
        // The name first, within the same bound: Qt's own lookup inside
        // connectToHost would not be.
        const QDeadlineTimer deadline(TimeoutMs);
        const TNameLookup name = LookupHostName(Host, TimeoutMs);
        if (!name.Ok)
            return false;
        for (const QHostAddress &address : name.Addresses) {
            // All addresses share one bound: if lookup and first address use up 2000 of 2500 ms,
            // the second gets 500.
            const qint64 left = deadline.remainingTime();
            if (left <= 0)
                return false;
            QTcpSocket socket;
            socket.connectToHost(address, static_cast<quint16>(Port));
            const bool connected = WaitSocketConnected(socket, int(left), "HostProbe");
            socket.abort(); // nothing is sent or read
            if (connected)
                return true;
        }
        return false;
    } catch (...) {
        return false;
    }
}

bool HostBlocked(const QString &Host, int Port) {
    if (Host.trimmed().isEmpty())
        return false;
    const QString key = HostKey(Host, Port);
    QMutexLocker lock(&SharedLock());
    auto it = HostFailCache().find(key);
    if (it == HostFailCache().end())
        return false;
    // An entry blocks while its end lies in the future; an expired one is dropped here, when its
    // host is next asked about.
    if (it.value() > Clock().MonotonicMs())
        return true;
    HostFailCache().erase(it);
    return false;
}

void HostRemember(const QString &Host, int Port, bool Failed, int Seconds) {
    const QString key = HostKey(Host, Port);
    QMutexLocker lock(&SharedLock());
    // A new failure replaces the old end, even with an earlier one. Seconds is widened before the
    // multiplication so that it cannot overflow an int.
    if (Failed)
        HostFailCache().insert(key, Clock().MonotonicMs() + qint64(Seconds) * 1000);
    else
        HostFailCache().remove(key);
}

void HostFailCacheClear() {
    QMutexLocker lock(&SharedLock());
    HostFailCache().clear();
}

bool HostUsable(const QString &Host, int Port, int TimeoutMs) {
    // Nothing configured that could be probed: the caller's own connect decides.
    if (Host.trimmed().isEmpty() || Port <= 0)
        return true;
    if (Port > 65535) {
        WriteLog(false, QStringLiteral("KvxShared"), QStringLiteral("HostUsable"), QStringLiteral("port out of range"),
                 Host + QLatin1Char(':') + QString::number(Port));
        return false;
    }
    // A blocked host is refused without a log entry; only a probe that really failed writes one.
    if (HostBlocked(Host, Port))
        return false;
    const bool ok = HostProbe(Host, Port, TimeoutMs);
    HostRemember(Host, Port, !ok, HostUsableFailSeconds);
    if (!ok)
        WriteLog(true, QStringLiteral("KvxShared"), QStringLiteral("HostUsable"),
                 QStringLiteral("Server antwortet nicht, kein Verbindungsversuch"),
                 Host + QLatin1Char(':') + QString::number(Port));
    return ok;
}

void HostProbeAsync(const QString &Host, int Port) {
    if (Host.trimmed().isEmpty() || Port <= 0 || Port > 65535)
        return;
    const QString host = Host; // the task's own copy
    TEndJobs::StartShort([host, Port]() {
        try {
            const bool ok = HostProbe(host, Port, HostProbeTimeoutMs);
            HostRemember(host, Port, !ok, HostAsyncFailSeconds);
        } catch (...) {
        }
    });
}
