/*
 * Runs the playout simulator as a child process for the lifetime of one object and steers it over
 * HTTP. The constructor starts it and takes the port from its output; port 0 means that it is not
 * running. Install enters it as a backend instance, and the destructor clears that entry before it
 * kills the process.
 */
#include "playoutsim.h"

#include "backend/curltransport.h"
#include "core/entrykinds.h"

TPlayoutSim::TPlayoutSim(const QString &User, const QString &Password) : FUser(User), FPassword(Password) {
    QString exe = qEnvironmentVariable("KV_PLAYOUT_SIM");
#ifdef KV_PLAYOUT_SIM_DEFAULT
    if (exe.isEmpty())
        exe = QStringLiteral(KV_PLAYOUT_SIM_DEFAULT);
#endif
    if (exe.isEmpty())
        return;
    FProc.setProgram(exe);
    FProc.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--user"), User,
                        QStringLiteral("--password"), Password});
    FProc.start();
    if (!FProc.waitForStarted(10000))
        return;
    QByteArray out;
    // Output may arrive in pieces, so reading goes on until a newline or ten silent seconds. "PORT
    // 8123" then gives 8123.
    while (!out.contains('\n') && FProc.waitForReadyRead(10000))
        out += FProc.readAllStandardOutput();
    if (out.startsWith("PORT "))
        FPort = quint16(out.mid(5).trimmed().toUInt());
}

void TPlayoutSim::Install(bool Local) {
    SetBossInstance(Local, Instance());
    FInstalled = Local ? 1 : 0;
}

TPlayoutSim::~TPlayoutSim() {
    if (FInstalled >= 0)
        SetBossInstance(FInstalled == 1, TBossInstance{});
    if (FProc.state() != QProcess::NotRunning) {
        FProc.kill();
        FProc.waitForFinished(5000);
    }
}

QString TPlayoutSim::Control(const QString &Query) const {
    TCurlTransport t;
    const THttpResult r = t.Get((Site() + QStringLiteral("/__control?") + Query).toUtf8());
    return QString::fromUtf8(r.Body);
}

QStringList TPlayoutSim::Requests() const {
    const QString s = Control(QStringLiteral("requests"));
    return s.isEmpty() ? QStringList() : s.split(QLatin1Char('\n'));
}

void TPlayoutSim::NextAnswer(const QString &Text) const {
    // Encoded so that characters such as & stay part of the answer.
    Control(QStringLiteral("answer=") + URLEncodeUTF8(Text));
}
