/*
 * Writes the script into the temporary folder, runs it with python3 and takes the first line it
 * prints as the port.
 */
#include "pyftpserver.h"

#include <QDir>
#include <QFile>
#include <utility>

TPyFtpServer::TPyFtpServer(QByteArray Script) : FScript(std::move(Script)) {}

TPyFtpServer::~TPyFtpServer() {
    // Waiting for the killed process lets it end before FTmp removes the folder it works in.
    if (FProc.state() != QProcess::NotRunning) {
        FProc.kill();
        FProc.waitForFinished(5000);
    }
}

bool TPyFtpServer::Start(QString &Why, const QStringList &Args) {
    const QString script = Aside(QStringLiteral("server.py"));
    QFile f(script);
    if (!FTmp.isValid() || !QDir().mkpath(Home()) || !f.open(QIODevice::WriteOnly) ||
        f.write(FScript) != FScript.size()) {
        Why = QStringLiteral("no temp folder");
        return false;
    }
    // Closing flushes the buffered script, so python3 reads it whole.
    f.close();
    FProc.setProgram(QStringLiteral("/usr/bin/python3"));
    FProc.setArguments(QStringList{script, Home()} + Args);
    FProc.start();
    if (!FProc.waitForStarted(5000)) {
        Why = QStringLiteral("python3 did not start");
        return false;
    }
    // The port line, or the end of a script that failed.
    for (int i = 0; i < 100 && !FProc.canReadLine(); ++i)
        if (!FProc.waitForReadyRead(100) && FProc.state() == QProcess::NotRunning)
            break;
    // An empty or non-numeric line becomes 0, which counts as a failed start.
    FPort = FProc.readLine().trimmed().toInt();
    if (FPort <= 0)
        Why = QStringLiteral("server did not start: ") + QString::fromLocal8Bit(FProc.readAllStandardError());
    return FPort > 0;
}
