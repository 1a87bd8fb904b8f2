#pragma once
// Helpers of the file-server tests: settings for each rig server, a test
// folder of its own per test, and servers a test starts and stops itself.

#include "files/fileserver.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>
#include <atomic>
#include <csignal>

// A name no other call of this run and no other test process gives: a test
// run again in the same process (repeated, or a case of a table) never finds
// the folder of the run before.
inline QString UniqueName(const char *Tag) {
    static std::atomic<int> calls{0};
    return QStringLiteral("t-%1-%2-%3")
        .arg(QString::fromLatin1(Tag))
        .arg(QCoreApplication::applicationPid())
        .arg(++calls);
}

inline TFileServerSettings RigSettings(int Mode, const char *PortVar, bool Ftps = false) {
    TFileServerSettings s;
    s.Mode = Mode;
    s.Host = RigEnv("KV_FTP_HOST");
    s.Port = RigEnv(PortVar).toInt();
    s.User = RigEnv("KV_FTP_USER");
    s.Password = RigEnv("KV_FTP_PASS");
    s.FTPS = Ftps;
    s.FTPRoot = "/";
    s.FTPInitial = "/";
    return s;
}

// A write as the program's jobs make it (the file tab's upload and rename):
// the write routine on a background session of its own, from the settings
// the main session hands its workers. Yes: the presenter's yes to replacing To.
inline TServerWriteResult JobWrite(const TFileServer &Fs, TWriteKind Kind, const QString &From, const QString &To,
                                   std::optional<TReplaceConsent> Yes = std::nullopt) {
    TServerWrite w;
    w.Kind = Kind;
    w.From = From;
    w.To = To;
    if (Yes)
        w.TakeConsent(std::move(*Yes));
    return BgServerWrite(Fs.BgSettings(), w);
}
inline bool JobUpload(const TFileServer &Fs, const QString &Local, const QString &To) {
    return JobWrite(Fs, TWriteKind::Upload, Local, To).Ok();
}

inline void WriteKnownHosts(const TProgramDir &Dir, const QString &Text) { Dir.WriteText("sftp_known_hosts", Text); }

inline QByteArray RandomBytes(int N, int Seed) {
    QByteArray b(N, '\0');
    quint32 x = quint32(Seed) * 2654435761u + 1;
    for (int i = 0; i < N; ++i) {
        x = x * 1664525u + 1013904223u;
        b[i] = char(x >> 24);
    }
    return b;
}

inline bool WriteFile(const QString &Path, const QByteArray &Data) {
    QFile f(Path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(Data) == Data.size();
}

inline QByteArray ReadFile(const QString &Path) {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline int CountLines(const QString &Text, const QString &Needle) {
    int n = 0;
    for (const QString &l : Text.split('\n'))
        if (l.contains(Needle))
            ++n;
    return n;
}

// Waits (bounded) until a loopback port accepts or refuses connections.
inline bool PortOpen(int Port) {
    QTcpSocket s;
    s.connectToHost("127.0.0.1", quint16(Port));
    return s.waitForConnected(200);
}
inline bool WaitPort(int Port, bool Open) {
    for (int i = 0; i < 200; ++i) {
        if (PortOpen(Port) == Open)
            return true;
        QThread::msleep(25);
    }
    return false;
}

// A server started by the test itself, stopped by its PID (and the
// per-connection children it forked).
class TOwnServer {
public:
    ~TOwnServer() { Stop(); }
    bool Start(const QString &Program, const QStringList &Args, int Port) {
        FPort = Port;
        FProc.setProgram(Program);
        FProc.setArguments(Args);
        FProc.start();
        return FProc.waitForStarted(5000) && WaitPort(Port, true);
    }
    void Stop() {
        if (FProc.state() == QProcess::NotRunning)
            return;
        const qint64 pid = FProc.processId();
        for (qint64 c : Descendants(pid))
            ::kill(pid_t(c), SIGKILL);
        FProc.kill();
        FProc.waitForFinished(5000);
        WaitPort(FPort, false);
    }
    qint64 Pid() const { return FProc.processId(); }
    static QList<qint64> Descendants(qint64 Pid) {
        QList<qint64> out, todo{Pid};
        const QStringList procs = QDir("/proc").entryList(QDir::Dirs);
        while (!todo.isEmpty()) {
            const qint64 p = todo.takeFirst();
            for (const QString &d : procs) {
                bool ok = false;
                const qint64 c = d.toLongLong(&ok);
                if (!ok)
                    continue;
                QFile f("/proc/" + d + "/stat");
                if (!f.open(QIODevice::ReadOnly))
                    continue;
                const QByteArray st = f.readAll();
                const int close = st.lastIndexOf(')');
                const QList<QByteArray> parts = st.mid(close + 2).split(' ');
                if (parts.size() > 1 && parts[1].toLongLong() == p) {
                    out.append(c);
                    todo.append(c);
                }
            }
        }
        return out;
    }

private:
    QProcess FProc;
    int FPort = 0;
};
