/*
 * Runs bound statements and groups them in a transaction whose whole state is the flag FOpen.
 * While it is false, Commit reports success and Rollback does nothing, so callers make the same
 * calls with or without a transaction. After a deadlock reported by AdminExec the caller has to
 * call Lost, or a later Commit would speak for writes the server has already undone.
 */
#include "admintx.h"

#include "core/db/dbconnection.h"
#include "core/log.h"

#include <QSqlError>
#include <QSqlQuery>

bool AdminExec(TDBConnection &Db, const TSQLText &Sql, QSqlQuery &Query, QString &Error, bool *Lost) {
    if (Lost)
        *Lost = false;
    if (DBExec(Db, Sql, Query, &Error))
        return true;
    // 1213: InnoDB chose this transaction as a deadlock victim and rolled it back whole.
    if (Lost && Query.lastError().nativeErrorCode() == QLatin1String("1213"))
        *Lost = true;
    return false;
}

TAdminTx::TAdminTx(TDBConnection &Db, const QString &Unit, const QString &Routine, bool Wanted)
    : FDb(Db), FUnit(Unit), FRoutine(Routine) {
    if (!Wanted)
        return;
    QSqlDatabase db = FDb.Database();
    FOpen = db.transaction();
    if (!FOpen)
        WriteLog(false, FUnit, FRoutine,
                 QStringLiteral("StartTransaction failed (writing without transaction): ") + db.lastError().text());
}

TAdminTx::~TAdminTx() {
    if (FOpen)
        Rollback(QStringLiteral("transaction left open"));
}

void TAdminTx::Lost() { FOpen = false; }

bool TAdminTx::Commit() {
    if (!FOpen)
        return true;
    QSqlDatabase db = FDb.Database();
    if (db.commit()) {
        FOpen = false;
        return true;
    }
    Rollback(db.lastError().text());
    return false;
}

void TAdminTx::Rollback(const QString &Why) {
    if (!FOpen)
        return;
    // Cleared first, so the destructor does not roll back a second time.
    FOpen = false;
    FDb.Database().rollback(); // a failing rollback changes nothing more
    WriteLog(false, FUnit, FRoutine, QStringLiteral("Rollback after DB error: ") + Why);
}

QString AdminIdText(const QList<qint32> &Ids) {
    QStringList t;
    t.reserve(Ids.size());
    for (qint32 id : Ids)
        t << QString::number(id);
    return QLatin1Char('(') + t.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Marks and values grow in step: two ids give two placeholders and two values. An empty list gives
// "()", which MySQL refuses after IN, so callers pass at least one id.
TSQLText AdminIdList(const QList<qint32> &Ids) {
    TSQLText r;
    QStringList marks;
    marks.reserve(Ids.size());
    for (qint32 id : Ids) {
        marks << SqlPlaceholder;
        r.Values.append(id);
    }
    r.Text = QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    return r;
}
