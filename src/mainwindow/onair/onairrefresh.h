#pragma once
// The refreshes of the on-air list and the playback header: they run on the
// network pool, at most one of each kind at a time; a refresh that becomes
// due while one runs is merged into one follow-up, so a stalled peer never
// piles up requests and none burst out when it answers again. The peer's
// state (answers, gone, refuses the password, answers garbage) is reported
// once per change: status bar (and so speech) and one log line.

#include "backend/backendtypes.h"
#include "mainwindow/onair/rules/cuemark.h"

#include <QObject>

class QTreeWidget;
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// One kind of refresh: running or not, and whether a follow-up is due.
class TRefreshGate {
public:
    // A refresh is due. True: start it now; false: one runs and this one is
    // merged into its follow-up.
    bool Request() {
        if (FRunning) {
            FDue = true;
            return false;
        }
        FRunning = true;
        return true;
    }
    // The running refresh ended. True: start the follow-up now (it runs).
    bool Finish() {
        if (FDue) {
            FDue = false;
            return true;
        }
        FRunning = false;
        return false;
    }
    bool Running() const { return FRunning; }
    bool Due() const { return FDue; }
    int Pending() const { return int(FRunning) + int(FDue); }

private:
    bool FRunning = false, FDue = false;
};

enum TPeerState { psUnknown, psOk, psNoAnswer, psWrongPassword, psBadAnswer };

// The peer's state after one read (psUnknown: the read says nothing about it).
TPeerState PeerStateOf(TCtlResult Result, const QString &Error);
// The status text key for a change of state; empty when nothing is said
// (the first good answer after the start).
QString PeerStateTextKey(TPeerState From, TPeerState To);

// Remembers the peer's state and tells when it changed. Reads of different
// kinds (list, playback) see the same peer: a fault seen by one kind ends
// only when that kind answers again, so a peer that answers one read and not
// the other is not reported back and gone on every read.
class TPeerWatch {
public:
    // Kind: 0 or 1. True when the state changed; Before is the state before
    // (psUnknown changes nothing).
    bool Note(int Kind, TPeerState State, TPeerState &Before);
    TPeerState State() const { return FState; }
    void Reset() {
        FState = psUnknown;
        FFaultKinds = 0;
    }

private:
    TPeerState FState = psUnknown;
    unsigned FFaultKinds = 0;
};

class TOnAirRefresh : public QObject {
public:
    struct THooks {
        // Main-thread half of the list refresh: the list and the playing
        // position read with it (null when that read got no answer).
        std::function<void(const TPlaylistData &, const TPlaybackData *Playing, bool Local)> Fill;
        std::function<void(const TPlaybackData &, bool Local)> Show;  // main-thread half of the playback refresh
        std::function<bool()> Closing;                                 // the window closes: answers are dropped
        std::function<void(const QString &Text)> Status;               // status bar and speech
        std::function<void(bool Local)> Unread;                        // a list read got no usable answer
    };
    explicit TOnAirRefresh(THooks Hooks, QObject *Parent = nullptr);

    // A list read: the list, then the playing position, from one control,
    // so that its rows are marked played from the position of that moment.
    void RequestList(bool Local);
    // A list read the presenter asked for (F5): its waiting is said after a
    // second, its result (the rows read, or why none) once it answered.
    void RequestListSaid(bool Local);
    // A list read; Then runs once it (or a read started after it) answered,
    // with whether the list now shows what the playout holds.
    void RequestListThen(bool Local, std::function<void(bool Read)> Then);
    // Whether the instance's list as shown is what its last read answered:
    // false before the first read and after one that got no usable answer.
    bool ListRead(bool Local) const { return FListRead[Local ? 1 : 0]; }
    void RequestPlayback(bool Local);
    // A playback read; Then runs once it (or one started after it) answered,
    // with whether it gave the playing position.
    void RequestPlaybackThen(bool Local, std::function<void(bool Read)> Then);

    // Refreshes running or due; 0 when all have answered.
    int Pending() const { return FList.Pending() + FPlayback.Pending(); }
    // Requests of each kind so far (merged ones included).
    quint64 ListRequests() const { return FListRequests; }
    quint64 PlaybackRequests() const { return FPlaybackRequests; }
    // The peer's state as last reported, per instance.
    TPeerState PeerState(bool Local) const { return FPeer[Local ? 1 : 0].State(); }
    // A profile switch or instance change: answers still on their way are
    // dropped and the peer's state starts afresh.
    void Reset();

    // What the list's rows are known to hold, so a playback refresh need not
    // read every row again: Stamp grows with every fill that changed rows;
    // the cue entries are those of the rows at that stamp.
    struct TRowsState {
        quint64 Stamp = 1;
        int CueRows = -1; // row count the cue entries were made for; -1: none
        quint64 CueStamp = 0;
        QList<TCueEntry> Cue;
        int MarkShownRow = 0; // 1-based row that shows the mark column text; 0: none
        quint64 MarkStamp = 0;
        // A move the playout confirmed and no fill has shown yet: the list
        // just before it (each row's file), the entry's row and the row it
        // went to. The fill that shows a change carries the presenter's rows
        // (selected, current, top) along with it: the list alone cannot
        // tell a moved entry from one that went while a namesake came.
        struct TCarry {
            QStringList Before;
            int From = -1, To = -1;
        };
        std::optional<TCarry> Carry;
    } Rows;

private:
    enum TKind { kList, kPlayback };
    void Start(TKind Kind, bool Local);
    void Finished(TKind Kind, quint64 Epoch, bool Local, bool Ran, TCtlResult R, const QString &Error,
                  const std::function<void()> &Apply, int Rows = -1);
    void SayList(TCtlResult R, int Rows);
    void NotePeer(TKind Kind, bool Local, TCtlResult R, const QString &Error);

    THooks FHooks;
    TRefreshGate FList, FPlayback;
    bool FListLocal = false, FPlaybackLocal = false; // the instance the follow-up reads
    quint64 FEpoch = 0;
    quint64 FListRequests = 0, FPlaybackRequests = 0;
    TPeerWatch FPeer[2];
    bool FListRead[2] = {false, false};
    quint64 FSayList = 0; // the list request whose answer is said (0: none)
    bool FListPlayingRead = true; // the last list read brought the playing position of its moment
    QList<std::function<void(bool)>> FListThen, FPlaybackThen;
};

// The on-air list's hint: its rows and the selected ones, or that it is not
// read (an empty list is said as empty only when a read found it so).
void ShowOnAirCount(QTreeWidget *List, bool Read);
