/*
 * Reads the scheduler's date texts by character position, without checking the separators. The
 * combined form goes through the split one, so both accept the same texts, and results are cleared
 * before anything can fail.
 */
#include "scheddate.h"

#include "core/log.h"

namespace {
// A field as a whole number; a text that is no number counts as 0.
int Field(const QString &S, int From, int Len) {
    bool ok = false;
    const int v = S.mid(From, Len).toInt(&ok);
    return ok ? v : 0;
}
} // namespace

bool SchedStrToDateTime(const QString &S, QDateTime &DT) {
    DT = QDateTime();
    QDate d;
    QTime tm;
    if (!SchedStrToDateAndTime(S, d, tm))
        return false;
    DT = QDateTime(d, tm);
    return true;
}

bool SchedStrToDateAndTime(const QString &S, QDate &D, QTime &T) {
    D = QDate();
    T = QTime();
    const QString t = S.trimmed();
    if (t.size() < 10)
        return false;
    const int year = Field(t, 0, 4), month = Field(t, 5, 2), day = Field(t, 8, 2);
    int hour = 0, minute = 0, second = 0;
    // The time counts only when whole: the 16 characters of "2024-05-01 10:00" give midnight.
    if (t.size() >= 19) {
        hour = Field(t, 11, 2);
        minute = Field(t, 14, 2);
        second = Field(t, 17, 2);
    }
    // Fields that are no number arrive as 0 and are refused here unlogged; 30 February passes and
    // is caught below.
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    const QDate d(year, month, day);
    if (!d.isValid()) {
        WriteLog(false, QStringLiteral("BOSSSched"), QStringLiteral("SchedStrToDateTime"),
                 QStringLiteral("Invalid argument to date encode"), S);
        return false;
    }
    const QTime tm(hour, minute, second);
    if (!tm.isValid()) {
        WriteLog(false, QStringLiteral("BOSSSched"), QStringLiteral("SchedStrToDateTime"),
                 QStringLiteral("Invalid argument to time encode"), S);
        return false;
    }
    D = d;
    T = tm;
    return true;
}

// Sunday gives 7 % 7 + 1 = 1, Saturday 6 % 7 + 1 = 7. An invalid date, day 0 in Qt, gives 1 too,
// so check it first.
int SchedDayOfWeek(const QDate &D) {
    // Qt counts Monday = 1 ... Sunday = 7.
    return D.dayOfWeek() % 7 + 1;
}
