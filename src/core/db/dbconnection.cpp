/*
 * Opens, checks and reopens named Qt database connections and runs prepared statements on them.
 * DBConnect probes the host, stores the parameters, opens and then runs a test query;
 * DBEnsureConnected later checks the connection and reopens it from those stored parameters. Each
 * TDBConnection holds only a name and its settings and fetches the Qt handle by that name when
 * needed. The error text of a failed open or check stays in the object, where Reopen uses it to
 * decide which reason to report.
 */
#include "dbconnection.h"

#include "core/endjobs.h"
#include "core/log.h"
#include "core/threadwatch.h"
#include "dbclientlib.h"
#include "hostprobe.h"

#include <QSqlError>
#include <QThread>
#include <atomic>

namespace {
const QString Unit = QStringLiteral("KvxShared");
const QString DriverName = QStringLiteral("QMYSQL");

// The connect and read time-outs in seconds (tests shorten them).
std::atomic<int> gConnectTimeoutS{10}, gReadTimeoutS{60};

QString NewConnectionName() {
    // Qt finds connections by name across the whole program, and adding a name twice replaces the
    // first. The atomic counter gives each object its own, even across threads: "kvdb-1",
    // "kvdb-2".
    static std::atomic<quint64> counter{0};
    return QStringLiteral("kvdb-%1").arg(++counter);
}

// Adds the driver's error number when the text lacks it, for example " (2013)". DBNoAnswer
// searches for this form, so the brackets must stay.
QString ErrorText(const QSqlError &E) {
    QString t = E.text().trimmed();
    if (!E.nativeErrorCode().isEmpty() && !t.contains(E.nativeErrorCode()))
        t += QStringLiteral(" (") + E.nativeErrorCode() + QLatin1Char(')');
    return t;
}

// The server refuses the client library's authentication method.
bool IsPluginError(const QString &Message) {
    return Message.contains(QStringLiteral("authentication plugin"), Qt::CaseInsensitive) ||
           Message.contains(QStringLiteral("-314"), Qt::CaseInsensitive);
}
} // namespace

// Zero or less restores the default. An open connection keeps its time-outs, since they are handed
// to the driver in Open.
void SetDBTimeoutsForTests(int ConnectS, int ReadS) {
    gConnectTimeoutS = ConnectS > 0 ? ConnectS : 10;
    gReadTimeoutS = ReadS > 0 ? ReadS : 60;
}

int DBReadTimeoutS() { return gReadTimeoutS.load(); }

bool DBNoAnswer(const QString &Error) {
    // The client library's "lost connection during query" (2013) is its
    // read time-out; "server has gone away" (2006) is a connection that died.
    return Error.contains(QStringLiteral("(2013)")) || Error.contains(QStringLiteral("(2006)")) ||
           Error.contains(QStringLiteral("Lost connection"), Qt::CaseInsensitive) ||
           Error.contains(QStringLiteral("gone away"), Qt::CaseInsensitive);
}

// "3307" gives 3307, while an empty text or "abc" gives 3306. The range is not checked here; Open
// takes the stored text itself and refuses one that is no number from 1 to 65535.
int DBPortNumber(const QString &Port) {
    bool ok = false;
    const int n = Port.trimmed().toInt(&ok, 10);
    return ok ? n : 3306;
}

TDBConnection::TDBConnection() : FName(NewConnectionName()) {
    QSqlDatabase::addDatabase(DriverName, FName);
}

