#pragma once
// The loopback HTTPS server with recorded replies of the year lookup's web
// services (tests/analysis/yearserver.py), and its rules.

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

class TYearServer {
public:
    // Cert and Key empty: the rig's server certificate (signed by the test CA).
    bool Start(const QString &Dir, const QJsonArray &Rules, QString Cert = QString(), QString Key = QString());
    void SetRules(const QJsonArray &Rules);
    // Every request so far: "path<TAB>user-agent".
    QStringList Requests() const;
    ~TYearServer();
    QString Base() const { return QStringLiteral("https://127.0.0.1:%1").arg(Port); }
    int Port = 0;

private:
    QProcess FProc;
    QString FRules, FLog;
};

// A recorded reply (File below tests/analysis/replies) or a bare status for
// requests whose path contains Contains.
QJsonObject Rule(const QString &Contains, int Status, const QString &File = QString());
// The connection closed without a reply.
QJsonObject Close(const QString &Contains);
