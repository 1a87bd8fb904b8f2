#pragma once
// The orphan review's plain state: the checked entries, the rows of the list
// with their ticks, what an action selects and skips, and every text the
// window shows or says. TOrphanForm shows it; a test drives it without
// widgets.

#include "core/kvxshared.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the review window gets from the run that checked the entries.
struct TOrphanReviewSetup {
    TOrphanEntries Entries;
    TOrphanPurpose Purpose = opCleanUp;
    QString LimitDir;           // the server folder of a restore ("" without a limit)
    QStringList LibTables;      // library tables, in the order they are written
    bool LibKnown = false;      // the library tables could be read (Delete needs them)
    QStringList NoTransTables;  // tables whose storage engine has no transactions
};

// One action: delete (true) or restore the entries (indices into Entries),
// in list order.
struct TOrphanWriteJob {
    bool Delete = false;
    QList<int> Entries;
};

struct TOrphanWriteResult {
    QList<int> Handled; // entries that leave the list (done, or no longer marked)
    int Done = 0;       // tracks deleted or restored
    int Vanished = 0;   // no longer marked when their block ran: left alone
    int Failed = 0;     // failed also on their own
};

// Where the window's actions are written: on the run's own thread and
// connection. Write answers by TOrphanForm::WriteProgress and WriteDone on
// the main thread; Closed tells the run the window has gone.
class IOrphanWriter {
public:
    virtual ~IOrphanWriter() = default;
    virtual void Write(const TOrphanWriteJob &Job) = 0;
    virtual void Closed(int Changes) = 0;
    // The program ends: the writes stop after the block in hand, and the
    // run that serves the window ends (and closes it).
    virtual void Stop() {}
};

struct TOrphanItem {
    int Entry = -1; // index into Entries; -1 for no entry
    bool Ticked = false;
};

// An entry whose drive path lies under no root: it was never checked.
bool OrphanOutside(const TOrphanEntry &E);
// Outside, or in a folder that could not be read whole: whether its file is
// there is not known, so no action takes it.
bool OrphanNotChecked(const TOrphanEntry &E);

struct TOrphanState {
    TOrphanReviewSetup Setup;
    QList<TOrphanItem> Items; // the list's rows in order
    int Changed = 0;          // tracks deleted or restored since the window opened
    bool Busy = false;        // an action writes

    // Rows from the entries: a missing entry ticked for a clean-up, a found
    // one for a restore; an entry that was not checked never.
    void Fill();
    int ItemEntryIndex(int Row) const;
    const TOrphanEntry *EntryOfRow(int Row) const;

    int MissingRows() const;
    int FoundRows() const;
    bool DeleteEnabled() const { return MissingRows() > 0; }
    bool KeepEnabled() const { return FoundRows() > 0; }
    bool AllEnabled() const { return !Items.isEmpty(); }

    // The texts of a row's columns: file, folder, state.
    QStringList RowTexts(int Row) const;
    QString StateText(const TOrphanEntry &E) const;
    QString Caption() const;
    QString LoadedMessage() const;
    QString SelectedMessage(int Row) const;
    QString CheckMessage(bool Value) const;

    // What an action takes: the ticked entries of its kind; Refusal is the
    // status text when there is nothing to do.
    struct TPlan {
        int Ticked = 0, Skipped = 0;
        QList<int> Selection;
        QString Refusal;
    };
    TPlan PlanAction(bool Delete) const;
    // The delete question's text (with the warning about tables without
    // transactions) and what is said before it.
    QString DeleteQuestion(int Count) const;
    QString DeleteQuestionSpoken() const;

    // The written entries leave the list; the counters grow.
    void Apply(const TOrphanWriteResult &Result);
    QString DoneMessage(bool Delete, int Done, int Skipped, int Failed) const;
};
