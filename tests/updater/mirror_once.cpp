// One self-update mirror as a process of its own, so that a test can run two
// at once: mirror-once <program folder> <update folder>, through the rig's
// FTP server (KV_FTP_HOST, KV_FTP_PORT, KV_FTP_USER, KV_FTP_PASS).
//   KV_MIRROR_HOLD=<file>: once it holds the lock, creates <file>.locked and
//                          waits (bounded) until <file> exists.
//   KV_MIRROR_BUSY=<file>: created when the lock is held by someone else.
//   KV_MIRROR_WAIT_MS:     how long to wait for the lock.
// Prints "result=<0|1> refused=<0|1> skipped=<0|1>".
#include "core/log.h"
#include "files/fileserver.h"
#include "files/softupdate.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <cstdio>

namespace {
void Touch(const QString &Path) {
    QFile f(Path);
    f.open(QIODevice::WriteOnly);
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 3)
        return 2;
    const QString prog = a[1];
    SetLogFileName(prog + QStringLiteral("/Kalvora.log"));
    LogVerbose = true;

    TFileServerSettings s;
    s.Mode = fmPassive;
    s.Host = qEnvironmentVariable("KV_FTP_HOST");
    s.Port = qEnvironmentVariableIntValue("KV_FTP_PORT");
    s.User = qEnvironmentVariable("KV_FTP_USER");
    s.Password = qEnvironmentVariable("KV_FTP_PASS");
    TFileServer fs;
    fs.Configure(s);

    TSoftUpdate upd(fs, prog + QLatin1Char('/'), prog + QStringLiteral("/Kalvora"), UpdManifest::BuiltInPublicKey(),
                    UpdManifest::OwnRelease());
    if (qEnvironmentVariableIsSet("KV_MIRROR_WAIT_MS"))
        upd.SetLockWaitMs(qEnvironmentVariableIntValue("KV_MIRROR_WAIT_MS"));
    const QString hold = qEnvironmentVariable("KV_MIRROR_HOLD"), busy = qEnvironmentVariable("KV_MIRROR_BUSY");
    upd.SetStageHook([&](TSoftUpdate::TStage Stage) {
        if (Stage == TSoftUpdate::TStage::LockBusy && !busy.isEmpty())
            Touch(busy);
        if (Stage == TSoftUpdate::TStage::Locked && !hold.isEmpty()) {
            Touch(hold + QStringLiteral(".locked"));
            QDeadlineTimer dl(60000);
            while (!QFile::exists(hold) && !dl.hasExpired())
                QThread::msleep(10);
        }
    });
    const bool result = upd.FTPSoftUpdate(a[2]);
    std::printf("result=%d refused=%d skipped=%d\n", int(result), int(upd.Refused()), int(upd.Skipped()));
    return 0;
}
