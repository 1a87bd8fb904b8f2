#pragma once
// Changes of the live on-air list, run in order on a worker with the
// worker's own playout control, and what is said of them. Every change the
// presenter makes to the on-air list (insert, move, delete, start, a command
// line edited, files dropped or pasted, requests and messages) is one
// TLiveChange: its requests go out together and its outcome, and where the
// entries went, is said once from the answers.
//
// Every request names what it acts on (TLiveTarget): an entry as the
// presenter chose it, or a place before or after one, after the playing
// title or at the end. Just before a request that names an entry goes, the
// playout's list is read and the entry found again: the request acts on
// where it stands now; an entry that is gone or cannot be told apart from a
// namesake is not touched, and nothing is touched when the list cannot be
// read.

#include "backend/backendintf.h"
#include "onair/livetarget.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <type_traits>

struct TLiveAnswer;
struct TLiveChange;

// One request for the live list, sent in order with the others of its batch.
// Only the makers below make one, each of one kind of a closed set and with
// a target (an entry as chosen, or a place): none carries a playout position
// or a command line of the caller's own, so nothing can be sent beside the
// routine's finding of its entries.
class TLiveRequest {
public:
    enum TKind { Insert, Delete, Move, Start, Command };
    // An entry line (and its cast title) put in at a place: before or after
    // an entry, after the playing title, at the end, or after the insert
    // before it in the same change. Any other target puts nothing in.
    static TLiveRequest InsertAt(TLiveTarget Place, QString Line, QString Title = {}) {
        return TLiveRequest(Insert, std::move(Place), std::move(Line), std::move(Title));
    }
    // The entries as chosen, deleted; started.
    static TLiveRequest DeleteOf(const TLiveEntry &Entry) { return TLiveRequest(Delete, TLiveTarget::OnEntry(Entry)); }
    static TLiveRequest DeleteOf(const QList<TLiveEntry> &Entries) {
        return TLiveRequest(Delete, TLiveTarget::OnEntries(Entries));
    }
    static TLiveRequest StartOf(const TLiveEntry &Entry) { return TLiveRequest(Start, TLiveTarget::OnEntry(Entry)); }
    // A move of an entry to a place (before or after another entry, the end).
    static TLiveRequest MoveTo(const TLiveEntry &Entry, TLiveTarget To) {
        TLiveRequest r(Move, TLiveTarget::OnEntry(Entry));
        r.FTo = std::move(To);
        r.Caption = Entry.Caption();
        return r;
    }
    // The command lines that change the whole list: the list cleared
    // ("clearplaylist"), or up to the playing title ("clearplaylist up");
    // a random playlist of a folder put in ("getrandomplaylist <folder>").
    enum TListCommand { ClearAll, ClearUp };
    static TLiveRequest ClearList(TListCommand Which) {
        return TLiveRequest(Command, TLiveTarget::Whole(),
                            Which == ClearUp ? QStringLiteral("clearplaylist up") : QStringLiteral("clearplaylist"));
    }
    static TLiveRequest RandomPlaylist(const QString &Folder) {
        return TLiveRequest(Command, TLiveTarget::Whole(), QStringLiteral("getrandomplaylist ") + Folder);
    }

    TKind Kind() const { return FKind; }
    const TLiveTarget &Target() const { return FTarget; }
    const TLiveTarget &To() const { return FTo; } // Move: where the entry goes
    // Insert: entry line and cast title; Command: its line. Delete: filled
    // when it goes.
    const QString &File() const { return FFile; }
    const QString &Title() const { return FTitle; }

    bool StopWhenRefused = false; // the rest of the batch is not sent when this one is refused
    // Insert with an empty Title: the server file whose "#EXTINF" line is
    // read on the worker and sent as the cast title. A file from outside is
    // uploaded before its change is made: the queue holds requests only.
    QString ServerPath = {};
    // What the presenter calls the request's entry (a file's or a command's name).
    QString Caption = {};
    // Sent only when the request before it was refused in words (not when
    // it got no answer): puts back what the batch took away.
    bool OnlyWhenRefused = false;
    // Sent only when the request before it went in: an entry that belongs
    // to the file inserted just before it.
    bool OnlyWhenApplied = false;

private:
    TLiveRequest(TKind Kind, TLiveTarget Target, QString File = {}, QString Title = {})
        : FKind(Kind), FTarget(std::move(Target)), FFile(std::move(File)), FTitle(std::move(Title)) {}
    TKind FKind = Insert;
    TLiveTarget FTarget;
    TLiveTarget FTo = TLiveTarget::End();
    QString FFile, FTitle;
    // The routine: the positions a delete goes with and an insert's title
    // are filled when it goes; a batch's rows are given their places.
    friend TLiveAnswer RunLiveRequests(const QList<TLiveRequest> &, IPlayoutControl *, TTarget,
                                       const std::function<QString(const QString &, const QString &)> &,
                                       const std::function<void(const QString &, const QString &)> &,
                                       const QStringList &);
    friend TLiveChange LiveInsertChange(QList<TLiveRequest> Rows, const TLiveTarget &Target, bool Local);
};

