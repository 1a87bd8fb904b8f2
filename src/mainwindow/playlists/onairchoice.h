#pragma once
// On-air entries as the presenter chose them. The on-air list's rows become
// entries only here, and only from what the presenter acts on at that
// moment: the selected rows at the key press, the row under the point of a
// drop, the row a Launchpad key names once its read answered. Whatever comes
// after (a question, a wizard, an upload, a read of the list) acts on the
// value made then, found again where it stands when its request goes: there
// is no way to make an entry of a row later, nor of a row of one's choosing.

#include "onair/livetarget.h"

#include <QList>
#include <functional>
#include <type_traits>

class QPoint;
class QTreeWidget;
class QTreeWidgetItem;

class TOnAirChoice {
public:
    // The selected rows, in list order; Keep (when given) leaves out those it refuses.
    static TOnAirChoice Selected(const QTreeWidget &List, const std::function<bool(const QTreeWidgetItem &)> &Keep = {});
    // The one selected row, then the row Delta from it (the neighbour a move
    // passes); empty unless one row is selected and the neighbour is there.
    static TOnAirChoice SelectedAndNeighbour(const QTreeWidget &List, int Delta);
    // The row under a point of the list's viewport (a drop); empty when none.
    static TOnAirChoice UnderPoint(const QTreeWidget &List, const QPoint &ViewportPos);
    // The first row (a drop on the top band goes before it); empty when none.
    static TOnAirChoice FirstRow(const QTreeWidget &List);
    // The row whose playout position is Position, as the list shows it now;
    // empty when none.
    static TOnAirChoice Numbered(const QTreeWidget &List, int Position);

    bool IsEmpty() const { return FEntries.isEmpty(); }
    int Size() const { return int(FEntries.size()); }
    // The I-th entry chosen (I < Size()).
    const TLiveEntry &Entry(int I = 0) const { return FEntries.at(I); }
    const QList<TLiveEntry> &Entries() const { return FEntries; }

private:
    explicit TOnAirChoice(QList<TLiveEntry> Entries) : FEntries(std::move(Entries)) {}
    QList<TLiveEntry> FEntries;
};

// No caller names a row of its own: a choice is made only by the choosers
// above, each from the list as the presenter acts on it, never from a row
// pointer; nor is a choice made of entries put together elsewhere.
template <typename T>
constexpr bool KvChoiceOfRow = requires(const QTreeWidget &L, const QTreeWidgetItem *R) { T::Selected(L, R); } ||
                               requires(const QTreeWidget &L, const QTreeWidgetItem *R) { T::UnderPoint(L, R); } ||
                               requires(const QTreeWidget &L, const QTreeWidgetItem *R) { T::Numbered(L, R); } ||
                               requires(const QTreeWidget &L, const QTreeWidgetItem *R) { T::FirstRow(L, R); } ||
                               requires(const QTreeWidget &L, const QTreeWidgetItem *R) { T::Of(L, R); } ||
                               requires(const QTreeWidget *L, const QTreeWidgetItem *R) { T::EntryOf(L, R); };
static_assert(!KvChoiceOfRow<TOnAirChoice>, "an on-air choice is made from what the presenter acts on, not a row pointer");
static_assert(!std::is_default_constructible_v<TOnAirChoice> &&
                  !std::is_constructible_v<TOnAirChoice, QList<TLiveEntry>> &&
                  !std::is_constructible_v<TOnAirChoice, const QTreeWidget *, const QTreeWidgetItem *> &&
                  !std::is_constructible_v<TOnAirChoice, const QTreeWidget &, const QTreeWidgetItem &>,
              "an on-air choice has no public constructor: only its choosers make one");
static_assert(!std::is_constructible_v<TLiveEntry, const QTreeWidget *, const QTreeWidgetItem *> &&
                  !std::is_constructible_v<TLiveEntry, const QTreeWidgetItem *>,
              "an on-air entry is never made of a list row by a caller");
