#pragma once
// The listener-message watcher: lists the message folder of the active
// profile on a worker at a fixed interval, recognises new messages by the
// order of their names against "Msg-LastSeen", announces them and keeps the
// blinking count for the main window's status bar, and keeps the message
// list for the message dialog, the cue editor and the Launchpad host. It
// moves messages into the trash and originals subfolders.
//
// Everything here runs on the main thread except the poll itself, which runs
// on the watcher's own worker with its own session (TMsgPoller).

#include "msgmove.h"
#include "msgnames.h"
#include "msgpoller.h"

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

// What the watcher needs of the program (main thread).
class IMsgWatchHost {
public:
    virtual ~IMsgWatchHost() = default;
    // Keys of a profile section of "Servers.ini"; a write is saved at once.
    virtual QString ReadSetting(const QString &Section, const QString &Key, const QString &Default) = 0;
    virtual void WriteSetting(const QString &Section, const QString &Key, const QString &Value) = 0;
    // The settings a background session copies.
    virtual TFileServerSettings BgSettings() = 0;
    // A playlist upload runs: no timed poll starts meanwhile.
    virtual bool SaveBusy() = 0;
};

class TMsgWatch : public QObject {
    Q_OBJECT
public:
    explicit TMsgWatch(QObject *Parent = nullptr);
    ~TMsgWatch() override;

    void SetHost(IMsgWatchHost *Host) { FHost = Host; }
    IMsgWatchHost *Host() const { return FHost; }

    // (Re)loads the settings of a profile section and starts anew; a poll
    // still running is given up and its result dropped.
    void Setup(const QString &Section);
    // Program end: stops and joins the worker, closes its session, empties
    // the lists.
    void Done();
    // Every 100 ms main-timer tick: the blink and the timed poll.
    void Tick();

    bool Enabled() const { return !FFolder.isEmpty(); }
    int NewCount() const { return FNewCount; }
    bool Blink() const { return FBlink; }
    bool Polling() const { return FPolling; }

    // Starts a background poll when none runs, the watcher is on and no
    // playlist upload runs; false when none was started.
    bool StartPoll();
    // The message dialog's "list now": false when the watcher is off;
    // otherwise a poll runs (started now or already running) and Polled
    // follows when its result is in.
    bool PollNow();
    // Takes a listing of the folder (its files). Not Whole: some names could
    // not be read, so none listed before is dropped.
    void MergeListing(const QStringList &Names, bool Whole = true);

    // The message folder's lists and settings.
    QString Folder() const { return FFolder; }
    QString DirTrash() const { return FDirTrash; }
    QString DirOriginal() const { return FDirOriginal; }
    QString LastSeen() const { return FLastSeen; }
    QString Section() const { return FSection; }
    int IntervalTicks() const { return FIntervalTicks; }
    // Message names of the last listing, letter case ignored in their order.
    const QStringList &Files() const { return FFiles; }
    const QStringList &NewFiles() const { return FNewFiles; }
    // The server path of a message.
    QString PathOf(const QString &Name) const;
    // True when ServerPath is a file directly in the message folder (letter
    // case ignored); Name is then its name.
    bool FileOf(const QString &ServerPath, QString &Name) const;

    bool IsNew(const QString &Name) const { return FNewFiles.contains(Name); }
    // The status-bar signal ends (count 0, blink off).
    void ClearNew();
    // Nothing counts as new any more.
    void ClearNewList() { FNewFiles.clear(); }
    void SetSelected(const QString &Name) { FSelected = Name; }
    // The message chosen last, while it is still listed; the newest message.
    QString SelectedFile() const;
    QString NewestFile() const { return MsgNewest(FFiles); }

    // Moves run on the watcher's worker with its own session (the window
    // never waits for the server); Done follows on the main thread with
    // whether it worked and the name the file got. A refused move calls
    // Done at once.
    // Why: what the presenter hears of a move that was not done (the name
    // taken, the folder that could not be read, the server's words); empty
    // when it was done or nothing more can be said.
    using TMoveDone = std::function<void(bool Ok, const QString &NewName, const QString &Why)>;
    // A message into a subfolder (made on first use), under its own name or,
    // when that is taken, the clash name; never onto a name the server
    // cannot tell is free. A moved message leaves the lists; a failed move
    // leaves file and lists as they were. A message whose move is still on
    // its way is refused (its file may be gone already).
    void Move(const QString &FileName, const QString &Sub, TMoveDone Done);
    bool MovePending(const QString &FileName) const { return FMoving.contains(FileName); }
    // Sub/Name back into the folder as NewName (the trim's undo); refused
    // when NewName is or may be taken.
    void MoveBack(const QString &Name, const QString &NewName, const QString &Sub, TMoveDone Done);
    // Moves handed to the worker and not yet answered.
    int MovesPending() const { return FMoves; }
    // The move and the move back as another worker makes them on its own
    // session, so that neither waits for the window in between (the trim of
    // a message). Meanwhile the message counts as on its way. Empty jobs
    // when the watcher is off or a name is no message name.
    TMsgMoveJob MoveJob(const QString &FileName, const QString &Sub) const;
    TMsgMoveJob MoveBackJob(const QString &Name, const QString &NewName, const QString &Sub) const;
    void BeginMoveElsewhere(const QString &FileName);
    // Gone: the message left the folder; else it stands there as before.
    void EndMoveElsewhere(const QString &FileName, bool Gone);
    // The trim replaced a message by a file of another name.
    void Renamed(const QString &OldName, const QString &NewName);
    void Forget(const QString &Name);

    // Tests: the worker's polls not yet answered.
    int PendingPolls() const { return FPoller ? FPoller->Pending() : 0; }

signals:
    // A poll's result was taken (Ok: the folder was listed whole). Not for a
    // result that a new setup made stale.
    void Polled(bool Ok);

private:
    void PollResult(const TMsgPollResult &R);
    TMsgPoller &Poller();
    void SaveLastSeen();
    void InsertSorted(const QString &Name);

    IMsgWatchHost *FHost = nullptr;
    std::unique_ptr<TMsgPoller> FPoller;
    quint64 FGen = 1;
    QString FSection, FFolder, FDirOriginal, FDirTrash, FLastSeen, FSelected;
    int FIntervalTicks = 1500;
    QStringList FFiles, FNewFiles;
    QStringList FMoving; // messages whose move is on its way
    int FNewCount = 0, FBlinkTicks = 0, FPollTicks = 0, FMoves = 0;
    bool FBlink = false, FPolling = false, FFirstPoll = false;
    bool FPartialSaid = false; // "could not be read whole" said since the last whole listing
};

// The program's one watcher (main thread).
TMsgWatch &MsgWatch();

// The main window's entry points.
bool MsgWatchEnabled();
void MsgWatchTick();
int MsgNewCount();
bool MsgBlink();
void MsgWatchSetup(const QString &Section);
void MsgWatchDone();

// The UI text of Key formatted with Args when the language has it, else
// Fallback formatted with Args.
QString MsgText(const QString &Key, const QString &Fallback, const QVariantList &Args = {});
// The counted text Key + "-1" (N = 1) or Key + "-2" (any other N) when the
// language has it, else Singular or Plural formatted with Args.
QString MsgTextCount(int N, const QString &Key, const QString &Singular, const QString &Plural,
                     const QVariantList &Args = {});