// Nobody else makes a request: not of a kind and a target of its choosing,
// nor with a raw position or line.
static_assert(!std::is_default_constructible_v<TLiveRequest> &&
                  !std::is_constructible_v<TLiveRequest, TLiveRequest::TKind, TLiveTarget> &&
                  !std::is_constructible_v<TLiveRequest, TLiveRequest::TKind, TLiveTarget, QString> &&
                  !std::is_constructible_v<TLiveRequest, TLiveRequest::TKind, TLiveTarget, QString, QString>,
              "an on-air request is made only by its makers, of a closed set of kinds");

// What became of one request.
enum class TLiveOutcome {
    Applied,  // the playout confirmed it
    Refused,  // the playout refused it (its words, when it gave any, beside)
    NoAnswer, // sent, and no answer came: it may have been made
    NotSent,  // not sent: its entry was gone, the list could not be read, or
              // the batch stopped before it
};

// What the list held just before a move, delete or start that got no
// answer: each row's file, the rows of its entries, and (a move) the row its
// entry would stand on had the move been made. For an insert that got no
// answer: the list as it was when it went (Rows empty).
struct TLiveSilent {
    QStringList Before;
    QList<int> Rows;
    QStringList Captions; // beside Rows
    int MadeRow = -1;
    // A move: the row of the entry it goes beside; an insert: its anchor's row (else -1).
    int Beside = -1;
};

struct TLiveAnswer {
    QList<bool> Results;  // one per request sent or passed (fewer when the batch stopped)
    QStringList Refusals; // beside Results: the playout's words for a refused request (else empty)
    QList<TLiveOutcome> Outcomes; // beside Results
    QList<int> Positions;         // beside Results: the position the request was sent with (-1: none)
    QList<int> Destinations;      // beside Results: a move's position it was sent to (else -1)
    QStringList Gone;     // captions of chosen entries that were no longer found
    QStringList Doubt;    // captions of chosen entries that could not be told from a namesake
    QStringList Moved;    // captions of chosen entries whose file stands once, elsewhere: moved, or a namesake
    QStringList Played;   // captions of entries an insert was to go beside, played by the time it went: not sent
    QStringList NeverAirs; // captions of entries a move would have taken before the playing title: not sent
    bool PlayingUnread = false; // inserts beside an entry not sent: the playing position could not be read
    bool ListUnread = false; // requests naming an entry were not sent: the list could not be read
    bool ListNoAnswer = false; // ... and the read got no answer from RadioBOSS
    TLiveSilent Silent;      // a move, delete or start that got no answer (else Rows empty)
    // A move the playout confirmed: the list just before it, the entry's
    // row and the row it went to (else Rows empty).
    TLiveSilent MoveMade;
    // The first insert beside an entry that went: the list just before it
    // and its anchor's row (Beside; else Before empty).
    TLiveSilent Placed;
    // A delete or a start the playout confirmed: the list just before it and
    // the rows of its entries (else Rows empty).
    TLiveSilent Made;
    // An insert said in its window's own words, once the list was read again
    // after the answer: empty when that list shows the entries where they
    // were aimed (or it could not be read); else that the list changed
    // meanwhile and where each entry stands, said in place of the place aimed.
    QStringList Shown;
};

// The list as read again after a change's answer: each row's file, its "#"
// column, and the playing row (-1: none or not known).
struct TLiveReadBack {
    QStringList Files, Index;
    int Playing = -1;
};

// Where an on-air insert was to go, for what is said of it: at the end,
// after the title that plays, before or after the row Anchor.
enum class TLivePlace { Append, Next, Before, After };

// One change of the on-air list as the presenter made it.
struct TLiveChange {
    enum TKind { Insert, Move, Delete, Start, Edit, Send };
    TKind Kind = Insert;
    QList<TLiveRequest> Requests;
    // Insert: where the entries go, and the row or position named.
    TLivePlace Place = TLivePlace::Append;
    QString Anchor = {};
    bool Local = false;
    // The window that made the change says its outcome in its own words; the
    // list is still read again and gone entries said. An insert's Done then
    // comes once that read answered, with what the list shows (Shown), so
    // that its words, like every change's, come from the list read after it.
    bool OwnWords = false;
    // Said after its outcome, in the same line (what the work that prepared
    // the change has to say: the files that did not go up).
    QStringList Then = {};
};

// A change that could be made only after work off the queue (files uploaded
// and their tags read): the change, or none when nothing is left to send,
// and what is said with its outcome (the files that did not go up).
struct TLivePrepared {
    std::optional<TLiveChange> Change;
    QStringList Said;
};

