/*
 * Turns the raw bytes of an FTP directory listing into entries, one line at a time. Each line is
 * decoded as strict UTF-8 and goes to the MLSD parser or, for LIST output, to the DOS or Unix
 * parser depending on whether it starts with a digit. Times are taken as UTC, and the caller's
 * current time serves only to find the year that Unix lines leave out. Lines that cannot be used
 * are skipped, not fatal, and are reported to a caller that asks for them. The parsers may have
 * changed the entry before they return false, so it counts only on true.
 */
#include "listparser.h"

#include <QStringDecoder>
#include <QStringList>

namespace {
// Gives 1 to 12, or 0 for no month, so callers can also use the result as a yes or no.
int MonthOf(QStringView M) {
    static const char *const names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
    if (M.size() != 3)
        return 0;
    for (int i = 0; i < 12; ++i)
        if (M.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return i + 1;
    return 0;
}

// An empty view is no number here. Only ASCII digits pass, so signs, blanks and digits of other
// scripts are refused before toInt() sees them.
bool AllDigits(QStringView S) {
    if (S.isEmpty())
        return false;
    for (const QChar c : S)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Splits off the next blank-separated token; Pos moves past it.
QStringView NextToken(QStringView Line, qsizetype &Pos) {
    while (Pos < Line.size() && Line[Pos] == QLatin1Char(' '))
        ++Pos;
    const qsizetype start = Pos;
    // Pos stops on the blank after the token, not beyond it; ParseUnix relies on this to find
    // where the name starts. With nothing but blanks left the token is empty.
    while (Pos < Line.size() && Line[Pos] != QLatin1Char(' '))
        ++Pos;
    return Line.mid(start, Pos - start);
}

// "20240115150405.123" gives 2024-01-15 15:04:05; the fraction is cut off. Too few digits or an
// impossible date such as month 13 give a null time, and the entry itself stays.
QDateTime MlsdTime(const QString &V) {
    // YYYYMMDDHHMMSS[.sss]
    const QString s = V.left(14);
    if (s.size() != 14 || !AllDigits(s))
        return QDateTime();
    QDateTime t(QDate(s.mid(0, 4).toInt(), s.mid(4, 2).toInt(), s.mid(6, 2).toInt()),
                QTime(s.mid(8, 2).toInt(), s.mid(10, 2).toInt(), s.mid(12, 2).toInt()), Qt::UTC);
    return t.isValid() ? t : QDateTime();
}

bool ParseUnix(const QString &Line, const QDateTime &NowUtc, TRemoteEntry &E) {
    if (Line.size() < 10)
        return false;
    const QChar k = Line[0];
    static const QString perms = QStringLiteral("rwxsStTl-");
    // Nine permission characters must follow the type character; this is what tells a listing line
    // from other text. A mark after them, such as "+", is swallowed with the first token.
    for (int i = 1; i < 10; ++i)
        if (!perms.contains(Line[i]))
            return false;
    qsizetype pos = 0;
    QStringView v(Line);
    NextToken(v, pos); // permissions
    QList<QStringView> toks;
    // links, owner, [group], size, month, day, time-or-year
    qsizetype monthAt = -1;
    for (int i = 0; i < 6 && pos < v.size(); ++i) {
        toks.append(NextToken(v, pos));
        // Some servers leave out the group, so the columns are found from the month, which must
        // follow a number, the size. "1 bob staff 1234 Jan" finds it at index 4, "1 bob 1234 Jan"
        // at index 3. Asking for the number keeps a group called "jan" after the owner "bob" from
        // passing as the month.
        if (toks.size() >= 3 && MonthOf(toks.last()) && AllDigits(toks[toks.size() - 2])) {
            monthAt = toks.size() - 1;
            break;
        }
    }
    if (monthAt < 0)
        return false;
    const qint64 size = toks[monthAt - 1].toLongLong();
    const int month = MonthOf(toks[monthAt]);
    const QStringView dayTok = NextToken(v, pos);
    const QStringView tyTok = NextToken(v, pos);
    if (!AllDigits(dayTok) || tyTok.isEmpty())
        return false;
    // The name is everything after the one blank that follows the time or year.
    if (pos >= v.size())
        return false;
    // Just one blank is skipped, so a name that itself begins with blanks keeps them.
    QString name = Line.mid(pos + 1);
    const int day = dayTok.toInt();
    QDateTime t;
    if (tyTok.contains(QLatin1Char(':'))) {
        const QStringList hm = tyTok.toString().split(QLatin1Char(':'));
        // A line with a time has no year. With today 2024-01-10, "Dec 31" would lie far ahead and
        // becomes 2023-12-31, while "Jan 11" is within the two days allowed and stays in 2024.
        int year = NowUtc.date().year();
        QDate d(year, month, day);
        // A date more than a few days ahead belongs to the year before.
        if (d.isValid() && d > NowUtc.date().addDays(2))
            d = QDate(year - 1, month, day);
        t = QDateTime(d, QTime(hm.value(0).toInt(), hm.value(1).toInt()), Qt::UTC);
    } else if (AllDigits(tyTok)) {
        t = QDateTime(QDate(tyTok.toInt(), month, day), QTime(0, 0), Qt::UTC);
    } else {
        return false;
    }
    E = TRemoteEntry();
    if (k == QLatin1Char('d'))
        E.Type = TEntryType::Folder;
    else if (k == QLatin1Char('-'))
        E.Type = TEntryType::File;
    else if (k == QLatin1Char('l')) {
        E.Type = TEntryType::Link;
        // The target after the first " -> " is cut off, so that Name holds the link's own name.
        const int arrow = name.indexOf(QLatin1String(" -> "));
        if (arrow >= 0)
            name.truncate(arrow);
    } else
        E.Type = TEntryType::Other;
    E.Name = name;
    E.Size = size;
    E.ModTimeUtc = t.isValid() ? t : QDateTime();
    E.Hidden = name.startsWith(QLatin1Char('.'));
    // The name can still be empty here, when the line ends with the blank after the time or when
    // nothing stands before the arrow.
    return !name.isEmpty();
}

bool ParseDos(const QString &Line, TRemoteEntry &E) {
    // 01-15-24  03:04PM       <DIR>          Name   /   01-15-2024  15:04  1234 Name
    qsizetype pos = 0;
    QStringView v(Line);
    const QStringView date = NextToken(v, pos);
    const QStringView time = NextToken(v, pos);
    const QStringView what = NextToken(v, pos);
    if (date.size() < 8 || time.size() < 4 || what.isEmpty())
        return false;
    const QStringList dp = date.toString().split(QLatin1Char('-'));
    if (dp.size() != 3 || !AllDigits(dp[0]) || !AllDigits(dp[1]) || !AllDigits(dp[2]))
        return false;
    int year = dp[2].toInt();
    // Two-digit years turn at 70: 69 becomes 2069, 70 becomes 1970.
    if (dp[2].size() == 2)
        year += year < 70 ? 2000 : 1900;
    QString ts = time.toString().toUpper();
    bool pm = false, am = false;
    if (ts.endsWith(QLatin1String("PM"))) { pm = true; ts.chop(2); }
    else if (ts.endsWith(QLatin1String("AM"))) { am = true; ts.chop(2); }
    const QStringList hm = ts.split(QLatin1Char(':'));
    if (hm.size() != 2 || !AllDigits(hm[0]) || !AllDigits(hm[1]))
        return false;
    int hour = hm[0].toInt();
    // 03PM becomes 15 and 12AM becomes 0, while 12PM stays 12. Without a suffix the hour is taken
    // as a 24-hour one.
    if (pm && hour < 12) hour += 12;
    if (am && hour == 12) hour = 0;
    // Unlike in the Unix form, all blanks are skipped: the columns are padded, so blanks before
    // the name cannot be told from padding.
    while (pos < v.size() && v[pos] == QLatin1Char(' '))
        ++pos;
    const QString name = Line.mid(pos);
    if (name.isEmpty())
        return false;
    E = TRemoteEntry();
    if (what.compare(QLatin1String("<DIR>"), Qt::CaseInsensitive) == 0)
        E.Type = TEntryType::Folder;
    else if (AllDigits(what)) {
        E.Type = TEntryType::File;
        E.Size = what.toLongLong();
    } else
        return false;
    E.Name = name;
    const QDateTime t(QDate(year, dp[0].toInt(), dp[1].toInt()), QTime(hour, hm[1].toInt()), Qt::UTC);
    E.ModTimeUtc = t.isValid() ? t : QDateTime();
    E.Hidden = name.startsWith(QLatin1Char('.'));
    return true;
}
}

bool ParseMlsdLine(const QString &Line, TRemoteEntry &E) {
    // The first "; " ends the facts, so a name may contain one too: "type=file;size=12; a; b.txt"
    // gives the name "a; b.txt".
    const int sp = Line.indexOf(QLatin1String("; "));
    // Facts end with ";" and one blank before the name; a line without facts
    // starts with the blank.
    QString facts, name;
    if (Line.startsWith(QLatin1Char(' '))) {
        name = Line.mid(1);
    } else {
        if (sp < 0)
            return false;
        facts = Line.left(sp + 1);
        name = Line.mid(sp + 2);
    }
    if (name.isEmpty())
        return false;
    E = TRemoteEntry();
    E.Name = name;
    E.Hidden = name.startsWith(QLatin1Char('.'));
    for (const QString &f : facts.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Split at the first "=" only, as a value may hold another: "type=OS.unix=slink:/x" has
        // the key "type" and the value "OS.unix=slink:/x".
        const int eq = f.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = f.left(eq).toLower(), val = f.mid(eq + 1);
        if (key == QLatin1String("type")) {
            const QString t = val.toLower();
            if (t == QLatin1String("file"))
                E.Type = TEntryType::File;
            else if (t == QLatin1String("dir") || t == QLatin1String("cdir") || t == QLatin1String("pdir"))
                E.Type = TEntryType::Folder;
            else if (t.startsWith(QLatin1String("os.unix=symlink")) || t.startsWith(QLatin1String("os.unix=slink")))
                E.Type = TEntryType::Link;
            else
                E.Type = TEntryType::Other;
            // The server may give the listed folder and its parent by full path; under these fixed
            // names ParseListing recognises and drops them.
            if (t == QLatin1String("cdir") || t == QLatin1String("pdir"))
                E.Name = t == QLatin1String("cdir") ? QStringLiteral(".") : QStringLiteral("..");
        } else if (key == QLatin1String("size")) {
            bool ok = false;
            const qint64 s = val.toLongLong(&ok);
            if (ok)
                E.Size = s;
        } else if (key == QLatin1String("modify")) {
            E.ModTimeUtc = MlsdTime(val);
        }
    }
    return true;
}

bool ParseListLine(const QString &Line, const QDateTime &NowUtc, TRemoteEntry &E) {
    if (Line.isEmpty() || Line.startsWith(QLatin1String("total "), Qt::CaseInsensitive))
        return false;
    if (Line[0].isDigit())
        return ParseDos(Line, E);
    return ParseUnix(Line, NowUtc, E);
}

TRemoteEntries ParseListing(const QByteArray &Data, bool Mlsd, const QDateTime &NowUtc, TListingGaps *Gaps) {
    TRemoteEntries out;
    // Cleared first, so the gaps describe this call alone even if the caller uses the object
    // again.
    if (Gaps)
        *Gaps = {};
    qsizetype start = 0;
    while (start < Data.size()) {
        qsizetype end = Data.indexOf('\n', start);
        if (end < 0)
            end = Data.size();
        qsizetype len = end - start;
        if (len > 0 && Data[start + len - 1] == '\r')
            --len;
        const QByteArrayView raw(Data.constData() + start, len);
        // Moved on before any continue below, or a skipped line would be read again without end.
        start = end + 1;
        // A line that is not UTF-8 names a file in some other encoding: its
        // name could not be written back to the server as it stands, and a
        // look-alike with U+FFFD would count the real name as absent.
        QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // Must be a QString, not auto: the decoder works only when its result is converted, and
        // hasError() would otherwise be asked too early.
        const QString line = strict(raw);
        if (strict.hasError()) {
            if (Gaps)
                ++Gaps->NotUtf8;
            continue;
        }
        TRemoteEntry e;
        const bool ok = Mlsd ? ParseMlsdLine(line, e) : ParseListLine(line, NowUtc, e);
        // Blank lines and the "total" line of a LIST are expected and do not count as gaps. In
        // MLSD mode a "total" line that fails to parse does count.
        if (!ok && Gaps && !line.trimmed().isEmpty() &&
            !(!Mlsd && line.startsWith(QLatin1String("total "), Qt::CaseInsensitive)))
            Gaps->Unparsed.append(line);
        if (!ok || e.Name == QLatin1String(".") || e.Name == QLatin1String(".."))
            continue;
        out.append(e);
    }
    return out;
}

// For callers that need only a number. The typed &gaps selects the overload above; a bare nullptr
// as fourth argument would fit both.
TRemoteEntries ParseListing(const QByteArray &Data, bool Mlsd, const QDateTime &NowUtc, int *Unread) {
    TListingGaps gaps;
    TRemoteEntries out = ParseListing(Data, Mlsd, NowUtc, &gaps);
    if (Unread)
        *Unread = gaps.Count();
    return out;
}
