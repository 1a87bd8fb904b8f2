#include "onairchoice.h"

#include "core/entrykinds.h"
#include "mainwindow/onair/rules/onairlogic.h"
#include "mainwindow/shell/bilder.h"
#include "mainwindow/shell/mainstate.h"

#include <QPoint>
#include <QTreeWidget>

namespace {
// On-air list: caption, folder, "#EXTINF" line, start, playout position.
constexpr int ColFolder = 1, ColIndex = 4;

// The playout position a row shows; false when it is no number.
bool RowPos(const QTreeWidgetItem &Row, int &Pos) {
    qint64 v = 0;
    if (!StrictInt(Row.text(ColIndex).trimmed(), v) || v < -0x7fffffff || v > 0x7fffffff)
        return false;
    Pos = int(v);
    return true;
}

// The list as shown and one of its rows, as an entry: played and playing as
// the row's image says, or by position from the last playback answer.
// Key: only the choosers hold it.
TLiveEntry EntryOfRow(TLiveEntry::TChoice Key, const QTreeWidget &List, const QStringList &Shown,
                      const QTreeWidgetItem &Row) {
    int pos = 0;
    const bool known = RowPos(Row, pos) && pos > 0 && OnAirPos > 0;
    const int img = RowImage(&Row);
    const TLiveEntry::TRun run = img == ImgPlayed || (known && pos < OnAirPos)    ? TLiveEntry::Played
                                 : img == ImgPlaying || (known && pos == OnAirPos) ? TLiveEntry::Playing
                                                                                   : TLiveEntry::ToCome;
    return TLiveEntry(Key, Shown, List.indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(&Row)),
                      Row.text(ColIndex).trimmed(), Row.text(0), run);
}

// Each row's file (folder part and caption), in list order.
QStringList Shown(const QTreeWidget &List) {
    QStringList files;
    files.reserve(List.topLevelItemCount());
    for (int i = 0; i < List.topLevelItemCount(); ++i) {
        const QTreeWidgetItem *it = List.topLevelItem(i);
        files << it->text(ColFolder) + it->text(0);
    }
    return files;
}

// Rows of List as entries, each beside the list as shown now.
QList<TLiveEntry> EntriesOf(TLiveEntry::TChoice Key, const QTreeWidget &List, const QList<const QTreeWidgetItem *> &Rows) {
    QList<TLiveEntry> entries;
    if (Rows.isEmpty())
        return entries;
    const QStringList shown = Shown(List);
    for (const QTreeWidgetItem *row : Rows)
        entries << EntryOfRow(Key, List, shown, *row);
    return entries;
}
} // namespace

TOnAirChoice TOnAirChoice::Selected(const QTreeWidget &List, const std::function<bool(const QTreeWidgetItem &)> &Keep) {
    QList<const QTreeWidgetItem *> rows;
    for (int i = 0; i < List.topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = List.topLevelItem(i);
        if (row->isSelected() && (!Keep || Keep(*row)))
            rows << row;
    }
    return TOnAirChoice(EntriesOf(TLiveEntry::TChoice(), List, rows));
}

TOnAirChoice TOnAirChoice::SelectedAndNeighbour(const QTreeWidget &List, int Delta) {
    const QList<QTreeWidgetItem *> sel = List.selectedItems();
    const int row = sel.size() == 1 ? List.indexOfTopLevelItem(sel.first()) : -1;
    const QTreeWidgetItem *past = row < 0 || Delta == 0 ? nullptr : List.topLevelItem(row + Delta);
    return TOnAirChoice(past ? EntriesOf(TLiveEntry::TChoice(), List, {sel.first(), past}) : QList<TLiveEntry>{});
}

TOnAirChoice TOnAirChoice::UnderPoint(const QTreeWidget &List, const QPoint &ViewportPos) {
    const QWidget *vp = List.viewport();
    const QTreeWidgetItem *row = vp && vp->rect().contains(ViewportPos) ? List.itemAt(ViewportPos) : nullptr;
    return TOnAirChoice(row ? EntriesOf(TLiveEntry::TChoice(), List, {row}) : QList<TLiveEntry>{});
}

TOnAirChoice TOnAirChoice::FirstRow(const QTreeWidget &List) {
    const QTreeWidgetItem *row = List.topLevelItem(0);
    return TOnAirChoice(row ? EntriesOf(TLiveEntry::TChoice(), List, {row}) : QList<TLiveEntry>{});
}

TOnAirChoice TOnAirChoice::Numbered(const QTreeWidget &List, int Position) {
    for (int i = 0; i < List.topLevelItemCount(); ++i) {
        int pos = 0;
        if (RowPos(*List.topLevelItem(i), pos) && pos == Position)
            return TOnAirChoice(EntriesOf(TLiveEntry::TChoice(), List, {List.topLevelItem(i)}));
    }
    return TOnAirChoice({});
}