TDBConnection::~TDBConnection() {
    {
        // The inner block ends this handle before removeDatabase, which expects no handle of the
        // connection to be in use any more. The false keeps the lookup from opening a closed
        // connection.
        QSqlDatabase db = QSqlDatabase::database(FName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(FName);
}

bool TDBConnection::Open(QString *Error) {
    // Cleared before the parameter checks, so a missing server or bad port is told through Error
    // only and LastError stays empty.
    FLastError.clear();
    TBlockingCall mark("DBOpen");
    QSqlDatabase db = Database();
    // Host, port and options take effect only at the next open, so an open connection is closed
    // first.
    if (db.isOpen())
        db.close();
    const QString server = Param(QStringLiteral("Server")).trimmed();
    if (server.isEmpty()) {
        // Without a host the client library would pick a local socket on its own.
        if (Error)
            *Error = QStringLiteral("Kein Server angegeben");
        return false;
    }
    bool portOk = false;
    const int port = Param(QStringLiteral("Port")).trimmed().toInt(&portOk, 10);
    if (!portOk || port <= 0 || port > 65535) {
        if (Error)
            *Error = QStringLiteral("Ungueltiger Port: ") + Param(QStringLiteral("Port"));
        return false;
    }
    // "localhost" would make the client library use its local socket and
    // ignore the port: the database is always reached over TCP.
    db.setHostName(server.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ? QStringLiteral("127.0.0.1")
                                                                                        : server);
    db.setPort(port);
    db.setDatabaseName(Param(QStringLiteral("Database")));
    db.setUserName(Param(QStringLiteral("User_Name")));
    db.setPassword(Param(QStringLiteral("Password")));
    // The second value serves both reading and writing: by default 10 seconds to connect and 60
    // for each of the other two.
    db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1;MYSQL_OPT_READ_TIMEOUT=%2;MYSQL_OPT_WRITE_TIMEOUT=%2")
                             .arg(gConnectTimeoutS.load())
                             .arg(gReadTimeoutS.load()));
    if (!db.open()) {
        FLastError = ErrorText(db.lastError());
        if (Error)
            *Error = FLastError;
        return false;
    }
    const QString charset = Param(QStringLiteral("CharacterSet"));
    QStringList statements;
    if (!charset.isEmpty()) {
        // A fixed name from the program; anything else is not sent.
        if (charset == QLatin1String("utf8mb4"))
            statements << QStringLiteral("SET NAMES utf8mb4");
    }
    // The character set comes first, then the caller's statements in their order. One failure
    // closes the connection, so an open one has had all of them run.
    statements += SessionStatements;
    for (const QString &s : statements) {
        QSqlQuery q(db);
        if (!q.exec(s)) {
            FLastError = ErrorText(q.lastError());
            if (Error)
                *Error = FLastError;
            db.close();
            return false;
        }
    }
    return true;
}

void TDBConnection::Close() {
    QSqlDatabase db = Database();
    if (db.isOpen())
        db.close();
}

bool TDBConnection::Reopen(QString *Error) {
    // Saved first because Open clears FLastError. If the check failed with 2013 and the new open
    // fails with another error, LastError keeps the 2013 text while Error carries the newer one.
    const QString check = FLastError;
    if (Open(Error))
        return true;
    if (DBNoAnswer(check))
        FLastError = check;
    return false;
}

bool TDBConnection::IsOpen() const { return Database().isOpen(); }

// Leaves the connection closed when the statement fails, so IsOpen is false afterwards. When it
// was not open to begin with, LastError stays empty.
bool TDBConnection::Alive() {
    TBlockingCall mark("DBAlive");
    FLastError.clear();
    QSqlDatabase db = Database();
    if (!db.isOpen())
        return false;
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("SELECT 1")))
        return true;
    FLastError = ErrorText(q.lastError());
    // The server went away under the open connection (2013, then 2006):
    // only a new connection helps.
    db.close();
    return false;
}

// Reads a real table, so a server that accepts the login but cannot read the tracks table counts
// as not connected.
TSQLText DBTestQuery() {
    return TSQLText(SqlSelect + QStringLiteral("max(") + SQLFieldRef(QStringLiteral("track_id")) + QStringLiteral(")") +
                    SqlAs + QStringLiteral("ANZAHL") + SqlFrom + SQLTable(TblTracks));
}

bool DBExec(TDBConnection &Connection, const TSQLText &Sql, QSqlQuery &Query, QString *Error) {
    TBlockingCall mark("DBExec");
    Query = QSqlQuery(Connection.Database());
    // Must be set before the statement is prepared. Rows can then be read only once, from first to
    // last.
    Query.setForwardOnly(true);
    if (!Query.prepare(Sql.Text)) {
        if (Error)
            *Error = ErrorText(Query.lastError());
        return false;
    }
    // Values are bound by position, so their order must match the placeholders in the text.
    for (int i = 0; i < Sql.Values.size(); ++i)
        Query.bindValue(i, Sql.Values[i]);
    if (!Query.exec()) {
        if (Error)
            *Error = ErrorText(Query.lastError());
        return false;
    }
    // The database answered: the job this runs for moves.
    TEndJobs::Moved();
    return true;
}

