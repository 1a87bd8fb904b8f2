#pragma once
// The writes of an admin tool on its own connection: a statement with its
// values bound, and the transaction that groups many writes, with the log
// lines every tool writes about them.

#include "core/db/sqltext.h"

#include <QString>

class TDBConnection;
class QSqlQuery;

// Runs a statement; on failure Error holds the server's text and Lost tells
// whether the server rolled back the open transaction with it (a deadlock).
bool AdminExec(TDBConnection &Db, const TSQLText &Sql, QSqlQuery &Query, QString &Error, bool *Lost = nullptr);

class TAdminTx {
public:
    // Starts a transaction when Wanted; when that fails the writes go on
    // without one (logged).
    TAdminTx(TDBConnection &Db, const QString &Unit, const QString &Routine, bool Wanted);
    ~TAdminTx();
    TAdminTx(const TAdminTx &) = delete;
    TAdminTx &operator=(const TAdminTx &) = delete;
    bool Open() const { return FOpen; }
    // The server rolled the transaction back on its own: what it held is gone.
    void Lost();
    // Commits when open. A failing commit is rolled back (logged); False then.
    bool Commit();
    void Rollback(const QString &Why);

private:
    TDBConnection &FDb;
    QString FUnit, FRoutine;
    bool FOpen = false;
};

// "(1, 2, 3)" for log lines, and the IN list of the ids as placeholders.
QString AdminIdText(const QList<qint32> &Ids);
TSQLText AdminIdList(const QList<qint32> &Ids);
