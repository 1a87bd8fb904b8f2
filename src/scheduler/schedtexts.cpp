/*
 * Turns the stored fields of a scheduler event (day mask, hour mask, time, group and action lines)
 * into the short texts that lists show and speech says. The functions share no state: each takes a
 * string or an event and returns a text, its wording fetched through Tr or TransLang. They build
 * on one another: TimeText uses HoursMaskText, GroupSpeech uses GroupDisplayName, and ActionText
 * goes through HideUrlQuery, which hides logins first.
 */
#include "schedtexts.h"

#include "schedcolors.h"

#include "backend/scheduler/scheddate.h"
#include "backend/scheduler/schedevent.h"
#include "core/strictdecimal.h"
#include "core/texts/texts.h"

#include <QRegularExpression>

QDate WeekStart(const QDate &D) {
    if (!D.isValid())
        return D;
    // SchedDayOfWeek counts Sunday as 1. Monday (2) goes back (2 + 5) % 7 = 0 days, Sunday (1)
    // goes back 6.
    return D.addDays(-((SchedDayOfWeek(D) + 5) % 7));
}

QDateTime WeekStart(const QDateTime &DT) { return QDateTime(WeekStart(DT.date()), QTime(0, 0)); }

QString DaysText(const QString &Mask) {
    if (Mask.size() < 7)
        return QString();
    const QStringList names = Tr(QStringLiteral("Sched-Days-Short")).split(u',');
    // With too few names the raw mask is returned, as names.at(0..6) would run past the list.
    if (names.size() < 7)
        return Mask;
    QStringList out;
    // Mask and names both start with Sunday, so position 0 comes last. "0111110" gives Monday to
    // Friday.
    for (const int pos : {1, 2, 3, 4, 5, 6, 0})
        if (Mask.at(pos) == u'1')
            out << names.at(pos).trimmed();
    if (out.size() == 7)
        return Tr(QStringLiteral("Sched-Days-All"));
    if (out.isEmpty())
        return Tr(QStringLiteral("Sched-Days-None"));
    return out.join(u' ');
}

QString HoursMaskText(const QString &Mask) {
    if (Mask.size() < 24)
        return QString();
    QStringList runs;
    int h = 0;
    // After a run h stands on its last hour, and the step at the end moves past it.
    // "111111001000111111111111" gives 0-5, 8 and 12-23.
    while (h < 24) {
        if (Mask.at(h) != u'1') {
            ++h;
            continue;
        }
        const int first = h;
        while (h + 1 < 24 && Mask.at(h + 1) == u'1')
            ++h;
        runs << (first == h ? QString::number(h) : QStringLiteral("%1-%2").arg(first).arg(h));
        ++h;
    }
    return runs.join(u' ');
}

namespace {
bool IsDateOnly(const QString &T) {
    static const QRegularExpression date(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}$)"));
    return date.match(T).hasMatch();
}
} // namespace

QString TimeText(const TSchedEvent *Ev) {
    if (!Ev)
        return QString();
    if (Ev->Get(QStringLiteral("TimeType")) != QLatin1String("1")) {
        QString t = Ev->Get(QStringLiteral("Time")).trimmed();
        const qsizetype blank = t.indexOf(u' ');
        if (blank >= 0)
            t = t.mid(blank + 1);
        else if (IsDateOnly(t))
            t.clear(); // a date alone names no time of day
        // Eight characters hold hh:mm:ss; a longer value such as "10:30:00.500" is cut to
        // "10:30:00".
        t = t.left(8);
        return t.isEmpty() ? QStringLiteral("-") : t;
    }
    QString s = Tr(QStringLiteral("Sched-Time-Hourly"));
    const QString hours = HoursMaskText(Ev->Get(QStringLiteral("Hours")));
    if (!hours.isEmpty())
        s += u' ' + hours;
    const QString minutes = Ev->Get(QStringLiteral("Minutes")).trimmed();
    if (!minutes.isEmpty())
        s += QStringLiteral(", ") + Tr(QStringLiteral("Sched-Time-Minute")) + u' ' + minutes;
    const QString seconds = Ev->Get(QStringLiteral("Seconds")).trimmed();
    qint64 sec = 0;
    const TDecimalParse p = ParseDecimal(seconds, sec);
    // A number too large to parse is not zero, so it is said as stored. Zero, empty or non-numeric
    // seconds are left out.
    if (p == dpTooLarge || (p == dpNumber && sec != 0))
        s += QStringLiteral(", ") + Tr(QStringLiteral("Sched-Time-Second")) + u' ' + seconds;
    return s;
}

