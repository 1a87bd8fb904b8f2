/*
 * String rules for message files, with no access to the server: filtering and sorting a listing,
 * reading the time out of a name, and building folder, path and clash names. Two orders exist side
 * by side and must not be mixed: SortMessageNames ignores letter case for the list, while
 * MsgIsNewer compares code units to decide what is new.
 */
#include "msgnames.h"

#include "core/entrykinds.h"
#include "core/texts/texts.h"

#include <QLocale>
#include <algorithm>

namespace {
// Plain ASCII digits only. This also keeps out signs, which toInt would accept: "-1" is no month.
bool IsDigits(const QString &S) {
    if (S.isEmpty())
        return false;
    for (const QChar c : S)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// The name without its extension (the part before the last ".").
QString BaseName(const QString &FileName) {
    const int dot = int(FileName.lastIndexOf(QLatin1Char('.')));
    // A dot in first place starts no extension: ".mp3" stays whole, while "a.b.mp3" gives "a.b".
    return dot > 0 ? FileName.left(dot) : FileName;
}
} // namespace

bool IsMessageName(const QString &Name) {
    if (Name.isEmpty() || Name == QLatin1String(".") || Name == QLatin1String(".."))
        return false;
    for (const QChar c : Name)
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            return false;
    return IsAudioFile(Name);
}

void SortMessageNames(QStringList &Names) {
    std::stable_sort(Names.begin(), Names.end(), [](const QString &A, const QString &B) {
        const int c = A.compare(B, Qt::CaseInsensitive);
        // The second comparison settles names that differ only in case, so "A.mp3" comes before
        // "a.mp3" whatever order the listing had.
        return c != 0 ? c < 0 : A < B;
    });
}

QStringList MessageNames(const QStringList &Listing) {
    QStringList out;
    for (const QString &n : Listing)
        if (IsMessageName(n))
            out.append(n);
    SortMessageNames(out);
    return out;
}

// The separators are not checked, only the digits at their places: "Anna_2024-03-05, 14-07-09.mp3"
// gives 5 March 2024, 14:07:09. An earlier "_" in the name shifts the places, and the result is
// mostly invalid.
QDateTime MsgFileTime(const QString &FileName) {
    const QString base = BaseName(FileName);
    const int us = int(base.indexOf(QLatin1Char('_')));
    if (us < 0)
        return {};
    const QString t = base.mid(us + 1);
    if (t.size() < 20)
        return {};
    // 1-based positions as the convention names them.
    auto part = [&t](int From, int Len, int &Value) {
        const QString s = t.mid(From - 1, Len);
        if (!IsDigits(s))
            return false;
        Value = s.toInt();
        return true;
    };
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!part(1, 4, y) || !part(6, 2, mo) || !part(9, 2, d) || !part(13, 2, h) || !part(16, 2, mi) ||
        !part(19, 2, s))
        return {};
    const QDate date(y, mo, d);
    const QTime time(h, mi, s);
    // Digits alone are not enough: month 13 or hour 25 is turned away here.
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

QString MsgFileTimeText(const QString &FileName) {
    const QDateTime t = MsgFileTime(FileName);
    if (!t.isValid())
        return {};
    const QLocale l = LanguageLocale();
    return l.toString(t.date(), QLocale::ShortFormat) + QLatin1Char(' ') + l.toString(t.time(), QLocale::ShortFormat);
}

// Case counts here: "B.mp3" is older than "a.mp3". With an empty LastSeen every non-empty name is
// newer.
bool MsgIsNewer(const QString &Name, const QString &LastSeen) { return QString::compare(Name, LastSeen) > 0; }

QString MsgNewest(const QStringList &Names) {
    QString best;
    for (const QString &n : Names)
        if (best.isEmpty() || MsgIsNewer(n, best))
            best = n;
    return best;
}

QString MsgSubfolderName(const QString &Value, const QString &Default) {
    QString v = Value;
    v.remove(QLatin1Char('/'));
    v.remove(QLatin1Char('\\'));
    v = v.trimmed();
    bool control = false;
    for (const QChar c : v)
        control = control || c.category() == QChar::Other_Control;
    // Tested after the slashes are gone, since removing them can create such a name: "./." becomes
    // "..". A control character also gives Default.
    if (v.isEmpty() || v == QLatin1String(".") || v == QLatin1String("..") || control)
        return Default;
    return v;
}

QString MsgFolderName(const QString &Value) {
    QString v = Value.trimmed();
    while (v.size() > 1 && v.endsWith(QLatin1Char('/')))
        v.chop(1);
    return v;
}

QString MsgJoin(const QString &Folder, const QString &Name) {
    return Folder.endsWith(QLatin1Char('/')) ? Folder + Name : Folder + QLatin1Char('/') + Name;
}

// "Anna.mp3" on 5 March 2024 at 14:07:09 becomes "Anna_20240305140709.mp3". The stamp goes to the
// end, so a time already in the name is still read by MsgFileTime.
QString MsgClashName(const QString &FileName, const QDateTime &Now) {
    const QString base = BaseName(FileName);
    return base + QLatin1Char('_') + Now.toString(QStringLiteral("yyyyMMddhhmmss")) + FileName.mid(base.size());
}

// 300 ticks are 30 seconds: 5 gives 1500 ticks, 0 is raised to 300 and 90 is cut to 18000.
int MsgIntervalTicks(int Value) { return qBound(1, Value, 60) * 300; }
