/*
 * Holds the active profile's root rows and translates paths between their columns by swapping one
 * root for another. Loading builds a complete list and then puts it in place under the write lock.
 * The lookups without a list argument take a copy under the read lock and work on that, so no lock
 * is held while text is matched. A path under no root gives an empty string.
 */
#include "rootmapping.h"

#include "platform/inifile.h"

namespace {
QReadWriteLock &RowsLock() {
    static QReadWriteLock l;
    return l;
}
TRootMaps &Rows() {
    static TRootMaps r;
    return r;
}
const QString &Col(const TRootMap &R, int Column) {
    return Column == rcFtp ? R.FtpRoot : Column == rcDrive ? R.DriveRoot : R.LocalRoot;
}
QChar Sep(int Column) { return Column == rcDrive ? QLatin1Char('\\') : QLatin1Char('/'); }

// A local folder as a root: it ends with "/" (as the settings dialog writes
// it), so that joining it with the rest of a path never glues two names.
QString LocalRootWithSep(const QString &Root) {
    // An empty root stays empty, since "/" would turn "no local folder" into the root of the disk.
    if (Root.isEmpty() || Root.endsWith(QLatin1Char('/')))
        return Root;
    return Root + QLatin1Char('/');
}
}

TRootMaps RootMapsCopy() {
    QReadLocker l(&RowsLock());
    return Rows();
}

void SetRootMaps(const TRootMaps &R) {
    QWriteLocker l(&RowsLock());
    Rows() = R;
}

TRootMaps ReadRoots(const TIniFile &Ini, const QString &Section, const QString &FtpRoot,
                    const QString &DriveRoot, const QString &FtpHost) {
    TRootMaps out;
    const int n = Ini.ReadInteger(Section, QStringLiteral("Root-Count"), 0);
    if (n <= 0) {
        out.append({FtpRoot, DriveRoot, LocalRootWithSep(FtpHost)});
        return out;
    }
    for (int i = 1; i <= n; ++i) {
        TRootMap r;
        r.FtpRoot = Ini.ReadString(Section, QStringLiteral("Root%1-Ftp").arg(i), QStringLiteral("/"));
        r.DriveRoot = Ini.ReadString(Section, QStringLiteral("Root%1-Drive").arg(i), QString());
        r.LocalRoot = LocalRootWithSep(Ini.ReadString(Section, QStringLiteral("Root%1-Local").arg(i), QString()));
        out.append(r);
    }
    return out;
}

void LoadRoots(const TIniFile &Ini, const QString &Section, const QString &FtpRoot, const QString &DriveRoot,
               const QString &FtpHost) {
    // The rows are read before the lock is taken, so readers wait only for the assignment.
    SetRootMaps(ReadRoots(Ini, Section, FtpRoot, DriveRoot, FtpHost));
}

int FindRoot(const TRootMaps &R, const QString &Path, int Column) {
    int best = -1, bestLen = 0;
    for (int i = 0; i < R.size(); ++i) {
        const QString &root = Col(R[i], Column);
        // An empty root is a prefix of every path and would match anything, so it is passed over.
        if (root.isEmpty() || !Path.startsWith(root, Qt::CaseInsensitive))
            continue;
        // With the roots "/" and "/music/", "/music/a.mp3" takes the second. The strict comparison
        // keeps the earlier of two equally long roots.
        if (best < 0 || root.size() > bestLen) {
            best = i;
            bestLen = root.size();
        }
    }
    return best;
}

QString MapPath(const TRootMaps &All, const QString &Path, int From, int To) {
    // A row without a local root takes no part in local translations.
    TRootMaps R;
    for (const TRootMap &row : All)
        if ((From != rcLocal && To != rcLocal) || !row.LocalRoot.isEmpty())
            R.append(row);
    // The index counts in the filtered R, not in All, so the rows below must come from R too.
    const int i = FindRoot(R, Path, From);
    if (i < 0)
        return QString();
    // The matched prefix is the first occurrence of the root in any case.
    QString rest = Path.mid(Col(R[i], From).size());
    const QChar from = Sep(From), to = Sep(To);
    // Example: with "/music/" mapped to "D:\Audio\", "/music/pop/a.mp3" leaves "pop/a.mp3", which
    // becomes "pop\a.mp3" and then "D:\Audio\pop\a.mp3".
    if (from != to)
        rest.replace(from, to);
    QString head = Col(R[i], To);
    // The target root is converted as well, so a drive root typed with "/" still comes out with
    // "\".
    if (from != to)
        head.replace(from, to);
    return head + rest;
}

int FindRoot(const QString &Path, int Column) { return FindRoot(RootMapsCopy(), Path, Column); }

QStringList FtpRoots() {
    QStringList out;
    for (const TRootMap &r : RootMapsCopy())
        out.append(r.FtpRoot);
    return out;
}

QString FtpRootOf(const QString &ServerPath) {
    // One copy serves both the search and the lookup; a profile loaded in between could otherwise
    // make the index point to another row.
    const TRootMaps r = RootMapsCopy();
    const int i = FindRoot(r, ServerPath, rcFtp);
    return i < 0 ? QString() : r[i].FtpRoot;
}

QString FtpToDrive(const QString &ServerPath) { return MapPath(RootMapsCopy(), ServerPath, rcFtp, rcDrive); }
QString DriveToFtp(const QString &DrivePath) { return MapPath(RootMapsCopy(), DrivePath, rcDrive, rcFtp); }
QString FtpToLocal(const QString &ServerPath) { return MapPath(RootMapsCopy(), ServerPath, rcFtp, rcLocal); }
QString LocalToFtp(const QString &LocalPath) { return MapPath(RootMapsCopy(), LocalPath, rcLocal, rcFtp); }
