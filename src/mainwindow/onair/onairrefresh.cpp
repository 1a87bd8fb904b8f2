/*
 * Reads the playlist and the playing position on pool threads and hands the answers to the
 * window's hooks on the main thread. A request passes its kind's gate; Start runs the read with a
 * control made inside the task and queues the result back to Finished. That applies the answer,
 * reports a change of the peer's state, runs the waiting callbacks and only then releases the
 * gate, which may start the follow-up. An epoch number taken at the start lets Finished recognise
 * answers that Reset has made stale.
 */
#include "onairrefresh.h"

#include "backend/backendintf.h"
#include "backend/bossadapter.h"
#include "backend/playlistreplies.h"
#include "backend/radiobossbackend.h"
#include "core/log.h"
#include "core/endjobs.h"
#include "core/netpool.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "mainwindow/shell/mainstate.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>
#include <exception>
#include <utility>

namespace {
const QString Unit = QStringLiteral("BOSSAdapter");

QString InstanceName(bool Local) { return Local ? QStringLiteral("(local)") : QStringLiteral("(remote)"); }

// One read on a playout control of the task's own. Ran is false when the
// backend kind has no implementation; an exception counts as a bad answer.
template <class TRead>
TCtlResult RunPlayoutRead(TBackendKind Kind, bool &Ran, QString &Error, TRead Read) {
    Ran = false;
    try {
        if (IPlayoutControlPtr ctl = CreatePlayout(Kind)) {
            Ran = true;
            return Read(*ctl);
        }
    } catch (const std::exception &E) {
        Error = QString::fromUtf8(E.what());
        // Set here as well, since CreatePlayout itself can throw before the line above is reached;
        // the failure then still goes through Finished as an answer.
        Ran = true;
        return crBadAnswer;
    }
    // Reached only with Ran false, and then neither Finished nor the playback task looks at this
    // result.
    return crNoAnswer;
}

QString LogMessage(TPeerState S) {
    switch (S) {
    case psNoAnswer: return QStringLiteral("The playout system does not answer");
    case psWrongPassword: return QStringLiteral("The playout system refuses the password");
    case psBadAnswer: return QStringLiteral("The playout system's answer is not the expected XML");
    case psOk: return QStringLiteral("The playout system answers again");
    default: return QString();
    }
}
} // namespace

// An incomplete answer still proves that the peer responds, so it counts as psOk. A wrong password
// arrives as crBadAnswer and is told apart only by its error text, so Error must be passed on
// unchanged. Results such as crNotConfigured give psUnknown, which leaves the watch as it was.
TPeerState PeerStateOf(TCtlResult Result, const QString &Error) {
    switch (Result) {
    case crOk:
    case crIncomplete: return psOk;
    case crNoAnswer: return psNoAnswer;
    case crBadAnswer: return Error == WrongPasswordError() ? psWrongPassword : psBadAnswer;
    default: return psUnknown;
    }
}

QString PeerStateTextKey(TPeerState From, TPeerState To) {
    switch (To) {
    case psOk:
        return (From == psNoAnswer || From == psWrongPassword || From == psBadAnswer)
                   ? QStringLiteral("API-Peer-Back-Msg")
                   : QString();
    case psNoAnswer: return QStringLiteral("API-Peer-Down-Msg");
    case psWrongPassword: return QStringLiteral("API-Peer-Pass-Msg");
    case psBadAnswer: return QStringLiteral("API-Peer-Bad-Msg");
    default: return QString();
    }
}

// Each kind owns one bit of FFaultKinds. Example: a list read fails, the mask becomes 1 and the
// change is reported; a good playback read clears bit 2, but 1 remains, so nothing is said; the
// next good list read brings the mask to 0 and psOk is reported.
bool TPeerWatch::Note(int Kind, TPeerState State, TPeerState &Before) {
    Before = FState;
    const unsigned bit = 1u << (Kind & 1);
    if (State == psUnknown)
        return false;
    if (State == psOk) {
        FFaultKinds &= ~bit;
        if (FFaultKinds != 0 || FState == psOk)
            return false;
    } else {
        FFaultKinds |= bit;
        if (FState == State)
            return false;
    }
    FState = State;
    return true;
}

TOnAirRefresh::TOnAirRefresh(THooks Hooks, QObject *Parent) : QObject(Parent), FHooks(std::move(Hooks)) {}

void TOnAirRefresh::RequestList(bool Local) {
    ++FListRequests;
    // Stored even when the request is merged, so the follow-up reads the instance asked for last:
    // local, then remote, during a running read gives one follow-up for remote.
    FListLocal = Local;
    if (FList.Request())
        Start(kList, Local);
}

