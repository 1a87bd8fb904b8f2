/*
 * Builds the rows, breadcrumb labels and hint texts of a file panel as plain values, without
 * touching disk or network. A row's image index doubles as its kind: InsertRow finds the folder
 * block by ImgFolderOpen, which FolderRow sets, while the up row is known by its caption and must
 * go in before the entries. The hint functions take their text keys from one table by panel, where
 * an empty key means no hint.
 */
#include "listrows.h"

#include "core/entrykinds.h"
#include "core/texts/texts.h"

#include <QStringMatcher>

namespace {
// Folding to lower case puts '_' (95) before the letters, since 'B' (66) counts as 98. Umlauts
// pass unchanged and sort after z.
inline ushort Fold(ushort c) { return (c >= 'A' && c <= 'Z') ? ushort(c + 32) : c; }
}

int CompareRowNames(const QString &A, const QString &B) {
    const qsizetype n = qMin(A.size(), B.size());
    for (qsizetype i = 0; i < n; ++i) {
        const ushort a = Fold(A[i].unicode()), b = Fold(B[i].unicode());
        if (a != b)
            return a < b ? -1 : 1;
    }
    // One name starts with the other here: the shorter goes first, "ab" before "abc". "AB" and
    // "ab" give 0, so 0 does not mean identical names.
    return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

void InsertRow(TListRows &Rows, const TListRow &Row, bool IsFolder) {
    qsizetype first = (!Rows.isEmpty() && Rows[0].IsUp()) ? 1 : 0;
    qsizetype folderEnd = first;
    // With rows "..", "a", "c", "x.mp3", first is 1 and folderEnd is 3: folders go in at 1 to 3,
    // files at 3 or later.
    while (folderEnd < Rows.size() && Rows[folderEnd].ImageIndex == ImgFolderOpen)
        ++folderEnd;
    if (IsFolder) {
        qsizetype i = first;
        while (i < folderEnd && CompareRowNames(Rows[i].Caption, Row.Caption) <= 0)
            ++i;
        Rows.insert(i, Row);
        return;
    }
    qsizetype i = Rows.size();
    // Searching from the end costs a single name comparison per file when names arrive already
    // sorted. The stop at folderEnd keeps files below the folders.
    while (i > folderEnd && CompareRowNames(Rows[i - 1].Caption, Row.Caption) > 0)
        --i;
    Rows.insert(i, Row);
}

bool NeedsUpRow(const QString &Dir, const QString &FTPRoot) {
    return !Dir.isEmpty() && Dir != QLatin1String("/") && Dir != FTPRoot && Dir + QLatin1Char('/') != FTPRoot;
}

TListRow UpRow() { return {QStringLiteral(".."), ImgFolder, {}, {}}; }
TListRow FolderRow(const QString &Name) { return {Name, ImgFolderOpen, {}, {}}; }

TListRow FileRow(const QString &Name, TPanelKind Panel, qint64 Size, const QDateTime &ModTimeUtc) {
    TListRow r{Name, FileImageIndex(Name), {}, {}};
    if (r.ImageIndex == ImgSong &&
        (Panel == TPanelKind::Jingle || Panel == TPanelKind::Drop || Panel == TPanelKind::Opener ||
         Panel == TPanelKind::Promo))
        r.ImageIndex = ImgJingle;
    if (Panel == TPanelKind::FTP) {
        // A negative size leaves the text empty; 0 is shown.
        if (Size >= 0)
            r.SizeText = QString::number(Size);
        if (ModTimeUtc.isValid())
            r.TimeText = ModTimeUtc.toLocalTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    }
    return r;
}

int ItemCountNoUp(const TListRows &Rows) {
    return int(Rows.size()) - ((!Rows.isEmpty() && Rows[0].IsUp()) ? 1 : 0);
}

QList<TCrumb> BreadcrumbParts(const QString &Dir) {
    QList<TCrumb> out;
    const QStringList parts = Dir.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The top folder shows its "/" too: an empty bar would say no folder at all.
    if (parts.isEmpty()) {
        if (Dir.startsWith(QLatin1Char('/')))
            out.append({QStringLiteral("/"), QStringLiteral("/"), false});
        return out;
    }
    const QString sep = QStringLiteral(" \u203A ");
    out.append({QStringLiteral("/"), QStringLiteral("/"), false});
    out.append({sep, {}, true});
    QString path;
    // "/a/b" gives "/", separator, "a" with hint "/a", separator, "b" with hint "/a/b".
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out.append({sep, {}, true});
        path += QLatin1Char('/') + parts[i];
        out.append({parts[i], path, false});
    }
    return out;
}

