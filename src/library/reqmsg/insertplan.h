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
    // The items' captions: each names where it puts the entries.
    QString BeforeText, AfterText, NextText, EndText;
    bool Allows(int Position) const;
};
// Where an insert at Position puts the entries, as said after it ("nach dem
// laufenden Titel", "ans Ende der Sendeliste", "in die Playlist an Position 3").
QString InsertPlaceText(int Position, const TInsertTarget &Target);
// The caption of a menu item that inserts at Position into the list of Page,
// beside the row RowCaption: it names where its item puts the entries.
QString InsertMenuText(int Position, TInsertPage Page, const QString &RowCaption);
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
    // The answers to that batch, with the playout's words for a refusal.
    void Answer(const QList<bool> &Results, const QStringList &Refusals = {});
    // Per item: its file went in.
    const QList<bool> &Outcomes() const { return FOutcomes; }
    // Per item: the playout's words when its file was refused (else empty).
    const QStringList &Refusals() const { return FRefusals; }

private:
    QList<TInsertItem> FItems;
    QList<bool> FOutcomes;
    QStringList FRefusals;
    qsizetype FItem = 0;
    bool FEntryDone = false;
    int FPos;
};

// Sends a run through the host, batch after batch, and gives the outcomes
// and the refusals' words (one each per item) to Done; the window never
// waits meanwhile.
using TLiveRunDone = std::function<void(const QList<bool> &Outcomes, const QStringList &Refusals)>;
void RunLiveInserts(IReqMsgHost &Host, const QList<TInsertItem> &Items, int StartPos, bool Local, TLiveRunDone Done);

// What is said of a run's first refused item whose refusal came with the
// playout's words (Captions name the items); empty when there is none.
QString LiveRunRefusal(const QStringList &Captions, const QList<bool> &Outcomes, const QStringList &Refusals);
// What is said of Failed refused items: the refusal in the playout's words
// in place of the count when it is the only one, after the count otherwise.
QString FailedText(const QString &Count, int Failed, const QString &Refusal);
