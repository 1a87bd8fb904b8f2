/*
 * Runs a Python HTTPS server as a child process and steers it through two files in the caller's
 * directory: a JSON rule list written here and a request log read back here. Start has to come
 * first, as it sets both paths and the port that Base puts into its URL.
 */
#include "yearreplies.h"

#include "audio/audiofixtures.h"
#include "support/testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

bool TYearServer::Start(const QString &Dir, const QJsonArray &Rules, QString Cert, QString Key)
{
    FRules = Dir + QStringLiteral("/rules.json");
    FLog = Dir + QStringLiteral("/requests.log");
    SetRules(Rules);
    const QString Pki = QFileInfo(RigEnv("KV_TEST_CA")).absolutePath();
    // Key is not looked at by itself: an empty Cert replaces both.
    if (Cert.isEmpty()) {
        Cert = Pki + QStringLiteral("/server.crt");
        Key = Pki + QStringLiteral("/server.key");
    }
    FProc.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral(KV_TEST_SOURCE_DIR "/tests/analysis/yearserver.py"), FRules,
                 QStringLiteral(KV_TEST_SOURCE_DIR "/tests/analysis/replies"), FLog, Cert, Key});
    if (!FProc.waitForStarted(5000))
        return false;
    // The first output line is the port. The wait also ends when the process exits early; the line
    // is then empty, toInt gives 0 and Start returns false.
    if (!WaitFor([&] { return FProc.canReadLine() || FProc.state() != QProcess::Running; }, 10000))
        return false;
    Port = FProc.readLine().trimmed().toInt();
    return Port > 0;
}

void TYearServer::SetRules(const QJsonArray &Rules)
{
    QFile F(FRules);
    if (F.open(QIODevice::WriteOnly | QIODevice::Truncate))
        F.write(QJsonDocument(Rules).toJson());
}

QStringList TYearServer::Requests() const
{
    // Without a readable log the list is empty, just as with no requests.
    QFile F(FLog);
    if (!F.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(F.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TYearServer::~TYearServer()
{
    // kill does not wait for the end, so the process is given up to five seconds to go.
    FProc.kill();
    FProc.waitForFinished(5000);
}

QJsonObject Rule(const QString &Contains, int Status, const QString &File)
{
    QJsonObject O{{QStringLiteral("contains"), Contains}, {QStringLiteral("status"), Status}};
    if (!File.isEmpty())
        O.insert(QStringLiteral("file"), File);
    return O;
}

QJsonObject Close(const QString &Contains)
{
    return {{QStringLiteral("contains"), Contains}, {QStringLiteral("close"), true}};
}