TPanelHintKeys PanelHintKeys(TPanelKind Panel) {
    switch (Panel) {
    case TPanelKind::FTP: return {"PCL-FTP-Pnl-Hnt", "PCL-FTP-List-Hnt", {}};
    case TPanelKind::Song: return {"PCS-Song-Pnl-Hnt", "PCS-Song-List-Hnt", "PCS-Song-SLst-Hnt"};
    case TPanelKind::VT: return {"PCS-VT-Pnl-Hnt", "PCS-VT-List-Hnt", {}};
    case TPanelKind::Jingle: return {"PCS-Jing-Pnl-Hnt", "PCS-Jing-List-Hnt", {}};
    case TPanelKind::Drop: return {"PCS-Drop-Pnl-Hnt", "PCS-Drop-List-Hnt", {}};
    case TPanelKind::Opener: return {"PCS-Opnr-Pnl-Hnt", "PCS-Opnr-List-Hnt", {}};
    case TPanelKind::Promo: return {"PCS-Prom-Pnl-Hnt", "PCS-Prom-List-Hnt", {}};
    case TPanelKind::Cont: return {"PCS-Cont-Pnl-Hnt", "PCS-Cont-List-Hnt", {}};
    case TPanelKind::Other: break;
    }
    return {};
}

bool IsCategoryPanel(TPanelKind Panel) { return Panel != TPanelKind::FTP && Panel != TPanelKind::Other; }

QString PanelHeaderHint(TPanelKind Panel, const QString &Dir) {
    const TPanelHintKeys k = PanelHintKeys(Panel);
    return k.Header.isEmpty() ? QString() : TransLang(k.Header, {Dir});
}

QString PanelListHint(TPanelKind Panel, const TListRows &Rows, int SelectedCount, const QString &Selected,
                      bool SearchBarVisible) {
    const TPanelHintKeys k = PanelHintKeys(Panel);
    // Only the song panel has a search key; the others keep their usual hint while the search bar
    // is shown.
    const QString key = (SearchBarVisible && !k.SearchList.isEmpty()) ? k.SearchList : k.List;
    if (key.isEmpty())
        return QString();
    const int n = ItemCountNoUp(Rows);
    if (SelectedCount == 1)
        return TrCounts({n, SelectedCount}, key, {n, SelectedCount, Selected});
    return TrCount(n, key, {n, SelectedCount});
}

QString PanelLoadingHint(TPanelKind Panel) {
    const TPanelHintKeys k = PanelHintKeys(Panel);
    return k.List.isEmpty() ? QString() : Tr(k.List + QStringLiteral("-Load"));
}

QString PanelMissingHint(TPanelKind Panel) {
    const TPanelHintKeys k = PanelHintKeys(Panel);
    return k.Header.isEmpty() ? QString() : TransLang(k.Header, {Tr(QStringLiteral("App-Dir-NF-Err"))});
}

void CategoryIcon(const QString &ServerPath, int &ImgIdx, const TCategoryDirs &Dirs) {
    if (ServerPath.isEmpty())
        return;
    // Tested before the song check, so a stream address gets the relay image whatever image the
    // row had. The prefix covers https as well.
    if (ServerPath.startsWith(QLatin1String("http"), Qt::CaseInsensitive)) {
        ImgIdx = ImgRelayCommand;
        return;
    }
    if (ImgIdx != ImgSong)
        return;
    // The closing slash lets a path that is itself the folder match: "/x/jingle" becomes
    // "/x/jingle/". With slashes on both sides only whole folder names count, so "/myjingle/" does
    // not.
    QString p = ServerPath;
    if (!p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    // Matchers made once: the on-air list runs this for each of thousands of rows.
    auto folder = [](const char16_t *Name) { return QStringMatcher(QString::fromUtf16(Name), Qt::CaseInsensitive); };
    static const QStringMatcher marks[] = {folder(u"/vt/"),     folder(u"/jingle/"),   folder(u"/jingles/"),
                                           folder(u"/drop/"),   folder(u"/drops/"),    folder(u"/promo/"),
                                           folder(u"/promos/"), folder(u"/opener/"),   folder(u"/beitr\u00e4ge/"),
                                           folder(u"/news/"),   folder(u"/wetter/"),   folder(u"/weather/")};
    for (const QStringMatcher &m : marks)
        if (m.indexIn(p) >= 0) {
            ImgIdx = ImgJingle;
            return;
        }
    // Covers paths with no slash before vt: with an empty FTPRoot, "vt/a" starts with "vt/" but
    // does not contain "/vt/".
    if (p.startsWith(Dirs.FTPRoot + QStringLiteral("vt/"), Qt::CaseInsensitive)) {
        ImgIdx = ImgJingle;
        return;
    }
    // Without the empty test an unset folder would become the prefix "/" and turn every absolute
    // song path into a jingle. The added slash keeps "/a/promo2" from matching "/a/promo".
    for (const QString *d : {&Dirs.VTDir, &Dirs.JingleDir, &Dirs.DropDir, &Dirs.PromoDir, &Dirs.ContDir})
        if (!d->isEmpty() && p.startsWith(*d + QLatin1Char('/'), Qt::CaseInsensitive)) {
            ImgIdx = ImgJingle;
            return;
        }
}