void TOnAirRefresh::RequestListSaid(bool Local) {
    RequestList(Local);
    // The request's number serves as its ticket. A second key press within the 600 ms replaces
    // FSayList, and an answer sets it to 0, so in both cases this timer stays silent.
    const quint64 asked = FListRequests;
    FSayList = asked;
    QPointer<TOnAirRefresh> self = this;
    // Said within a second: a timer of a whole second came a little late.
    QTimer::singleShot(600, this, [self, asked] {
        if (self && self->FSayList == asked && self->FHooks.Status)
            self->FHooks.Status(Tr(OALKey(QStringLiteral("OAL-Reload-Wait-Msg"))));
    });
}

void TOnAirRefresh::RequestListThen(bool Local, std::function<void(bool)> Then) {
    RequestList(Local);
    // Appending after the request is early enough: the answer is delivered through the main
    // thread's event queue, so it cannot arrive before this call returns.
    if (Then)
        FListThen.append(std::move(Then));
}

void TOnAirRefresh::SayList(TCtlResult R, int Rows) {
    // Finished calls this before it releases the gate, so a set Due means that a request came
    // while this read was running. Its callbacks then wait for the follow-up's answer.
    if (!FList.Due() && !FListThen.isEmpty()) {
        // The list is emptied before the callbacks run, so one that asks for another read adds its
        // own callback to the fresh list. The gate is still taken at that point, so such a request
        // becomes the follow-up.
        const QList<std::function<void(bool)>> then = std::exchange(FListThen, {});
        for (const auto &t : then)
            t(R == crOk);
    }
    // Said once the read that started after the key answered.
    if (FSayList == 0 || FList.Due())
        return;
    FSayList = 0;
    if (!FHooks.Status)
        return;
    // Without the playing position of the same moment the rows are marked
    // played from the last one known: that is said.
    if (R == crOk && !FListPlayingRead)
        FHooks.Status(TrCount(Rows, OALKey(QStringLiteral("OAL-Reload-Msg")), {Rows}) + QStringLiteral(". ") +
                      Tr(QStringLiteral("OAL-Reload-NoPlaying-Msg")));
    else if (R == crOk)
        FHooks.Status(TrCount(Rows, OALKey(QStringLiteral("OAL-Reload-Msg")), {Rows}));
    else if (R == crNoAnswer)
        FHooks.Status(Tr(OALKey(QStringLiteral("OAL-Reload-NoAnswer-Msg"))));
    else
        FHooks.Status(Tr(OALKey(QStringLiteral("OAL-Reload-Err-Msg"))));
}

void ShowOnAirCount(QTreeWidget *List, bool Read) {
    if (!List)
        return;
    const int n = List->topLevelItemCount();
    // Rows left from an earlier fill are still counted when the last read failed; only an empty
    // list needs the separate hint.
    if (n == 0 && !Read)
        List->setToolTip(Tr(OALKey(QStringLiteral("PCL-OAL-List-Unread-Hnt"))));
    else
        List->setToolTip(TrCount(n, OALKey(QStringLiteral("PCL-OAL-List-Hnt")), {n, int(List->selectedItems().size())}));
}

void TOnAirRefresh::RequestPlayback(bool Local) {
    ++FPlaybackRequests;
    FPlaybackLocal = Local;
    if (FPlayback.Request())
        Start(kPlayback, Local);
}

void TOnAirRefresh::RequestPlaybackThen(bool Local, std::function<void(bool)> Then) {
    RequestPlayback(Local);
    if (Then)
        FPlaybackThen.append(std::move(Then));
}

// The gates are left alone because a read may still be running: its late answer fails the epoch
// test in Finished but still frees the gate. Waiting callbacks are dropped without being called.
void TOnAirRefresh::Reset() {
    ++FEpoch;
    ++Rows.Stamp;
    FPeer[0].Reset();
    FPeer[1].Reset();
    FListRead[0] = FListRead[1] = false;
    FListThen.clear();
    FPlaybackThen.clear();
    Rows.Carry.reset();
}

