/*
 * Tests names and paths as plain text and brings server paths to one absolute form, without asking
 * a server. ServerParent and ServerName normalise through CleanServerPath first, so both take
 * relative paths and trailing slashes.
 */
#include "pathnames.h"

#include <QStringList>

static bool HasControl(const QString &S) {
    for (const QChar c : S)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

bool IsSafeEntryName(const QString &Name) {
    if (Name.isEmpty() || Name == QLatin1String(".") || Name == QLatin1String(".."))
        return false;
    if (Name.contains(QLatin1Char('/')) || Name.contains(QLatin1Char('\\')))
        return false;
    return !HasControl(Name);
}

bool IsSafeServerPath(const QString &Path) { return !HasControl(Path); }

// Backslashes count as separators too, so "a\..\b" is found; "a..b" is not, because whole segments
// are compared.
bool HasParentSegment(const QString &Path) {
    const QStringList parts = QString(Path).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    return parts.contains(QStringLiteral(".."));
}

QString CleanServerPath(const QString &Path, const QString &Base) {
    QString full = Path.startsWith(QLatin1Char('/')) ? Path : Base + QLatin1Char('/') + Path;
    QStringList out;
    for (const QString &seg : full.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (seg == QLatin1String("."))
            continue;
        if (seg == QLatin1String("..")) {
            // With nothing left to take away, ".." is dropped: "/../a" gives "/a".
            if (!out.isEmpty())
                out.removeLast();
            continue;
        }
        out.append(seg);
    }
    return QLatin1Char('/') + out.join(QLatin1Char('/'));
}

QString ServerParent(const QString &Path) {
    const QString p = CleanServerPath(Path);
    const int i = p.lastIndexOf(QLatin1Char('/'));
    // Index 0 is the leading slash alone, so "/a" and "/" both have the parent "/".
    return i <= 0 ? QStringLiteral("/") : p.left(i);
}

QString ServerName(const QString &Path) {
    const QString p = CleanServerPath(Path);
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}