QString HideUrlLogin(const QString &Line) {
    QString out = Line;
    qsizetype from = 0;
    for (;;) {
        const qsizetype scheme = out.indexOf(QLatin1String("://"), from);
        if (scheme < 0)
            return out;
        const qsizetype start = scheme + 3;
        // The authority ends at the path, the query, the fragment, a blank or the line's end.
        qsizetype end = start;
        while (end < out.size() && !QStringLiteral("/?# \t\\").contains(out.at(end)))
            ++end;
        // The last @ of the authority ends the login, so in "://user:p@ss@host" the password is
        // hidden whole.
        const qsizetype at = out.lastIndexOf(u'@', end - 1);
        if (at >= start) {
            const QString mask = Tr(QStringLiteral("Sched-Action-Login-Hidden"));
            out.replace(start, at - start, mask);
            end = start + mask.size() + (end - at);
        }
        from = end;
    }
}

QString HideUrlQuery(const QString &Line) {
    // A line without a web address keeps its question marks.
    if (!Line.contains(QLatin1String("://")))
        return Line;
    QString out = HideUrlLogin(Line);
    const qsizetype q = out.indexOf(u'?');
    if (q >= 0)
        out = out.left(q) + u' ' + Tr(QStringLiteral("Sched-Action-Hidden"));
    return out;
}

QString GroupDisplayName(const TSchedEvent *Ev) {
    if (!Ev)
        return QString();
    QString name;
    QColor color;
    SplitNameColor(Ev->GroupName(), name, color);
    return name;
}

QString GroupSpeech(const TSchedEvent *Ev) {
    // A null event gives an empty name, so it is said as having no group.
    const QString name = GroupDisplayName(Ev).trimmed();
    if (!name.isEmpty())
        return TransLang(QStringLiteral("Sched-Group-Msg"), {name});
    return Tr(QStringLiteral("Sched-NoGroup-Msg"));
}

QString ActionText(const TSchedEvent *Ev) {
    if (!Ev)
        return QString();
    QStringList lines;
    Ev->GetActions(&lines);
    if (lines.isEmpty())
        return QString();
    QString s = HideUrlQuery(lines.first());
    if (lines.size() > 1)
        s += QStringLiteral("  ") + TransLang(QStringLiteral("Sched-Action-More"), {int(lines.size() - 1)});
    return s;
}

QString SchedFailureText(TSchedOutcome Outcome, const QString &Task, bool ListReadAgain, bool IsNew) {
    switch (Outcome) {
    // The list read again shows it only when it could be read; a new event
    // is said as added, not as changed.
    case TSchedOutcome::NoAnswer:
        if (IsNew)
            return TransLang(ListReadAgain ? QStringLiteral("Sched-Maybe-Add-Msg") : QStringLiteral("Sched-Maybe-Add-NoList-Msg"),
                             {Task});
        return TransLang(ListReadAgain ? QStringLiteral("Sched-Maybe-Msg") : QStringLiteral("Sched-Maybe-NoList-Msg"), {Task});
    case TSchedOutcome::NoBackup:
        return TransLang(IsNew ? QStringLiteral("Sched-NoBackup-Add-Msg") : QStringLiteral("Sched-NoBackup-Msg"), {Task});
    // Both end in the general error text, which does not name the task.
    case TSchedOutcome::Done:
    case TSchedOutcome::Refused: break;
    }
    return Tr(QStringLiteral("Sched-Err-Msg"));
}
