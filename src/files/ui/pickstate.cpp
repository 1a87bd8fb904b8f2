/*
 * Works out the picker's paths, rows and spoken texts without any widget. ApplyListing takes a
 * listing into Dir, Rows, Partial and Gaps, and the other methods of TPickState answer from these.
 * The free functions treat a path as plain text with "/" between its parts and ask no server.
 */
#include "pickstate.h"

#include "core/entrykinds.h"
#include "core/texts/texts.h"

// The size check keeps the root: "/a//" becomes "/a", but "/" stays "/". An empty path stays
// empty.
QString TrimSlash(const QString &Path) {
    QString p = Path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

// "/a/b/" gives "/a". "/a" has its last slash at 0 and gives "/", as does a name without a slash.
QString ParentDir(const QString &Path) {
    const QString p = TrimSlash(Path);
    if (p.isEmpty() || p == QLatin1String("/"))
        return QStringLiteral("/");
    const int at = int(p.lastIndexOf(QLatin1Char('/')));
    if (at <= 0)
        return QStringLiteral("/");
    return p.left(at);
}

QString JoinPath(const QString &Folder, const QString &Name) {
    const QString f = TrimSlash(Folder);
    if (f == QLatin1String("/"))
        return QLatin1Char('/') + Name;
    return f + QLatin1Char('/') + Name;
}

// Entries are not trimmed one by one, so they need their dot and no blanks around the commas, as
// in ".txt,.csv".
QStringList ParsePickExts(const QString &Exts) {
    const QString t = Exts.trimmed().toLower();
    if (t.isEmpty())
        return {};
    return t.split(QLatin1Char(','));
}

// Only the part from the last dot counts: "a.tar.gz" is judged by ".gz". Once there is a list, a
// name without a dot is refused.
bool PickExtAllowed(const QStringList &Exts, const QString &FileName) {
    if (Exts.isEmpty())
        return true;
    const int dot = int(FileName.lastIndexOf(QLatin1Char('.')));
    const QString ext = dot >= 0 ? FileName.mid(dot).toLower() : QString();
    return !ext.isEmpty() && Exts.contains(ext);
}

// In file mode "/a/b.txt" starts in "/a"; in folder mode "/a/b" is itself the start. A drive path
// that cannot be mapped comes out empty and falls through to the current, initial and root
// folders, in that order.
QString PickStartFolder(const QString &Path, TPickMode Mode, bool MapToDrive, const TPickStartDirs &Dirs,
                        const std::function<QString(const QString &)> &DriveToFtp) {
    QString p = Path.trimmed();
    if (MapToDrive && !p.isEmpty())
        p = DriveToFtp ? DriveToFtp(p) : QString();
    // Save mode: a path ending in "/" is the folder itself (no name proposed).
    if (!p.isEmpty() && Mode == pmSave && p.endsWith(QLatin1Char('/')))
        p = TrimSlash(p);
    else if (!p.isEmpty() && (Mode == pmFile || Mode == pmSave))
        p = ParentDir(p);
    if (p.isEmpty())
        p = Dirs.CurFTPDir;
    if (p.isEmpty())
        p = Dirs.FTPInitial;
    if (p.isEmpty())
        p = Dirs.FTPRoot;
    return p;
}

// Changes nothing unless the listing is accepted, so the folder before it stays whole. Over FTP, a
// request for "/Music/" answered with "/music" and no rows still passes, as slashes at the end and
// letter case are ignored.
bool TPickState::ApplyListing(const QString &Requested, const TLoadDirResult &R, bool FtpMode) {
    const QString req = TrimSlash(Requested.isEmpty() ? QStringLiteral("/") : Requested);
    const QString listed = TrimSlash(R.Resolved);
    bool ok = R.Ok && !R.Missing && !listed.isEmpty();
    // An empty folder gives no rows. Over FTP it counts when the server went
    // there; elsewhere a resolved folder was listed, "." and ".." or not.
    if (!ok && !R.Missing && !listed.isEmpty())
        ok = !FtpMode || listed.compare(req, Qt::CaseInsensitive) == 0;
    if (!ok)
        return false;
    Dir = listed;
    Rows = R.Rows;
    Partial = R.Partial;
    Gaps = R.Gaps;
    if ((Mode == pmFile || Mode == pmSave) && !Exts.isEmpty()) {
        // Runs from the end because removeAt shifts the later rows down; going forward would skip
        // the row after each one removed.
        for (int i = int(Rows.size()) - 1; i >= 0; --i) {
            if (IsFolderRow(i) || IsUpRow(i))
                continue;
            if (!PickExtAllowed(Exts, Rows[i].Caption))
                Rows.removeAt(i);
        }
    }
    return true;
}

QString TPickState::SavePath(const QString &Name) const {
    QString n = Name.trimmed();
    if (n.isEmpty() || n.contains(QLatin1Char('/')) || n.contains(QLatin1Char('\\')) || n == QLatin1String(".") ||
        n == QLatin1String(".."))
        return QString();
    // The extension is added, not exchanged: with ".txt" as the first one allowed, "mix.doc"
    // becomes "mix.doc.txt".
    if (!Exts.isEmpty() && !PickExtAllowed(Exts, n))
        n += Exts.first();
    return JoinPath(Dir, n);
}

TExists TPickState::SaveTarget(const QString &FileName, bool *Folder) const {
    // A row found settles the question even in a partial listing; only a name not found needs the
    // gaps. Letter case is ignored, so "Mix.txt" counts as taken when "mix.txt" is there.
    for (int i = 0; i < Rows.size(); ++i)
        if (!IsUpRow(i) && Rows[i].Caption.compare(FileName, Qt::CaseInsensitive) == 0) {
            if (Folder)
                *Folder = IsFolderRow(i);
            return TExists::Present;
        }
    // A partial listing that does not say which lines were lost tells nothing.
    if (Partial && Gaps.Count() == 0)
        return TExists::CannotTell;
    return Gaps.MayHide(FileName) ? TExists::CannotTell : TExists::Absent;
}

QString TPickState::SaveUnknownText(const QString &FileName) const {
    if (Gaps.NotUtf8MayBe(FileName))
        return TransLang(QStringLiteral("Pick-Save-NotUtf8-Msg"), {FileName});
    if (Gaps.UnparsedMayHold(FileName))
        return TransLang(QStringLiteral("Pick-Save-Unparsed-Msg"), {FileName});
    return TransLang(QStringLiteral("FS-Write-Unknown-Msg"), {FileName});
}

// A row counts as a folder by its icon alone. A number outside the list, such as -1 for no
// selection, gives false.
bool TPickState::IsFolderRow(int Row) const {
    return Row >= 0 && Row < Rows.size() && (Rows[Row].ImageIndex == ImgFolder || Rows[Row].ImageIndex == ImgFolderOpen);
}

bool TPickState::IsUpRow(int Row) const { return Row >= 0 && Row < Rows.size() && Rows[Row].IsUp(); }

QString TPickState::SelectionText(int Row) const {
    if (Row < 0 || Row >= Rows.size())
        return QString();
    if (IsUpRow(Row))
        return Tr(QStringLiteral("Pick-Sel-Up-Msg"));
    if (IsFolderRow(Row))
        return TransLang(QStringLiteral("Pick-Sel-Dir-Msg"), {Rows[Row].Caption});
    return TransLang(QStringLiteral("Pick-Sel-File-Msg"), {Rows[Row].Caption});
}

namespace {
// The folder and how many entries it holds; one entry in the singular where
// the language file has that form.
QString DirCountText(const QString &Dir, int N) {
    const QString single = QStringLiteral("Pick-Dir-Msg-1");
    return TransLang(N == 1 && HasText(single) ? single : QStringLiteral("Pick-Dir-Msg"), {Dir, N});
}
} // namespace

QString TPickState::DirAnnouncement() const {
    const int n = ItemCountNoUp(Rows);
    if (n > 0)
        return DirCountText(Dir, n);
    return TransLang(QStringLiteral("Pick-Empty-Msg"), {Dir});
}

QString TPickState::ListEnterText(int Row) const {
    int n = 0;
    for (const TListRow &r : Rows)
        if (!r.IsUp())
            ++n;
    // Without a selected row the second part is empty, and trimming removes the blank left at the
    // end.
    return (DirCountText(Dir, n) + QLatin1Char(' ') + SelectionText(Row)).trimmed();
}

// Empty means the top is reached. Both sides are trimmed, so a root given as "/music/" stops at
// "/music".
QString TPickState::BackspaceTarget() const {
    if (TrimSlash(Dir) != TrimSlash(FTPRoot))
        return ParentDir(Dir);
    return QString();
}

QString TPickState::OpenTarget(int Row) const {
    if (IsUpRow(Row))
        return ParentDir(Dir);
    if (IsFolderRow(Row))
        return JoinPath(Dir, Rows[Row].Caption);
    return QString();
}

// "/a/b" gives five labels: "/", a separator, "a" with the path "/a", a separator, and "b" with
// "/a/b". Before the first listing there are none.
QList<TPickState::TCrumbLabel> TPickState::Breadcrumb() const {
    QList<TCrumbLabel> out;
    if (Dir.isEmpty())
        return out;
    const QString sep = QStringLiteral(" \u203A ");
    out.append({QStringLiteral("/"), QStringLiteral("/"), false, true});
    const QStringList parts = Dir.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path;
    for (const QString &part : parts) {
        out.append({sep, QString(), true, false});
        path += QLatin1Char('/') + part;
        out.append({part, path, false, false});
    }
    return out;
}