// The inserts of several rows as one change, in the presenter's order, all
// to the place Target: after the playing title each goes right after it (so
// they are sent backwards); before or after an entry each goes right after
// the one before it; at the end each is appended. Each row's Caption names it.
TLiveChange LiveInsertChange(QList<TLiveRequest> Rows, const TLiveTarget &Target, bool Local);
// A command line edited on air: the old entry deleted and the new line put
// in its place as one change; when the playout refuses the new line, the
// old one is put back.
TLiveChange LiveEditChange(const TLiveEntry &Entry, const QString &NewLine, const QString &NewTitle,
                           const QString &NewCaption, const QString &OldLine, const QString &OldTitle, bool Local);

// Whether an insert change goes where nothing would ever air (beside a
// played entry): it is refused before anything is sent.
bool LiveChangeNeverAirs(const TLiveChange &Change);

// Where the entry of a move, delete or start that got no answer stands once
// the list was read again (Before: each row's file as read just before it,
// Row: its entry's row there, MadeRow: its row had the change been made, -1
// for a delete; Now: as read since): its row in Now; -1 when it is not in
// the list; -2 when the lists cannot tell (entries of its file that cannot
// be told apart).
int LiveEntryStands(const QStringList &Before, int Row, int MadeRow, const QStringList &Now);
// How that is said (Index: the "#" column of the list read again; Playing:
// the playing row in it, -1 none): where it stands, or for a start whether
// it plays now; not in the list; or that the list cannot tell.
QString LiveStandsText(TLiveRequest::TKind Kind, const QString &Caption, int Row, const QStringList &Index,
                       int Playing);

// Where an insert of File that got no answer stands once the list was read
// again (Before: each row's file as shown before it, Now: as read since;
// SentPos: the position it was sent with, -1 the end, -2 after the playing
// one at PlayingPos): its row in Now; -1 when no entry of its file came
// in; -2 when the lists cannot tell.
int LiveInsertStands(const QStringList &Before, const QStringList &Now, const QString &File, int SentPos,
                     int PlayingPos);

// What is said once the playout answered a change: what was done and where,
// or the refusal in the playout's words, or that no answer came (the list is
// read again). An entry whose anchor was gone was said already and is not
// told again.
QStringList LiveChangeOutcome(const TLiveChange &Change, const TLiveAnswer &Answer);
// What is said of a change once the list was read again after its answer
// (the words come from the list, not from the request): as LiveChangeOutcome
// when the list shows a move, an insert, a delete or a start as the
// presenter chose it; when it shows it elsewhere or not at all, that the
// list changed meanwhile and where each entry stands now (or that it is not
// there, or cannot be told, or does not play).
QStringList LiveChangeOutcomeRead(const TLiveChange &Change, const TLiveAnswer &Answer, const TLiveReadBack &Now);
// What the list read after an insert's answer shows of its entries that went
// in: nothing when they stand together where they were aimed (or none went
// in); else that the list changed meanwhile and where each stands now.
QStringList LiveInsertShown(const TLiveChange &Change, const TLiveAnswer &Answer, const TLiveReadBack &Now);
// What is said of a playlist sent to the on-air list (Anchor: its name):
// the entries sent, and refused (the first one in the playout's words); a
// clear that was refused stops the send;
// no answer is said as such, with the entries not sent after it.
QStringList LiveSendOutcome(const TLiveChange &Change, const TLiveAnswer &Answer);
// What is said once the playout answered a batch of inserts; Captions name
// the requests in order. Done ones are said with where they went, the first
// refused one with the playout's words.
QStringList LiveInsertOutcome(TLivePlace Place, const QString &Anchor, const QStringList &Captions,
                              const TLiveAnswer &Answer);
// What is said of a request that got no answer (Caption names it), and of
// NotSent further ones that were not sent after it.
QStringList LiveNoAnswerText(const QString &Caption, int NotSent);
// What is said when requests naming an entry were not sent for the list
// could not be read (empty when it was read).
QString LiveListUnreadText(const TLiveAnswer &Answer);
// How one refused insert is said: its caption and the playout's words (empty: refused without a reason).
QString LiveRefusalText(const QString &Caption, const QString &Words);
// The playout's words as they are said: markup taken out, blanks made one,
// at most 200 characters.
QString LiveRefusalWords(const QString &Raw);

// Reads the "#EXTINF" line of a server file on the worker (empty: unknown).
using TLiveTitleOf = std::function<QString(const QString &ServerPath, const QString &DrivePath)>;

// Runs the batch; before each request that names an entry the list is read
// and the entry found again. Exceptions of one request count as a refusal and are
// reported through Log (routine, message, detail). Shown: each row's file as
// the window showed the list when the batch went; an insert that gets no
// answer keeps in Silent.Before the list as it was when it went (the last
// read of the batch, else Shown, with what the batch changed before it).
TLiveAnswer RunLiveRequests(const QList<TLiveRequest> &Requests, IPlayoutControl *Ctl, TTarget Target,
                            const TLiveTitleOf &TitleOf = {},
                            const std::function<void(const QString &Message, const QString &Detail)> &Log = {},
                            const QStringList &Shown = {});
