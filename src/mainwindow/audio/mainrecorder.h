#pragma once
// The main window's side of the voice-track recorder: the record button and
// its keys (Ctrl+R, Space while recording), the level meter, what the
// presenter hears at start, stop and upload, the take into the player and the
// voice-track list. Every take waits in the pending list (TPendingTakes)
// until its upload succeeded: a failed upload is said and tried again a
// minute later and at the next start. A take the list cannot hold is said
// and kept by this run for the retry. The recording itself is
// TVoiceRecorder's. The pending list is shared with other instances and
// locked while it changes: every change of it runs on a worker of its own,
// one after the other, and reports back; the window never waits for the
// lock. A take goes up from the one instance whose claim the list holds.

#include "library/recorder/pendingtakes.h"
#include "recorderhost.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <QTimer>
#include <functional>
#include <memory>

class IAudioBackend;

class TMainRecorder : public QObject {
public:
    TMainRecorder(IRecorderHost &Host, IAudioBackend *Backend, QObject *Parent = nullptr);
    ~TMainRecorder() override;

    // The record button: stops a running or starting recording, else
    // starts one (its encoder comes up on a worker).
    void Toggle();
    // Recording or starting to.
    bool Recording() const;
    bool UploadRunning() const;
    // The names of the takes on their way to the server.
    QString TakesInWork() const;
    // The main timer: while recording, the level (left | right << 16) and
    // the byte count shown; false when not recording.
    bool Level(quint32 &Level);
    // The window closes: a recording stops, and the uploads are waited for
    // up to WaitMs (the window keeps answering); false when one still runs
    // (its take stays pending).
    bool FinishForClose(int WaitMs);
    // The program ends without waiting for the take (nobody asked, as at a
    // log-out, or the presenter chose to close at once): a running
    // recording stops now, at the moment of the end, not when the window
    // goes after the end's other steps; its take waits in the pending list.
    // Its encoder's finish is waited for up to StopForEndMs (within the
    // end's budget); one that holds longer leaves the take listed where it is.
    void StopForEnd();
    static constexpr int StopForEndMs = 3000;
    // Claims and uploads every complete pending take not on its way and not
    // another instance's (AtStart: also says what waits).
    void RetryPending(bool AtStart);
    // Changes of the pending list not yet written.
    bool PendingListBusy() const { return FListJobs > 0; }

    TVoiceRecorder &Recorder() { return *FRec; }
    TPendingTakes &Pending() { return FPending; }

private:
    void StartRecording();
    void StopRecording();
    void Started();
    void StartFailed(const TRecTake &Take, TRecStart Why, const TRecTake &Kept);
    static QString EncoderFailedText(TRecStart Why);
    void Finished(const TRecTake &Take);
    TPendingTake KeepPending(const TRecTake &Take, const QDateTime &Stopped);
    // A take listed as pending under a name of its own; Move: into the
    // pending folder (else listed where it is).
    TPendingTake PendingOf(const TRecTake &Take, const QDateTime &Stopped, bool Move);
    // A take to be listed under a name of its own (not listed yet).
    TPendingTake PendingTakeOf(const TRecTake &Take, const QDateTime &Stopped);
    // Take into the pending list on the list's worker (Move: into its
    // folder); Then gets it with its File where it is now. One the list
    // cannot hold is said once and kept in FUnlisted.
    void List(const TPendingTake &Take, bool Move, std::function<void(const TPendingTake &)> Then = {});
    // Work on the pending list, on its worker and in order; Then (may be
    // empty) runs on the window's thread with the result.
    template <class R> void OnList(std::function<R(TPendingTakes &)> Work, std::function<void(const R &)> Then);
    void Remove(const QString &File);
    // A take on the server at ServerFile (as Written) leaves the pending
    // folder; one the player holds moves where the player is told it stands now.
    void LeavePending(const QString &File, const QString &ServerFile, const TServerOrigin &Written);
    void Upload(const TPendingTake &Take);
    void Failed(const TPendingTake &Take, const QString &Error);
    void EncoderEnded(const TRecTake &Take);
    void Uploaded(quint64 Job, bool Ok, const QString &Name, const QString &Error, const TRecTake &Take,
                  const TServerOrigin &Written);

    IRecorderHost &FHost;
    std::unique_ptr<TVoiceRecorder> FRec;
    TPendingTakes FPending;
    QHash<quint64, TPendingTake> FUploads; // upload job -> its take
    QSet<QString> FSaidFailed;             // takes whose failed upload was said
    QTimer FRetry;
    QHash<QString, TPendingTake> FFinishing; // takes whose encoder is being finished
    QHash<QString, TPendingTake> FUnlisted;  // takes the pending list could not hold, retried by this run
    // One thread: the list's changes in order. Left to end on its own when
    // its last change outlasts the end's bound (its tasks hold copies only).
    std::unique_ptr<QThreadPool> FListWorker = std::make_unique<QThreadPool>();
    int FListJobs = 0;
    // Stopped for the program's end: a take finished now is only listed
    // (no upload, no player, no words), as the next start finds it.
    bool FEnding = false;
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);
};
