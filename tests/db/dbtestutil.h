#pragma once
// Helpers of the database tests: a connection to the test server whose
// tables tracks2 and taginfo are shadowed by empty temporary copies, so that
// test cases running at the same time never see each other's rows.

#include "core/db/dbconnection.h"
#include "support/testsupport.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <gtest/gtest.h>

inline QString RigMysql(const char *Name) { return RigEnv(Name); }

// Connects with the rig's credentials; False (and a test failure) otherwise.
inline bool RigConnect(TDBConnection &C) {
    const bool ok = DBConnect(C, RigEnv("KV_MYSQL_HOST"), RigEnv("KV_MYSQL_PORT"), RigEnv("KV_MYSQL_DB"),
                              RigEnv("KV_MYSQL_USER"), RigEnv("KV_MYSQL_PASS"));
    EXPECT_TRUE(ok) << "connect to the test server failed";
    return ok;
}

// Runs program-written SQL (fixture set-up only).
inline void RigExec(TDBConnection &C, const QString &Sql) {
    QSqlQuery q(C.Database());
    EXPECT_TRUE(q.exec(Sql)) << Sql.toStdString() << ": " << q.lastError().text().toStdString();
}

inline void RigTempTables(TDBConnection &C) {
    RigExec(C, QStringLiteral("SET SESSION sql_mode = DEFAULT"));
    // LIKE cannot copy a table onto its own name: copy, then rename.
    for (const char *t : {"tracks2", "taginfo"}) {
        const QString name = QLatin1String(t);
        RigExec(C, QStringLiteral("CREATE TEMPORARY TABLE kv_tmp_%1 LIKE kalvora.%1").arg(name));
        RigExec(C, QStringLiteral("ALTER TABLE kv_tmp_%1 RENAME TO %1").arg(name));
    }
}

// All values of the first column of a built statement's result.
inline QVariantList RigColumn(TDBConnection &C, const TSQLText &Sql) {
    QVariantList out;
    QSqlQuery q;
    QString error;
    EXPECT_TRUE(DBExec(C, Sql, q, &error)) << SQLRender(Sql).toStdString() << ": " << error.toStdString();
    while (q.next())
        out.append(q.value(0));
    return out;
}

inline int CountLogLines(const TProgramDir &Dir, const QString &Part) {
    return Dir.ReadText(QStringLiteral("Kalvora.log")).count(Part);
}
