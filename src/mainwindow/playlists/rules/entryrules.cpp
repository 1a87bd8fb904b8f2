/*
 * Works out what the playlist lists show, say and allow, from plain values and without touching a
 * widget or the server: start times, insert and drop positions, the state and hints of the pop-up
 * menus, and the sentences spoken for a row or a selection. The editor's positions are row indexes
 * from 0, while the live list's functions pass on the caller's positions and add codes of their
 * own, so the two must not be mixed. Both menu rules first fill the enabled flags and then derive
 * the hints from them.
 */
#include "entryrules.h"

#include "core/entrykinds.h"
#include "core/texts/texts.h"

// Hours are not wrapped at a day, and two digits are only the minimum width: 3725 gives 01:02:05,
// 360000 gives 100:00:00. Negative values show as zero.
QString FormatPlayTime(qint64 Secs) {
    if (Secs < 0)
        Secs = 0;
    return QStringLiteral("%1:%2:%3")
        .arg(Secs / 3600, 2, 10, QLatin1Char('0'))
        .arg((Secs / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(Secs % 60, 2, 10, QLatin1Char('0'));
}

// A row shows the sum of the lengths before it; its own length counts from the next row on. Two
// rows of 200 and 100 seconds give "+ 00:00:00" and "+ 00:03:20 - 00:05:00".
QList<QString> CalcStartTimes(const QList<TTimeRow> &Rows) {
    QList<QString> out;
    out.reserve(Rows.size());
    const QString tag = QStringLiteral("#EXTINF:");
    qint64 s = 0;
    for (int i = 0; i < Rows.size(); ++i) {
        const TTimeRow &r = Rows.at(i);
        // A row with too few cells still gets an empty entry, because the result has to match Rows
        // index by index. Its length is not added.
        if (r.SubItems < 2) {
            out.append(QString());
            continue;
        }
        QString start = QStringLiteral("+ ") + FormatPlayTime(s);
        if (r.ExtInf.startsWith(tag, Qt::CaseInsensitive)) {
            QString rest = r.ExtInf;
            rest.remove(tag, Qt::CaseInsensitive);
            // The length is what stands before the first comma. Without a comma, or with text that
            // is no whole number such as "12.5", or with -1, the row adds nothing and the next one
            // shows the same start.
            const qsizetype comma = rest.indexOf(QLatin1Char(','));
            if (comma >= 0) {
                bool ok = false;
                const qint64 len = rest.left(comma).trimmed().toLongLong(&ok);
                // Beyond a 32-bit integer it is no number, as the playout reads it.
                if (ok && len > 0 && len <= 0x7fffffff)
                    s += len;
            }
            // The end time goes only to the very last row, and only if that row has the tag.
            // Should its length be unreadable, the end equals the start.
            if (i == Rows.size() - 1)
                start += QStringLiteral(" - ") + FormatPlayTime(s);
        }
        out.append(start);
    }
    return out;
}

// With row 2 selected out of 5, before gives 2, after gives 3 and the other modes give 6, a value
// past the end that stands for appending.
int EditorAddPosition(TAddMode Mode, int SelectedIndex, int RowCount) {
    switch (Mode) {
    case amBefore: return SelectedIndex;
    case amAfter: return SelectedIndex + 1;
    default: return RowCount + 1;
    }
}

// The negative results are codes, not positions: -2 for the next-to-play mode, -1 for the modes
// not named here. SelectedPos is ignored for both.
int LiveAddPosition(TAddMode Mode, int SelectedPos) {
    switch (Mode) {
    case amBefore: return SelectedPos;
    case amAfter: return SelectedPos + 1;
    case amNext: return -2;
    default: return -1;
    }
}

// Without a row under the pointer, the top band means the first row and the space below means the
// last. An empty list gives -1 below the band, which the caller has to expect.
int EditorDropTarget(int RowUnder, int Y, int RowCount) {
    if (RowUnder >= 0)
        return RowUnder;
    return Y <= EditorTopBand ? 0 : RowCount - 1;
}

int LiveDropTarget(bool HasRowUnder, int PosUnder, int Y) {
    if (HasRowUnder)
        return PosUnder;
    return Y < LiveTopBand ? 1 : 0;
}

// PosNeu counts rows while the moved one is still in the list; the result counts them after it was
// taken out. Upwards the two agree. Downwards the rows behind the gap have slipped up by one: in A
// B C D E, moving 1 to 3 (RowsLeft 4) gives 2, so B lands before D, and moving 1 to 4 gives 4, the
// end.
int PlayListMoveIndex(int PosAlt, int PosNeu, int RowsLeft) {
    if (PosNeu < PosAlt)
        return qMax(0, PosNeu);
    if (PosNeu >= RowsLeft)
        return RowsLeft;
    return PosNeu - 1;
}

namespace {
bool ImageIn(int Image, std::initializer_list<int> Set) {
    for (int i : Set)
        if (i == Image)
            return true;
    return false;
}
// The hints both playlist menus give their entry items alike.
void EntryHints(TMenuState &M, int Selected, const QString &Name, const QString &Folder,
                const QString &PlaylistFolder) {
    const auto &e = M.Enabled;
    auto &h = M.Hints;
    // Reads flags the caller must have set already; an item without an entry counts as disabled.
    auto on = [&e](const char *Item) { return e.value(QLatin1String(Item)); };
    h[QStringLiteral("PLUp1")] = TrBool(on("PLUp1"), QStringLiteral("Menu-File-PLUp-Hint"), {Name});
    h[QStringLiteral("PLDown1")] = TrBool(on("PLDown1"), QStringLiteral("Menu-File-PLDn-Hint"), {Name});
    h[QStringLiteral("PLPlay1")] = TrBool(on("PLPlay1"), QStringLiteral("Menu-File-PLPla-Hint"), {Name});
    h[QStringLiteral("PLFTPNav1")] = TransLang(QStringLiteral("Menu-File-PLNav-Hint"), {PlaylistFolder});
    h[QStringLiteral("PLFTPJmp1")] = TransLang(QStringLiteral("Menu-File-ENav-Hint"), {Folder});
    // Goes by the selection itself, as neither menu rule sets an enabled flag for this item.
    h[QStringLiteral("PLInsComm1")] = TrBool(Selected == 1, QStringLiteral("Menu-File-PLIns-Hint"), {Name});
    h[QStringLiteral("PLEditComm1")] = TrCount(Selected, QStringLiteral("Menu-File-Kvxd-Hint"), {Name, Selected});
    h[QStringLiteral("PLDel1")] = TrCount(Selected, QStringLiteral("Menu-File-PLDel-Hint"), {Name, Selected});
}

} // namespace

TMenuState PopPlayRules(int Selected, const TMenuRow &Row, bool PLModified, bool PLIsNew,
                        const QString &PlaylistName, const QString &PlaylistFolder) {
    TMenuState m;
    auto &e = m.Enabled;
    e[QStringLiteral("PLNeu1")] = !PLModified && !PLIsNew;
    e[QStringLiteral("PLSpeich1")] = PLModified || PLIsNew;
    e[QStringLiteral("PLSpUnt1")] = !PLIsNew;
    e[QStringLiteral("PLOpen1")] = true;
    e[QStringLiteral("PLFTPNav1")] = !PlaylistFolder.isEmpty();
    // Row describes a single selected row, so it is read only behind this test; with none or
    // several selected, name and folder stay empty.
    const bool one = Selected == 1;
    const QString name = one ? Row.Name : QString();
    const QString folder = one ? Row.SourceFolder : QString();
    e[QStringLiteral("PLUp1")] = one && !Row.First;
    e[QStringLiteral("PLDown1")] = one && !Row.Last;
    e[QStringLiteral("PLEditComm1")] = one && Row.Editable;
    e[QStringLiteral("PLDel1")] = Selected >= 1;
    e[QStringLiteral("PLPlay1")] = one && ImageIn(Row.Image, {ImgSong, ImgJingle});
    // An invalid song can still be jumped to, though not pre-listened, provided its folder is
    // known.
    e[QStringLiteral("PLFTPJmp1")] =
        one && ImageIn(Row.Image, {ImgSong, ImgJingle, ImgSongInvalid}) && !folder.isEmpty();

    const QString plName = PlaylistNameSaid(PlaylistName);
    auto &h = m.Hints;
    h[QStringLiteral("PLNeu1")] = TrBool(e[QStringLiteral("PLNeu1")], QStringLiteral("Menu-File-NewPL-Hint"));
    h[QStringLiteral("PLSpeich1")] = TrBool(e[QStringLiteral("PLSpeich1")], QStringLiteral("Menu-File-SavPL-Hint"), {plName});
    h[QStringLiteral("PLSpUnt1")] = TrBool(e[QStringLiteral("PLSpUnt1")], QStringLiteral("Menu-File-SPLAs-Hint"), {plName});
    h[QStringLiteral("PLOpen1")] = TrBool(true, QStringLiteral("Menu-File-OpnPL-Hint"), {name});
    EntryHints(m, Selected, name, folder, PlaylistFolder);
    return m;
}

TMenuState PopOnAirRules(int Selected, const TMenuRow &Row, const QString &PlaylistFolder, bool StopOLEnabled) {
    TMenuState m;
    auto &e = m.Enabled;
    e[QStringLiteral("PLFTPNav1")] = !PlaylistFolder.isEmpty();
    const bool one = Selected == 1;
    const QString name = one ? Row.Name : QString();
    const QString folder = one ? Row.SourceFolder : QString();
    // Moving and starting need a row whose image marks it as an entry, a stricter test than the
    // editor's menu makes.
    const bool entry = one && IsEntryImage(Row.Image);
    e[QStringLiteral("PLUp1")] = entry && !Row.First;
    e[QStringLiteral("PLDown1")] = entry && !Row.Last;
    e[QStringLiteral("PLEditComm1")] = one && Row.Editable;
    // The playing row alone cannot be deleted. Several selected rows are judged by their count
    // only, since Row describes just one.
    e[QStringLiteral("PLDel1")] = one ? Row.Image != ImgPlaying : Selected >= 1;
    e[QStringLiteral("PLPlay1")] = one && ImageIn(Row.Image, {ImgSong, ImgJingle, ImgPlaying, ImgPlayed});
    e[QStringLiteral("PLStart1")] = entry;
    e[QStringLiteral("PLFTPJmp1")] =
        one && ImageIn(Row.Image, {ImgSong, ImgJingle, ImgPlaying, ImgPlayed, ImgSongInvalid}) && !folder.isEmpty();

    auto &h = m.Hints;
    EntryHints(m, Selected, name, folder, PlaylistFolder);
    h[QStringLiteral("PLStart1")] = TrBool(e[QStringLiteral("PLStart1")], QStringLiteral("Menu-File-PLSta-Hint"), {name});
    // StopOLEnabled shapes only this hint; no enabled flag is returned for the item, so its state
    // remains the caller's business.
    h[QStringLiteral("PLStopOL1")] = TrBool(StopOLEnabled, QStringLiteral("Menu-File-PLStO-Hint"), {folder});
    return m;
}

QString EditorRowSaid(const QString &Caption, const QString &Folder, const QString &Start) {
    if (Start.isEmpty())
        return Caption;
    // Songs are said plainly as start and caption; other kinds get the sentence that belongs to
    // their key.
    const QString key = EntryKindKey(Folder, Caption);
    if (key == EntryKindKeyOf(ekSong))
        return Start + QStringLiteral(", ") + Caption;
    return TransLang(key, {Start, Caption});
}

// The image decides first, so a playing or played row is announced as such whatever its kind; only
// the remaining rows are told apart by their second cell and caption.
QString OnAirRowSaid(int Image, const QStringList &Cells, const QString &CueMark) {
    const QString caption = Cells.value(0);
    QString key;
    if (Image == ImgPlaying)
        key = QStringLiteral("FEnt-OAL-Runs");
    else if (Image == ImgPlayed)
        key = QStringLiteral("FEnt-OAL-Done");
    else if (Image == ImgJingle)
        key = QStringLiteral("FEnt-OAL-Jing");
    else
        key = EntryKindKey(Cells.value(1), caption);
    // Finds the last filled cell among 1 to 4, which is said with the caption: for cells "A",
    // "Music", "", "3:20", "" that is "3:20". If only the caption is filled, or there are no cells
    // at all, last ends at 0 or -1 and the caption stands alone.
    qsizetype last = qMin<qsizetype>(4, Cells.size() - 1);
    while (last > 0 && Cells.at(last).isEmpty())
        --last;
    QString said = last > 0 ? TransLang(key, {Cells.at(last), caption}) : caption;
    if (!CueMark.isEmpty())
        said += QStringLiteral(", ") + CueMark;
    return said;
}

// The caption is passed on only for a single selection, the one case in which the selected count
// also goes into choosing the text's form.
QString ListSelectionHint(const QString &Key, int Rows, int Selected, const QString &SelectedCaption) {
    if (Selected == 1)
        return TrCounts({Rows, Selected}, Key, {Rows, Selected, SelectedCaption});
    return TrCount(Rows, Key, {Rows, Selected});
}

QString PlaylistNameSaid(const QString &Caption) {
    // The file's name, not its whole path: what the presenter calls it.
    const QString name = Caption.trimmed().section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    // Both separators are cut, so "D:\Lists\Morning.m3u" and "/Lists/Morning.m3u" are each said as
    // "Morning.m3u". An empty caption, or one ending in a separator, gets the text for an unnamed
    // list.
    return name.isEmpty() ? Tr(QStringLiteral("PL-Unnamed")) : name;
}
