#pragma once
// Helpers of the admin-tool tests: a database of its own per test on the
// rig's MariaDB (the tools open connections of their own, so temporary
// tables would not be seen), the server's general log of the connections to
// it, a host that records what the tools do with the window, and a folder
// that stands in for the file server in local mode.

#include "../audio/audiofixtures.h"
#include "core/texts/status.h"
#include "library/admin/ui/admintools.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <atomic>
#include <gtest/gtest.h>

// A database made by root over the rig's socket from tests/db/schema.sql,
// granted to the rig's user, dropped at the end.
class TAdminDb {
public:
    TAdminDb() {
        static std::atomic<int> counter{0};
        Name = QStringLiteral("kvadm_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        FConn = QStringLiteral("kvadm-root-") + Name;
    }
    ~TAdminDb() {
        {
            QSqlDatabase db = QSqlDatabase::database(FConn, false);
            if (db.isOpen()) {
                QSqlQuery(db).exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(Name));
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(FConn);
    }
    // False (with a test failure) when the rig's server cannot be used.
    bool Create() {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), FConn);
        db.setHostName(QStringLiteral("localhost"));
        db.setUserName(QStringLiteral("root"));
        db.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + RigEnv("KV_MYSQL_SOCK"));
        if (!db.open()) {
            ADD_FAILURE() << "root over the rig's socket: " << db.lastError().text().toStdString();
            return false;
        }
        const QString user = QStringLiteral("'%1'@'127.0.0.1'").arg(RigEnv("KV_MYSQL_USER"));
        if (!Exec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci").arg(Name)) ||
            !Exec(QStringLiteral("GRANT ALL ON `%1`.* TO %2").arg(Name, user)) ||
            !Exec(QStringLiteral("USE `%1`").arg(Name)))
            return false;
        QFile f(QStringLiteral(KV_TEST_SOURCE_DIR) + QStringLiteral("/tests/db/schema.sql"));
        if (!f.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "schema.sql missing";
            return false;
        }
        QString sql;
        for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
            if (!line.trimmed().startsWith(QLatin1String("--")))
                sql += line + QLatin1Char('\n');
        for (const QString &s : sql.split(QLatin1Char(';')))
            if (!s.trimmed().isEmpty() && !Exec(s))
                return false;
        return true;
    }
    TAdminDbParams Params() const {
        TAdminDbParams p;
        p.Server = RigEnv("KV_MYSQL_HOST");
        p.Port = RigEnv("KV_MYSQL_PORT");
        p.Database = Name;
        p.User = RigEnv("KV_MYSQL_USER");
        p.Password = RigEnv("KV_MYSQL_PASS");
        p.Open = true;
        return p;
    }
    bool Exec(const QString &Sql) {
        QSqlQuery q(QSqlDatabase::database(FConn));
        if (q.exec(Sql))
            return true;
        ADD_FAILURE() << Sql.left(300).toStdString() << ": " << q.lastError().text().toStdString();
        return false;
    }
    QVariantList Column(const QString &Sql) {
        QVariantList out;
        QSqlQuery q(QSqlDatabase::database(FConn));
        if (!q.exec(Sql))
            ADD_FAILURE() << Sql.toStdString() << ": " << q.lastError().text().toStdString();
        while (q.next())
            out << q.value(0);
        return out;
    }
    int Count(const QString &Sql) {
        const QVariantList v = Column(Sql);
        return v.isEmpty() ? -1 : v.first().toInt();
    }
    // The server's general log, into its table; left on for the rest of the
    // rig's run (other tests of this kind may be reading it meanwhile).
    bool LogStatements() {
        return Exec(QStringLiteral("SET GLOBAL log_output = 'TABLE'")) &&
               Exec(QStringLiteral("SET GLOBAL general_log = 'ON'"));
    }
    // What the connections to this database ran, in order: "Query: text"
    // (the driver's "BEGIN WORK", "COMMIT", ...) and "Execute: text" (prepared
    // statements with their values).
    QStringList Logged() {
        const QVariantList ids = Column(QStringLiteral(
            "SELECT thread_id FROM mysql.general_log WHERE command_type = 'Connect' AND "
            "CONVERT(argument USING utf8mb4) LIKE '% on %1 %'").arg(Name));
        QStringList idText;
        for (const QVariant &v : ids)
            idText << v.toString();
        if (idText.isEmpty())
            return {};
        QStringList out;
        QSqlQuery q(QSqlDatabase::database(FConn));
        if (!q.exec(QStringLiteral("SELECT command_type, CONVERT(argument USING utf8mb4) FROM mysql.general_log "
                                   "WHERE thread_id IN (%1) AND command_type IN ('Query', 'Execute')")
                        .arg(idText.join(QLatin1Char(',')))))
            ADD_FAILURE() << q.lastError().text().toStdString();
        while (q.next())
            out << q.value(0).toString() + QStringLiteral(": ") + q.value(1).toString().simplified();
        return out;
    }

    QString Name;

private:
    QString FConn;
};

// What the tools did with the window.
class TFakeAdminHost : public IAdminHost {
public:
    void AdminProgressMarquee() override { Bar << QStringLiteral("marquee"); }
    void AdminProgressRange(int Max) override { Bar << QStringLiteral("range %1").arg(Max); }
    void AdminProgressPosition(int Pos) override {
        ++Positions;
        LastPos = Pos;
    }
    void AdminProgressHide() override { Bar << QStringLiteral("hide"); }
    void StoreAdminLocalPath(const QString &Path) override { StoredPath << Path; }
    bool FTPDoConnect() override {
        ++Connects;
        return true;
    }
    TFileServerSettings BgSettings() const override { return Fs; }
    QWidget *AdminWindowParent() override { return nullptr; }

    TFileServerSettings Fs;
    QStringList Bar, StoredPath;
    int Positions = 0, LastPos = -1, Connects = 0;
};

// Status texts as the voice guide gets them.
class TSaidSink : public IStatusSink {
public:
    TSaidSink() { SetStatusSink(this); }
    ~TSaidSink() override { SetStatusSink(nullptr); }
    QString PanelText() const override { return FText; }
    void SetPanelText(const QString &Text) override { FText = Text; }
    bool SpeechToggleOn() const override { return true; }
    bool SpeechExists() const override { return true; }
    void Speak(const QString &Text, bool) override { Spoken << Text; }
    bool OnAirLocal() const override { return false; }
    bool Said(const QString &Text) const { return Spoken.contains(Text); }
    QStringList Spoken;

private:
    QString FText;
};

// A folder on this computer as the file server: server "/" is drive "E:\".
struct TLocalStation {
    QTemporaryDir Root;
    TFileServerSettings Settings() const {
        TFileServerSettings s;
        s.Mode = fmLocal;
        s.Host = Root.path();
        s.Roots = {{QStringLiteral("/"), QStringLiteral("E:\\"), Root.path() + QLatin1Char('/')}};
        return s;
    }
    void File(const QString &Rel, const QByteArray &Bytes = "x") const {
        const QString p = Root.path() + QLatin1Char('/') + Rel;
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        if (f.open(QIODevice::WriteOnly))
            f.write(Bytes);
    }
};

// Waits until the tool's thread has ended and its end was handled, then ends
// its closing pause so that the next tool may start at once.
inline bool WaitToolEnd(int TimeoutMs = 30000) {
    const bool ok = WaitFor([] { return !AdminWorkerActive(); }, TimeoutMs);
    AdminStop();
    return ok;
}
