#pragma once
// The cue mark: the title of the on-air list the presenter wants to start
// next. It is the entry itself, as chosen (TLiveEntry), found again after
// every read of the list; it never passes to another entry of its file.
// While nothing is chosen it follows the playout on its own. Everything here
// works on a snapshot of the rows and needs no widget.

#include "core/entrykinds.h"
#include "onair/livetarget.h"

#include <QList>
#include <QString>
#include <optional>

struct TCueEntry {
    QString Key;          // full file name: folder part followed by the caption
    bool Playable = false; // commands, comments and hour markers are not
    int Position = 0;      // the playout position (the "#" column); 0 when not a number
    QString Caption;
    QString IndexText;
};

struct TCueMark {
    bool Active = false;
    int Pos = 0; // 1-based row where the entry was last seen
    QString Key;
    std::optional<TLiveEntry> Entry; // the entry, as last found
};

// Why a chosen mark was dropped after a read: its entry is gone, it cannot
// be told from another entry of its file, or it was played (it started, or
// the playout went past it).
enum class TCueDrop { None, Gone, Doubt, Played };

enum class TFindPlayable { Found, Edge, Empty };

// One entry from a row: Folder is the path column (empty for rows without one).
TCueEntry MakeCueEntry(const QString &Folder, const QString &Caption, const QString &IndexText);
// The same where the entry's kind (of folder + caption) is known already.
TCueEntry MakeCueEntry(const QString &Folder, const QString &Caption, const QString &IndexText, TEntryKind Kind);

// Row of the mark's entry in these rows (found by TLiveEntry::FindIn); 0
// when it is not there or cannot be told from another entry of its file.
int FindMark(const QList<TCueEntry> &Entries, const TCueMark &Mark);
TFindPlayable FindPlayable(const QList<TCueEntry> &Entries, int From, int Dir, int &Pos);
TCueMark MakeMark(const QList<TCueEntry> &Entries, int Pos);
// Caption without a trailing audio extension (only the first that matches).
QString CueStripExt(const QString &Caption);
// The row that shows the playout position Position: the row whose "#" column
// holds it, else the row of that number; 0 when none.
int RowOfPosition(const QList<TCueEntry> &Entries, int Position);

// Text of a key, or the built-in German text when the loaded texts lack it.
QString CueText(const QString &Key);
QString CueTextFmt(const QString &Key, int N, const QString &S);

// The mark's state and its rules. The window hands in the rows, the playing
// position and state and whether the active backend can be marked at all.
class TCueMarkState {
public:
    TCueMark MarkedTitle;
    TCueMark PlayingAnchor;
    bool MarkIsAuto = true;
    int LastRefreshPos = -1;
    QString LastRefreshState;
    QString PendingMarkText;
    bool LastPosError = false; // the last PlayCommand met a non-numeric position
    // Why the last Take found no entry (None: nothing was marked).
    TCueDrop LastTakeDrop = TCueDrop::None;
    // The chosen mark stood after the playing title at the last check or
    // at its choice: once the playing title is past it, it was played.
    bool MarkAhead = false;

    void Reset();

    static bool IsPlayingState(const QString &PlayState);
    int PlayingAnchorPos(const QList<TCueEntry> &Entries, int OnAirPos, const QString &PlayState) const;
    int MarkReferencePos(const QList<TCueEntry> &Entries, int OnAirPos, const QString &PlayState);
    void AutoMark(const QList<TCueEntry> &Entries, int OnAirPos, const QString &PlayState, bool Markable);

    // After a list fill or header update; says why a chosen mark was
    // dropped (the caller says so).
    TCueDrop Check(const QList<TCueEntry> &Entries, int OnAirPos, const QString &PlayState, bool Markable);
    // The presenter's own move of an on-air entry, answered: the entry on
    // row From of Before (each row's file, from 0) went to row To; Made: the
    // playout confirmed it, else no answer came. A chosen mark last seen in
    // Before goes along with its entry. Unanswered, a move that would have
    // taken it to another row of a list that reads the same either way
    // leaves its entry in doubt: the mark is dropped (the caller says so).
    TCueDrop Moved(const QStringList &Before, int From, int To, bool Made);
    // Moves the mark one playable entry; returns the announcement.
    QString Move(const QList<TCueEntry> &Entries, int Dir, int OnAirPos, const QString &PlayState);
    // The presenter picks row Row; returns the announcement.
    QString Select(const QList<TCueEntry> &Entries, int Row);
    // Takes the marked entry to be started: the entry itself, found in these
    // rows (the start finds it again in the playout's list). None with Error
    // empty when nothing is marked or its entry is not found; Error is set
    // when the entry's position is not a number.
    std::optional<TLiveEntry> Take(const QList<TCueEntry> &Entries, QString &Error);
    // What is said when a chosen mark is dropped: the reason and, in the
    // same line, where the mark stands now (the automatic one) or that
    // nothing is marked.
    QString DropText(TCueDrop Why, const QList<TCueEntry> &Entries) const;
    // Row of the mark in these entries (0 when none or inactive).
    int MarkRow(const QList<TCueEntry> &Entries) const { return MarkedTitle.Active ? FindMark(Entries, MarkedTitle) : 0; }
    QString SetText(const QList<TCueEntry> &Entries, int Row) const;

private:
    // Whether row Row stands after the playing title as last checked.
    bool AheadOfPlaying(const QList<TCueEntry> &Entries, int Row) const;
    // Finds the mark's entry in these rows and holds it as it stands there:
    // its row, 0 when not found (Why: gone or in doubt).
    static int Follow(const QList<TCueEntry> &Entries, TCueMark &Mark, TCueDrop &Why);
};
