#pragma once
// Requests to the live on-air list, run in order on a worker with the
// worker's own playout control. A request that acts on a row the presenter
// chose before a dialog opened names that row (its anchor): the playout's
// list is read once before the batch, the entry is found again by playout
// position and file (as the list refresh finds it) and the request acts on
// where it stands now; an entry that is gone is not touched, nor is any
// anchored entry when the list cannot be read.

#include "backend/backendintf.h"
#include "mainwindow/onair/rules/onairlogic.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// An on-air row as it was read: position and file, the row it stood on, and
// its caption for what is said when it is gone.
struct TLiveAnchor {
    TOnAirKey Key;
    int Row = -1;
    QString Caption = {};
};

// One request for the live list, sent in order with the others of its batch.
struct TLiveRequest {
    enum TKind { Insert, Delete, Move, Start };
    TKind Kind = Insert;
    int Pos = 0, Pos2 = 0;  // Insert/Move/Start: position(s)
    QString File = {}, Title = {}; // Insert: entry line and cast title; Delete: the positions ("3,5")
    bool StopWhenRefused = false; // the rest of the batch is not sent when this one is refused
    // When set, the positions come from where these entries stand now:
    // Delete deletes every one found; Insert, Move and Start take the first
    // one's position plus AnchorOffset as Pos.
    QList<TLiveAnchor> Anchors = {};
    int AnchorOffset = 0;
    // Insert with an empty Title: the server file whose "#EXTINF" line is
    // read on the worker and sent as the cast title.
    QString ServerPath = {};
};

struct TLiveAnswer {
    QList<bool> Results;  // one per request sent or passed (fewer when the batch stopped)
    QStringList Refusals; // beside Results: the playout's words for a refused insert (else empty)
    QStringList Gone;     // captions of anchored entries that were no longer found
};

// Where an on-air insert was to go, for what is said of it: at the end,
// after the title that plays, before or after the row Anchor, or at a
// position the presenter showed by a drop.
enum class TLivePlace { Append, Next, Before, After, At };

// What is said once the playout answered a batch of inserts; Captions name
// the requests in order (a file's or a command's name). Done ones are said
// with where they went, the first refused one with the playout's words; an
// entry whose anchor was gone was said already and is not told again.
QStringList LiveInsertOutcome(TLivePlace Place, const QString &Anchor, const QStringList &Captions,
                              const TLiveAnswer &Answer);
// How one refused insert is said: its caption and the playout's words (empty: no answer).
QString LiveRefusalText(const QString &Caption, const QString &Words);

// Reads the "#EXTINF" line of a server file on the worker (empty: unknown).
using TLiveTitleOf = std::function<QString(const QString &ServerPath, const QString &DrivePath)>;

// The playout position of an on-air row's key, found in Keys (the playout's
// list as read now); -1 when the entry is gone.
int LiveAnchorPosition(const QList<TOnAirKey> &Keys, const TLiveAnchor &Anchor);

// Runs the batch; every anchor is found in the list as read before the
// first request. Exceptions of one request count as a refusal and are
// reported through Log (routine, message, detail).
TLiveAnswer RunLiveRequests(const QList<TLiveRequest> &Requests, IPlayoutControl *Ctl, TTarget Target,
                            const TLiveTitleOf &TitleOf = {},
                            const std::function<void(const QString &Message, const QString &Detail)> &Log = {});
