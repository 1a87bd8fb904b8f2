#pragma once
// An FTP server of a test's own: a pyftpdlib script, which gives the server
// the behaviour the test needs, run by python3 with the server's home folder
// and the test's further arguments. The script prints its port as its first
// line. The server stops when this object goes.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class TPyFtpServer {
public:
    explicit TPyFtpServer(QByteArray Script);
    ~TPyFtpServer();
    TPyFtpServer(const TPyFtpServer &) = delete;
    TPyFtpServer &operator=(const TPyFtpServer &) = delete;

    // Args follow the home folder on the script's command line. False, with
    // Why, when the server did not come up with its port.
    bool Start(QString &Why, const QStringList &Args = {});
    int Port() const { return FPort; }
    // The folder the server serves.
    QString Home() const { return FTmp.filePath(QStringLiteral("home")); }
    // A file beside the home folder, out of the server's reach (a control
    // file the script reads, for one).
    QString Aside(const QString &Name) const { return FTmp.filePath(Name); }

private:
    QByteArray FScript;
    QTemporaryDir FTmp;
    QProcess FProc;
    int FPort = 0;
};
