#include "updstart.h"

#include "updmanifest.h"

#include <QDeadlineTimer>
#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace UpdManifest {

QByteArray TakenOverLine(quint64 Release) {
    return QByteArrayLiteral("KV-UPDATE: taken over ") + ReleaseText(Release).toLatin1() + '\n';
}

namespace {
// Writes Line whole on Fd and closes it; false when no one reads it any more.
bool WriteLineAndClose(int Fd, const QByteArray &line) {
    bool ok = ::fcntl(Fd, F_SETFD, FD_CLOEXEC) == 0;
    for (qsizetype done = 0; ok && done < line.size();) {
        const ssize_t w = ::write(Fd, line.constData() + done, size_t(line.size() - done));
        if (w < 0 && errno == EINTR)
            continue;
        ok = w > 0;
        done += w > 0 ? w : 0;
    }
    if (Fd >= 0)
        ::close(Fd);
    return ok;
}

const QByteArray RefusedHead = QByteArrayLiteral("KV-UPDATE: refused ");
} // namespace

bool ConfirmTakenOver(int Fd, quint64 Release) { return WriteLineAndClose(Fd, TakenOverLine(Release)); }

QByteArray RefusedLine(const QString &Why) {
    // One line of printable text, short enough for the program's read.
    QByteArray why = Why.toUtf8().left(200);
    for (char &c : why)
        if (uchar(c) < 0x20 || c == 0x7f)
            c = '?';
    return RefusedHead + why + '\n';
}

void RefuseTakeOver(int Fd, const QString &Why) { WriteLineAndClose(Fd, RefusedLine(Why)); }

namespace {
QString ErrnoText(int Err) { return QString::fromLocal8Bit(std::strerror(Err)); }

// Owns a descriptor.
struct TFd {
    int Fd = -1;
    ~TFd() {
        if (Fd >= 0)
            ::close(Fd);
    }
};

// Spawns Command with the pipe's writing end as ConfirmFd; the id or -1 (Error set).
pid_t Spawn(const TUpdateCommand &C, int WriteEnd, int &Error) {
    QList<QByteArray> args{QFile::encodeName(C.Program), QByteArrayLiteral("--confirm-fd"),
                           QByteArray::number(ConfirmFd), QByteArrayLiteral("--release"),
                           ReleaseText(C.Release).toLatin1()};
    for (const QString &a : C.Args)
        args << a.toLocal8Bit();
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const QByteArray dir = QFile::encodeName(C.Dir);

    posix_spawn_file_actions_t fa;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&fa);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_adddup2(&fa, WriteEnd, ConfirmFd);
    posix_spawn_file_actions_addchdir_np(&fa, dir.constData());
    // A session of its own: it outlives the program, whatever ends the
    // program's terminal or group; no signal blocked or ignored on the way.
    sigset_t none, dflt;
    sigemptyset(&none);
    sigemptyset(&dflt);
    sigaddset(&dflt, SIGPIPE);
    sigaddset(&dflt, SIGCHLD);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &dflt);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    Error = ::posix_spawn(&pid, argv[0], &fa, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    return Error == 0 ? pid : -1;
}
} // namespace

std::optional<TUpdateConfirmed> StartUpdate(const TUpdateCommand &C, QString &Why) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        Why = QStringLiteral("Update could not be started: ") + ErrnoText(errno);
        return std::nullopt;
    }
    TFd rd{fds[0]}, wr{fds[1]};
    // The writing end must not sit where the child puts it (a dup onto
    // itself would keep its close-on-exec).
    if (wr.Fd == ConfirmFd) {
        wr.Fd = ::fcntl(fds[1], F_DUPFD_CLOEXEC, ConfirmFd + 1);
        ::close(fds[1]);
        if (wr.Fd < 0) {
            Why = QStringLiteral("Update could not be started: ") + ErrnoText(errno);
            return std::nullopt;
        }
    }
    int err = 0;
    const pid_t pid = Spawn(C, wr.Fd, err);
    ::close(wr.Fd);
    wr.Fd = -1;
    if (pid < 0) {
        Why = QStringLiteral("Update could not be started: ") + ErrnoText(err);
        return std::nullopt;
    }

    // Its line, its end (the pipe closes with it), or the end of the wait.
    QByteArray got;
    bool ended = false;
    const QDeadlineTimer dl(C.WaitMs);
    while (!got.contains('\n') && got.size() < 256 && !ended) {
        pollfd p{rd.Fd, POLLIN, 0};
        const int n = ::poll(&p, 1, int(qMax<qint64>(0, dl.remainingTime())));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        char buf[256];
        const ssize_t k = ::read(rd.Fd, buf, sizeof buf);
        if (k < 0 && errno == EINTR)
            continue;
        ended = k <= 0;
        if (k > 0)
            got.append(buf, k);
    }
    const qsizetype eol = got.indexOf('\n');
    if (eol >= 0 && got.left(eol + 1) == TakenOverLine(C.Release))
        return TUpdateConfirmed(C.Release);

    // Not taken over: Update is ended before it could touch anything (it
    // waits for this process to end before it installs), with whatever it
    // started (its session's group), and reaped.
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
        ;
    if (eol >= 0 && got.startsWith(RefusedHead))
        Why = QStringLiteral("Update did not take the update over: ") +
              QString::fromUtf8(got.mid(RefusedHead.size(), eol - RefusedHead.size()));
    else if (eol >= 0)
        Why = QStringLiteral("Update answered something else than that it took the update over");
    else if (ended && WIFEXITED(status))
        Why = QStringLiteral("Update ended before it took the update over (exit code %1)").arg(WEXITSTATUS(status));
    else if (ended)
        Why = QStringLiteral("Update ended before it took the update over");
    else
        Why = QStringLiteral("Update did not take the update over within %1 s").arg(C.WaitMs / 1000);
    return std::nullopt;
}

} // namespace UpdManifest