void TOnAirRefresh::Start(TKind Kind, bool Local) {
    // Epoch and backend kind are taken here, before the task is handed over, so a later switch
    // cannot change what this read belongs to.
    const quint64 epoch = FEpoch;
    const TBackendKind backend = ActiveKind();
    QPointer<TOnAirRefresh> self = this;
    // The answer goes back through the application object, which outlives
    // every window; the guard is only ever read on the main thread.
    if (Kind == kList) {
        TEndJobs::StartShort([self, epoch, backend, Local] {
            TPlaylistData data;
            TPlaybackData playing;
            bool playingRead = false;
            QString error;
            bool ran = false;
            const TCtlResult r = RunPlayoutRead(backend, ran, error, [&](IPlayoutControl &Ctl) {
                const TCtlResult got = Ctl.GetPlaylist(TargetOf(Local), data, error);
                // The position is asked for only after a good list, and its failure does not spoil
                // the list's result: Fill then gets a null Playing.
                if (got == crOk) {
                    // The playing position of the same moment: the rows
                    // before it are played, those after it still to come.
                    QString ignored;
                    playingRead = Ctl.GetPlaybackInfo(TargetOf(Local), playing, ignored) == crOk;
                }
                return got;
            });
            QMetaObject::invokeMethod(
                qApp,
                [self, epoch, Local, ran, r, error, data = std::move(data), playing = std::move(playing),
                 playingRead] {
                    // Must come before Finished, which reaches SayList, where this flag chooses
                    // the status text.
                    if (self)
                        self->FListPlayingRead = playingRead;
                    if (self)
                        self->Finished(
                            kList, epoch, Local, ran, r, error,
                            [&] { self->FHooks.Fill(data, playingRead ? &playing : nullptr, Local); },
                            int(data.Entries.size()));
                },
                Qt::QueuedConnection);
        });
        return;
    }
    TEndJobs::StartShort([self, epoch, backend, Local] {
        TPlaybackData data;
        QString error;
        bool ran = false;
        const TCtlResult r = RunPlayoutRead(backend, ran, error, [&](IPlayoutControl &Ctl) {
            return Ctl.GetPlaybackInfo(TargetOf(Local), data, error);
        });
        if (ran) {
            // A result not named here, such as crBadAnswer, leaves the flag at its previous value.
            if (r == crOk || r == crIncomplete)
                PlaybackAnswered = true;
            else if (r == crNotConfigured || r == crNoAnswer)
                PlaybackAnswered = false;
        }
        QMetaObject::invokeMethod(
            qApp,
            [self, epoch, Local, ran, r, error, data = std::move(data)] {
                if (self)
                    self->Finished(kPlayback, epoch, Local, ran, r, error, [&] { self->FHooks.Show(data, Local); });
            },
            Qt::QueuedConnection);
    });
}

// Every path must end in gate.Finish, also for a read that did not run or is stale; otherwise the
// gate stays taken and later requests of that kind would only be merged, never started.
void TOnAirRefresh::Finished(TKind Kind, quint64 Epoch, bool Local, bool Ran, TCtlResult R, const QString &Error,
                             const std::function<void()> &Apply, int Rows) {
    TRefreshGate &gate = Kind == kList ? FList : FPlayback;
    const bool closing = FHooks.Closing && FHooks.Closing();
    // An answer that started before a profile switch or instance change is
    // for a list that is no longer shown.
    if (Ran && !closing && Epoch == FEpoch) {
        if (Kind == kList) {
            // Set before the rows are shown, for their hint.
            FListRead[Local ? 1 : 0] = R == crOk;
            if (R != crOk && FHooks.Unread)
                FHooks.Unread(Local);
        }
        switch (R) {
        case crOk:
            // Apply refers to the caller's data by reference, so it has to run within this call
            // and must not be stored.
            Apply();
            break;
        case crNotConfigured:
            BOSS_ReactToMissingConfig();
            break;
        case crIncomplete:
            if (Kind == kPlayback)
                WriteLog(true, Unit, QStringLiteral("BOSS_GetPlayBackInfo"),
                         QStringLiteral("Incomplete playbackinfo answer - update skipped"));
            break;
        default:
            break;
        }
        NotePeer(Kind, Local, R, Error);
        // The peer's change is reported first, so the result of a requested reload is the later
        // status text. List callbacks run inside SayList; those of playback run here under the
        // same rule about Due.
        if (Kind == kList)
            SayList(R, Rows);
        else if (!FPlayback.Due() && !FPlaybackThen.isEmpty())
            for (const auto &t : std::exchange(FPlaybackThen, {}))
                t(R == crOk);
    }
    if (closing) {
        // Drains the gate without starting a read. With one running and one due, Pending goes from
        // 2 to 1 to 0, so closing does not wait for a follow-up.
        while (gate.Finish()) {
        }
        return;
    }
    if (gate.Finish())
        Start(Kind, Kind == kList ? FListLocal : FPlaybackLocal);
}

void TOnAirRefresh::NotePeer(TKind Kind, bool Local, TCtlResult R, const QString &Error) {
    const TPeerState now = PeerStateOf(R, Error);
    TPeerState before = psUnknown;
    // Each instance has its own watch, and the list and playback reads of that instance share it
    // as kinds 0 and 1.
    if (!FPeer[Local ? 1 : 0].Note(Kind == kList ? 0 : 1, now, before))
        return;
    // Note has already stored psOk, so a later fault still counts as a change. A fault as the very
    // first answer is not held back here.
    if (now == psOk && before == psUnknown)
        return; // the first answer after the start: nothing to report
    const QString routine =
        (Kind == kList ? QStringLiteral("BOSS_GetPlaylist ") : QStringLiteral("BOSS_GetPlayBackInfo ")) +
        InstanceName(Local);
    WriteLog(now == psOk, Unit, routine, LogMessage(now), now == psOk ? QString() : Error);
    const QString key = PeerStateTextKey(before, now);
    if (!key.isEmpty() && FHooks.Status)
        FHooks.Status(Tr(key));
}