bool DBConnect(TDBConnection &Connection, const QString &Host, const QString &Port, const QString &Database,
               const QString &User, const QString &Password) {
    // A host that fails the probe ends the call before the connection or its parameters are
    // touched.
    if (!HostUsable(Host, DBPortNumber(Port), HostProbeTimeoutMs))
        return false;
    // Another round needs both an authentication method error and a library to switch to.
    // NextMySQLClientLib returns false here, so the loop runs once.
    for (;;) {
        const int lib = MySQLLibIndex();
        Connection.Close();
        Connection.SetParam(QStringLiteral("CharacterSet"), QStringLiteral("utf8mb4"));
        Connection.SetParam(QStringLiteral("Server"), Host);
        Connection.SetParam(QStringLiteral("Port"), Port);
        Connection.SetParam(QStringLiteral("Database"), Database);
        Connection.SetParam(QStringLiteral("User_Name"), User);
        Connection.SetParam(QStringLiteral("Password"), Password);
        QString error;
        bool ok = Connection.Open(&error);
        if (ok) {
            QSqlQuery q;
            ok = DBExec(Connection, DBTestQuery(), q, &error);
            // Releases the result before the connection is used further or closed.
            q.finish();
        }
        if (ok) {
            WriteLog(true, Unit, QStringLiteral("DBConnect"),
                     Connection.IsOpen() ? QStringLiteral("OK") : QStringLiteral("Fehlgeschlagen"), Host);
            break;
        }
        WriteLog(false, Unit, QStringLiteral("DBConnect"), error, QStringLiteral("Server=") + Host);
        // A connection that failed its test query is not left half-open.
        Connection.Close();
        // The order matters: NextMySQLClientLib writes a log line, which belongs only to an
        // authentication method error.
        if (IsPluginError(error) && NextMySQLClientLib(lib))
            continue;
        break;
    }
    return Connection.IsOpen();
}

bool DBEnsureConnected(TDBConnection &Connection) {
    if (Connection.Alive())
        return true;
    // An empty server means there is nothing to reconnect to, as after DBDisconnect. This returns
    // quietly, without a log line.
    const QString server = Connection.Param(QStringLiteral("Server"));
    if (server.trimmed().isEmpty())
        return false;
    // Probing first spares the caller the longer connect time-out when the host is down.
    if (!HostUsable(server, DBPortNumber(Connection.Param(QStringLiteral("Port"))), HostProbeTimeoutMs))
        return false;
    WriteLog(true, Unit, QStringLiteral("DBEnsureConnected"), QStringLiteral("Verbindung unterbrochen, Reconnect..."),
             server);
    QString error;
    if (Connection.Reopen(&error)) {
        WriteLog(true, Unit, QStringLiteral("DBEnsureConnected"), QStringLiteral("Reconnect OK"), server);
        return true;
    }
    WriteLog(false, Unit, QStringLiteral("DBEnsureConnected"),
             error.isEmpty() ? QStringLiteral("Reconnect fehlgeschlagen") : error, server);
    return false;
}

void DBDisconnect(TDBConnection &Connection) {
    Connection.Close();
    // The character set and SessionStatements stay, so the caller's session settings apply again
    // at the next connect.
    for (const char *p : {"Server", "Port", "Database", "User_Name", "Password"})
        Connection.ClearParam(QLatin1String(p));
}

TDBConnectResult DBConnectProfile(TDBConnection &Connection, const QString &Host, const QString &Port,
                                  const QString &Database, const QString &User, const QString &Password,
                                  QString &SqlLib) {
    TDBConnectResult r;
    // Clears the old profile's parameters first. If the new host then fails its probe, no server
    // is stored, and DBEnsureConnected cannot reconnect to the previous one.
    DBDisconnect(Connection);
    // The driver's own library is the only one there is here: one attempt,
    // and the profile's "SQL-Lib" stays as it was.
    DBSetClientLib(SqlLib);
    r.Connected = DBConnect(Connection, Host, Port, Database, User, Password);
    return r;
}
