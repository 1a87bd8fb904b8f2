#pragma once
// What an on-air change acts on, as the presenter chose it. RadioBOSS's list
// has no entry ids, so an entry is named by the list as it was shown when it
// was chosen (every row's file) and its row in it; just before the request
// goes, the entry is found again in the list as it is now. A change never
// names a bare position: positions move while a question is open or an
// earlier change waits for its answer.

#include <QList>
#include <QString>
#include <QStringList>
#include <type_traits>

struct TCueEntry;
struct TCueMark;

// One on-air entry as shown when the presenter chose it.
class TLiveEntry {
public:
    // Where the entry stood in the playout's run when it was chosen.
    enum TRun { ToCome, Playing, Played };
    // The key to making one. Only the on-air list's choosers hold it: they
    // make an entry from a row at the moment of choice, and the cue mark
    // from the row it is set on. The tests' lists make theirs through
    // TLiveEntryForTests, which only the tests define.
    class TChoice {
        friend class TOnAirChoice;
        friend TCueMark MakeMark(const QList<TCueEntry> &Entries, int Pos);
        friend struct TLiveEntryForTests;
        TChoice() = default;
    };
    // Shown: every row's file (folder part and caption) in list order; Row:
    // the chosen one; Index: its "#" column; Caption: how it is said.
    TLiveEntry(TChoice, const QStringList &Shown, int Row, const QString &Index, const QString &Caption,
               TRun Run = ToCome);
    TRun Run() const { return FRun; }
    const QString &File() const { return FFile; }
    const QString &Index() const { return FIndex; }
    const QString &Caption() const { return FCaption; }
    int Row() const { return FRow; }
    // Whether its file stood once in the list as shown.
    bool Unique() const { return FShown.count(FFile) == 1; }

    enum TFound { Found, Gone, Ambiguous };
    // Where the entry stands in Now (each row's file, in list order): Found
    // with its row when exactly one row can be it; Gone when its file is no
    // longer there; Ambiguous when more than one row can be it, or when it
    // may as well have gone or moved.
    TFound FindIn(const QStringList &Now, int &NowRow) const;
    // The same for the row Row of the list Shown, found again in Now: the
    // finder alone, which makes no entry to act on.
    static TFound Find(const QStringList &Shown, int Row, const QStringList &Now, int &NowRow);
    // Finds the entry in Now and, found, holds it as it stands there: later
    // reads are laid beside Now, not beside the list it was chosen in.
    // Index: each row's "#" column beside Now. Not found, it stays as it was.
    TFound Follow(const QStringList &Now, const QStringList &Index);
    // The presenter's own move, confirmed by the playout: the entry on row
    // From of Before went to row To. When this entry was last seen in
    // Before, it is held as it stands after that move, whether it is the
    // entry moved or one it passed: entries of one file that trade places
    // leave the list reading the same, and only the move tells them apart.
    // False (and unchanged) when it was last seen in another list.
    bool Carry(const QStringList &Before, int From, int To);

private:
    TLiveEntry(const QStringList &Shown, int Row, const QString &Index, const QString &Caption, TRun Run);
    QStringList FShown;
    int FRow = -1;
    QString FFile, FIndex, FCaption;
    TRun FRun = ToCome;
};

// What one request acts on: an entry, or a place for an insert or a move.
class TLiveTarget {
public:
    enum TKind {
        Entry,         // the entry itself (start, move, delete, a command line edited)
        Entries,       // several entries (a delete of several rows): each found one
        Before,        // right before an entry
        After,         // right after an entry
        AfterPlaying,  // after the title that plays now (the playout's own place)
        AtEnd,         // appended
        WholeList,     // the whole list (a command that clears or fills it)
        AfterPrevious, // right after the insert before it in the same change
        AtPrevious,    // where the request before it in the same change acted
    };
    static TLiveTarget OnEntry(const TLiveEntry &E) { return {Entry, {E}}; }
    static TLiveTarget OnEntries(const QList<TLiveEntry> &E) { return {Entries, E}; }
    static TLiveTarget BeforeEntry(const TLiveEntry &E) { return {Before, {E}}; }
    static TLiveTarget AfterEntry(const TLiveEntry &E) { return {After, {E}}; }
    static TLiveTarget NextToPlay() { return {AfterPlaying, {}}; }
    static TLiveTarget End() { return {AtEnd, {}}; }
    static TLiveTarget Whole() { return {WholeList, {}}; }
    static TLiveTarget FollowingPrevious() { return {AfterPrevious, {}}; }
    static TLiveTarget WherePreviousActed() { return {AtPrevious, {}}; }

    TKind Kind() const { return FKind; }
    const QList<TLiveEntry> &Named() const { return FEntries; }
    // Whether the list must be read to find where it goes.
    bool NeedsList() const { return !FEntries.isEmpty(); }
    // A place nothing put there would ever air: after a played entry, or
    // before the playing one or a played one.
    bool NeverAirs() const {
        if (FEntries.isEmpty())
            return false;
        const TLiveEntry::TRun run = FEntries.first().Run();
        return (FKind == After && run == TLiveEntry::Played) || (FKind == Before && run != TLiveEntry::ToCome);
    }
    // Caption of the (first) named entry; empty for a place without one.
    QString Caption() const { return FEntries.isEmpty() ? QString() : FEntries.first().Caption(); }

private:
    TLiveTarget(TKind Kind, QList<TLiveEntry> E) : FKind(Kind), FEntries(std::move(E)) {}
    TKind FKind;
    QList<TLiveEntry> FEntries;
};

// Nobody else makes an entry: not from a row of its choosing, nor the key.
static_assert(!std::is_constructible_v<TLiveEntry, QStringList, int, QString, QString> &&
                  !std::is_default_constructible_v<TLiveEntry::TChoice>,
              "an on-air entry is made only by the on-air list, from a row at the moment of choice");
