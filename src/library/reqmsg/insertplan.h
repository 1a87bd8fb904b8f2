#pragma once
// Where the song-request and listener-message dialogs insert: the four
// places of their pop-up menu, which of them a selection allows, the first
// index or playout position, and the live inserts as one change of the
// on-air list, in which an insert that fails never moves the ones after it.

#include "reqmsghost.h"

#include <QList>
#include <QString>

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

// The live inserts of a dialog's items as one change of the on-air list
// (Captions name the items; each of an item's requests carries its caption).
// Next: per item its file, then its entry only when the file went in, each
// right after the playing entry (the dialog hands the items over reversed).
// Before or after a row: per item its entry, then its file, each right after
// the one before; the first finds the chosen row again by its anchor, or
// takes its position when the row has none (the end when it has no position
// either). The end: entries and files appended in order. A refused request
// never stops the rest; one without an answer does.
struct TLiveItemsChange {
    TLiveChange Change;
    QList<int> FileRequests; // per item: its file's request in Change.Requests
    QList<int> ItemOf;       // per request: its item
};
TLiveItemsChange LiveItemsChange(const QList<TInsertItem> &Items, const QStringList &Captions, int Position,
                                 const TInsertTarget &Target);

// What became of each item once the playout answered.
struct TLiveItemsOutcome {
    // Per item: its file went in (Applied), was refused, got no answer (or
    // its entry got none, so that the file was not sent), or was not sent.
    QList<TLiveOutcome> Outcomes;
    // The first refused item that came with the playout's words, said with
    // them (empty when there is none).
    QString Refusal;
    // What is known only in part, in the on-air routine's words: an entry
    // refused beside its file that went in; the item without an answer and
    // how many after it were not sent; that the list could not be read.
    // Empty when every item has its outcome.
    QStringList Unsure;
    // What the list read after the insert shows when the items that went in
    // are not where they were aimed (the answer's Shown): said in place of
    // the place aimed.
    QStringList Shown;
    int Count(TLiveOutcome Outcome) const;
};
TLiveItemsOutcome LiveItemsOutcome(const TLiveItemsChange &Change, const TLiveAnswer &Answer);
// A dialog's report (Known, as its counts say it) with what is known only in
// part after it; Known is left out when it counts nothing (NothingKnown).
QString WithUnsure(const QString &Known, bool NothingKnown, const QStringList &Unsure);

// Where the items went, as said after an insert: Place (InsertPlaceText)
// when the list read after it shows them there (Shown empty); else only the
// on-air list, what it shows following the count (WithShown).
QString InsertShownPlace(const QString &Place, const QStringList &Shown);
QString WithShown(const QString &Known, const QStringList &Shown);

// What is said of Failed refused items: the refusal in the playout's words
// in place of the count when it is the only one, after the count otherwise.
QString FailedText(const QString &Count, int Failed, const QString &Refusal);
