#pragma once
// The five interfaces through which every form reaches the playout system.
// Objects are shared (reference counted); every operation that talks to the
// playout system takes the target instance as its last argument.

#include "backendtypes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class TSchedEvent;
class TSchedEvents;
class TSchedStation;
struct TSongRequest;
class TTagBlob;

class IPlayoutControl {
public:
    virtual ~IPlayoutControl() = default;
    virtual TBackendKind Kind() const = 0;
    virtual TBackendCaps Caps() const = 0;
    virtual QString Get(const QString &ComStr, TTarget ATarget) = 0;
    virtual QString GetEnc(const QString &ComStr, TTarget ATarget) = 0;
    virtual QString Post(const QStringList *Fields, TTarget ATarget) = 0;
    virtual TCtlResult GetPlaylist(TTarget ATarget, TPlaylistData &AData, QString &AError) = 0;
    virtual TCtlResult GetPlaybackInfo(TTarget ATarget, TPlaybackData &AData, QString &AError) = 0;
    virtual bool MoveEntry(int AOld, int ANew, TTarget ATarget) = 0;
    virtual bool DeleteEntry(const QString &AIdx, TTarget ATarget) = 0;
    virtual bool StartEntry(int AIdx, TTarget ATarget) = 0;
    virtual bool AddEntry(int AIdx, const QString &AFileName, const QString &ACastTitle, TTarget ATarget) = 0;
    // Of the last MoveEntry, DeleteEntry, StartEntry, AddEntry or GetPlaylist
    // on this thread that failed: the playout's words (empty: none known), and
    // whether no answer came at all (the change may then have been made).
    virtual QString LastRefusal() const { return {}; }
    virtual bool LastNoAnswer() const { return false; }
    virtual bool StopOverlays(TTarget ATarget) = 0;
    virtual bool SendCommand(const QString &ACommandLine, TTarget ATarget) = 0;
    virtual void ClearPlaylist(TTarget ATarget) = 0;
    virtual bool SetCastTitle(const QString &AEncodedTitle, TTarget ATarget) = 0;
    virtual bool GeneralInfo(TGeneralInfoKind AKind, QStringList *Names, TTarget ATarget) = 0;
};

// How a change of the scheduler came out: a refusal of the playout system is
// told apart from no answer at all (a peer that went away; the change may
// have been made), and from a backup of the list that failed (nothing sent).
enum class TSchedOutcome { Done, Refused, NoAnswer, NoBackup };

// Every request names the station it goes to (a snapshot of the instance
// taken when the operation began): none can be made without one.
class ISchedulerControl {
public:
    virtual ~ISchedulerControl() = default;
    virtual bool List(TSchedEvents *Events, const TSchedStation &At) = 0;
    virtual bool State(bool &IsOn, const TSchedStation &At) = 0;
    virtual bool SetState(bool TurnOn, const TSchedStation &At) = 0;
    virtual bool Run(const QString &AId, bool SkipNext, const TSchedStation &At) = 0;
    virtual bool Delete(const QString &AId, const TSchedStation &At) = 0;
    virtual bool Update(const TSchedEvent *Ev, const TSchedStation &At) = 0;
    virtual bool Add(const TSchedEvent *Ev, const TSchedStation &At) = 0;
    // Update (Exists) or Add, for callers that stop at the first transport failure.
    virtual TSchedOutcome Write(const TSchedEvent *Ev, bool Exists, const TSchedStation &At) {
        return (Exists ? Update(Ev, At) : Add(Ev, At)) ? TSchedOutcome::Done : TSchedOutcome::Refused;
    }
    // Delete, with its outcome told apart as Write tells it.
    virtual TSchedOutcome Remove(const QString &AId, const TSchedStation &At) {
        return Delete(AId, At) ? TSchedOutcome::Done : TSchedOutcome::Refused;
    }
    // SetState and Run, with their outcome told apart as Write tells it.
    virtual TSchedOutcome Switch(bool TurnOn, const TSchedStation &At) {
        return SetState(TurnOn, At) ? TSchedOutcome::Done : TSchedOutcome::Refused;
    }
    virtual TSchedOutcome Start(const QString &AId, bool SkipNext, const TSchedStation &At) {
        return Run(AId, SkipNext, At) ? TSchedOutcome::Done : TSchedOutcome::Refused;
    }
};

class ISongRequestControl {
public:
    virtual ~ISongRequestControl() = default;
    virtual bool List(QList<TSongRequest> &Reqs, TTarget ATarget) = 0;
    virtual bool Add(const QString &AFileName, const QString &AMessage, TTarget ATarget) = 0;
    virtual bool Delete(const QString &AId, TTarget ATarget) = 0;
    virtual bool Clear(TTarget ATarget) = 0;
};

class ITagControl {
public:
    virtual ~ITagControl() = default;
    virtual bool Read(const QString &ADrivePath, QStringList *Vals, TTarget ATarget) = 0;
    virtual bool ReadBlob(const QString &ADrivePath, TTagBlob *Blob, TTarget ATarget) = 0;
    // The playout system's own words when the last read or write on this
    // thread got them instead of the tags or their taking ("Error: file not
    // found"); empty when none came.
    virtual QString LastRefusal() const { return {}; }
    virtual bool WriteBlob(const QString &ADrivePath, const TTagBlob *Blob, QString &AReason, TTarget ATarget) = 0;
    // Local helpers, no request.
    virtual QString Value(const QStringList *Vals, const QString &AColumn) = 0;
    virtual bool Has(const QStringList *Vals, const QString &AColumn) = 0;
    virtual bool Unavailable(const QStringList *Vals, const QString &AColumn) = 0;
    virtual QString AttrOf(const QString &AColumn) = 0;
    virtual bool ToFloat(const QString &S, double &V) = 0;
    virtual QString FromFloat(double V, const QString &ASample) = 0;
};

using IPlayoutControlPtr = std::shared_ptr<IPlayoutControl>;
using ISchedulerControlPtr = std::shared_ptr<ISchedulerControl>;
using ISongRequestControlPtr = std::shared_ptr<ISongRequestControl>;
using ITagControlPtr = std::shared_ptr<ITagControl>;

class IBackend {
public:
    virtual ~IBackend() = default;
    virtual IPlayoutControlPtr Playout() = 0;
    virtual ISchedulerControlPtr Scheduler() = 0;
    virtual ISongRequestControlPtr Requests() = 0;
    virtual ITagControlPtr Tags() = 0;
};

using IBackendPtr = std::shared_ptr<IBackend>;
