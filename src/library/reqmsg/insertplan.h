#pragma once
// Where the song-request and listener-message dialogs insert: the four
// places of their pop-up menu, which of them a selection allows, the first
// index or playout position, and the order of the live inserts, in which an
// insert that fails never moves the ones after it.

#include "reqmsghost.h"

#include <QList>
#include <QString>
#include <memory>

// The Tag of the pop-up items.
enum TInsertPos { ipBefore = 0, ipAfter = 1, ipNext = 2, ipEnd = 3 };

struct TInsertMenu {
    bool Before = false, After = false, Next = false, End = false;
    bool NextVisible = false;
    bool Allows(int Position) const;
};
// Selected: rows chosen in the dialog's list.
TInsertMenu InsertMenuState(int Selected, const TInsertTarget &Target);

// The playout position of a live row as a number; false when it is none.
bool LivePosition(const QString &Text, int &Pos);
// The first editor index (append: the row count), or the first playout
// position (-2 next, -1 end). A live row without a numeric position gives
// -1 (the end) for before and after alike, never the top of the list.
int InsertStartIndex(int Position, const TInsertTarget &Target);

// One thing to insert into the live list: an optional entry before the file
// (a request's message), and the file in drive form.
struct TInsertItem {
    QString Entry, File;
};

// The live inserts of one run, batch by batch. Next (-2): the file, then its
// entry (only when the file went in), each right after the playing entry.
// A position (>= 0): the entry, then the file, each moving the position on
// only when it went in. The end (-1): entry and file appended.
class TLiveInsertRun {
public:
    TLiveInsertRun(const QList<TInsertItem> &Items, int StartPos);
    bool Finished() const { return FItem >= FItems.size(); }
    // The batch to send now (empty when finished).
    QList<TLiveInsert> Batch() const;
    // The answers to that batch.
    void Answer(const QList<bool> &Results);
    // Per item: its file went in.
    const QList<bool> &Outcomes() const { return FOutcomes; }

private:
    QList<TInsertItem> FItems;
    QList<bool> FOutcomes;
    qsizetype FItem = 0;
    bool FEntryDone = false;
    int FPos;
};

// Sends a run through the host, batch after batch, and gives the outcomes
// (one per item) to Done; the window never waits meanwhile.
void RunLiveInserts(IReqMsgHost &Host, const QList<TInsertItem> &Items, int StartPos, bool Local,
                    std::function<void(const QList<bool> &Outcomes)> Done);
