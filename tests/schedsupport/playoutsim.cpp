/*
 * Runs the simulator as a child process and talks to it over loopback HTTP. The constructor waits
 * for a first output line such as "PORT 8123" and sets the main instance only if the port isn't
 * zero, so callers check Running() first. Control() sends orders there, and Recorded() splits one
 * such reply. The destructor clears the main instance before it stops the process.
 */
#include "playoutsim.h"

#include "backend/bossinstances.h"
#include "backend/httptransport.h"

#include <QStringList>

TPlayoutSim::TPlayoutSim() {
    const QString exe = qEnvironmentVariable("KV_PLAYOUT_SIM", QStringLiteral(KV_PLAYOUT_SIM_PATH));
    FProc.setProgram(exe);
    FProc.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--password"), Password()});
    FProc.setProcessChannelMode(QProcess::SeparateChannels);
    FProc.start();
    if (!FProc.waitForStarted(10000))
        return;
    QByteArray out;
    while (!out.contains('\n') && FProc.waitForReadyRead(10000))
        out += FProc.readAllStandardOutput();
    const QByteArray line = out.left(out.indexOf('\n')).trimmed();
    if (line.startsWith("PORT "))
        FPort = quint16(line.mid(5).toUInt());
    if (FPort) {
        SetBossInstance(false, TBossInstance{Site(), QString(), Password()});
        SetBossInstance(true, TBossInstance{});
    }
}

TPlayoutSim::~TPlayoutSim() {
    SetBossInstance(false, TBossInstance{});
    if (FProc.state() != QProcess::NotRunning) {
        FProc.terminate();
        if (!FProc.waitForFinished(5000)) {
            FProc.kill();
            FProc.waitForFinished(5000);
        }
    }
}

QString TPlayoutSim::Control(const QString &Query) const {
    const THttpResult r = HttpTransport().Get((Site() + QStringLiteral("/__control?") + Query).toUtf8());
    return QString::fromUtf8(r.Body);
}

QStringList TPlayoutSim::Recorded() const {
    const QString text = Control(QStringLiteral("requests"));
    // Splitting an empty text would give one empty entry, and no requests would count as one.
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}
