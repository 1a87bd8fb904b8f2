#pragma once
// A connection to the playout system's track database (Qt SQL, QMYSQL).
// Each connection belongs to the thread that created it: a worker makes its
// own TDBConnection and calls DBConnect on its own thread.

#include "sqltext.h"

#include <QMap>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

// What a connection is opened with, as a value: a worker copies it on the
// window's thread and opens a connection of its own with it.
struct TDBSettings {
    QMap<QString, QString> Params;
    QStringList SessionStatements;
};

class TDBConnection {
public:
    TDBConnection();
    ~TDBConnection();
    TDBConnection(const TDBConnection &) = delete;
    TDBConnection &operator=(const TDBConnection &) = delete;

    // Connection parameters: "CharacterSet", "Server", "Port", "Database",
    // "User_Name", "Password".
    QString Param(const QString &Name) const { return FParams.value(Name); }
    void SetParam(const QString &Name, const QString &Value) { FParams.insert(Name, Value); }
    void ClearParam(const QString &Name) { FParams.remove(Name); }

    // Statements run after every open, also after a reconnect (session
    // settings such as sql_mode do not survive a new connection).
    QStringList SessionStatements;

    TDBSettings Settings() const { return {FParams, SessionStatements}; }
    // Takes another connection's settings (it is not opened here).
    void ApplySettings(const TDBSettings &S) {
        FParams = S.Params;
        SessionStatements = S.SessionStatements;
    }

    // Opens with the stored parameters; the error text on failure.
    bool Open(QString *Error = nullptr);
    // Opens again after a failed check. When that check got no answer, it
    // stays the reason the connection failed (a server that fell silent and
    // then could not be reached again did not answer); Error gets the open's.
    bool Reopen(QString *Error = nullptr);
    void Close();
    // Open in the driver's view (it does not notice a dropped server).
    bool IsOpen() const;
    // Open and answering a trivial statement.
    bool Alive();
    // Why the last open or check failed (empty: it did not, or the
    // connection was simply not open).
    QString LastError() const { return FLastError; }

    QSqlDatabase Database() const { return QSqlDatabase::database(FName, false); }
    QString Name() const { return FName; }

private:
    QString FName;
    QMap<QString, QString> FParams;
    QString FLastError;
};

// Tests: the connect and read time-outs in seconds (0: the program's own, 10 and 60).
void SetDBTimeoutsForTests(int ConnectS, int ReadS);
// The longest a statement waits for the server's answer, in seconds.
int DBReadTimeoutS();
// True when an error text of a statement says that the server did not
// answer in time or went away meanwhile (not that it refused the statement).
bool DBNoAnswer(const QString &Error);

// Connects and proves it with the test query; True when open afterwards.
bool DBConnect(TDBConnection &Connection, const QString &Host, const QString &Port, const QString &Database,
               const QString &User, const QString &Password);
// True when the connection answers, after one reconnect attempt when not.
bool DBEnsureConnected(TDBConnection &Connection);
// Closes and forgets the server, port, database, user and password.
void DBDisconnect(TDBConnection &Connection);

// How a profile connects: takes note of its client library (SqlLib, the
// profile's "SQL-Lib") and connects once with the driver's own library.
// SqlLib is never changed here, so SqlLibChanged stays False.
struct TDBConnectResult {
    bool Connected = false;
    bool SqlLibChanged = false;
};
TDBConnectResult DBConnectProfile(TDBConnection &Connection, const QString &Host, const QString &Port,
                                  const QString &Database, const QString &User, const QString &Password,
                                  QString &SqlLib);

// The statement of DBConnect's test.
TSQLText DBTestQuery();

// Prepares the statement, binds its values and runs it. On failure the
// error text is given and the result is False; nothing is logged.
bool DBExec(TDBConnection &Connection, const TSQLText &Sql, QSqlQuery &Query, QString *Error = nullptr);

// Port text as a number, 3306 when it is not one.
int DBPortNumber(const QString &Port);
