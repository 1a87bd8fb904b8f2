/*
 * Finds running processes by resolving the exe link of each numeric directory in /proc, and
 * signals or probes them by pid.
 */
#include "processes.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <csignal>
#include <climits>
#include <unistd.h>

namespace Processes {

QList<Proc> ListWithPids() {
    QList<Proc> r;
    const QStringList ids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &id : ids) {
        bool ok = false;
        const qint64 pid = id.toLongLong(&ok);
        if (!ok)
            continue;
        char buf[PATH_MAX];
        const QByteArray link = QFile::encodeName(QStringLiteral("/proc/%1/exe").arg(id));
        const ssize_t n = ::readlink(link.constData(), buf, sizeof buf - 1);
        if (n <= 0)
            continue; // not ours to read, or a kernel thread
        // readlink writes no terminating zero, so the length n alone marks the end of the path.
        QString exe = QFile::decodeName(QByteArray(buf, int(n)));
        // A replaced executable shows as "<path> (deleted)".
        if (exe.endsWith(QLatin1String(" (deleted)")))
            exe.chop(10);
        r.append({pid, exe});
    }
    return r;
}

QStringList List() {
    QStringList r;
    for (const auto &p : ListWithPids())
        r << p.Exe;
    return r;
}

bool Terminate(qint64 Pid) {
    // Pid 0 and negative values would make kill address whole process groups, so they are refused.
    return Pid > 0 && ::kill(pid_t(Pid), SIGTERM) == 0;
}

bool Running(qint64 Pid) {
    // Signal 0 delivers nothing and only runs the checks; EPERM still proves that the pid exists.
    return Pid > 0 && (::kill(pid_t(Pid), 0) == 0 || errno == EPERM);
}

} // namespace Processes
