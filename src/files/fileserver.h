#pragma once
// The main session to the station's file server (main thread only): connect
// in the profile's transfer mode, state, keep-alive, the host-key questions,
// folder listings for the file panels, remote operations and transfers.
// The window connects it through ConnectAsync: the connect runs on a worker
// and the window reads the session's state, which never waits.

#include "ifilesession.h"
#include "listrows.h"
#include "panellisting.h"
#include "serverwrite.h"
#include "transferprogress.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QList>
#include <functional>
#include <memory>

class TFileServer {
public:
    TFileServer();
    ~TFileServer();

    // Settings from the profile; the session is closed first.
    void Configure(const TFileServerSettings &Settings);
    const TFileServerSettings &Settings() const { return FS; }
    // The settings a background session copies: in automatic mode the data
    // connection kind the main session uses now.
    TFileServerSettings BgSettings() const;
    void SetProgressView(ITransferProgressView *View) { FProgress.SetView(View); }
    TTransferProgress &Progress() { return FProgress; }

    // Connect on the calling thread (the update check at start, under its
    // bound; tests of the session).
    void FTPDoConnect();
    void SFTPDoConnect();
    // The window's connect: runs on a worker, one at a time (a caller that
    // comes meanwhile joins the running one). Done (may be empty) runs on the
    // window's thread with whether the session stands, at once when it stands
    // already or cannot be tried. A host-key question is asked on the
    // window's thread while the worker waits for its answer. A connect that
    // gives up without an answer says "the file server does not answer".
    using TConnectDone = std::function<void(bool Connected)>;
    void ConnectAsync(TConnectDone Done = {});
    bool Connecting() const { return FConnecting; }
    bool SFTPIsReady() const;
    // In local mode: the folder as a worker last found it, never a disk
    // access on the caller's thread (not looked at yet counts as there: a
    // use that finds it missing fails on its worker and says so).
    bool FTPIsConnected() const;
    // Asking for the state in local mode also has a worker look again when
    // the last look is older than a second or two.
    QString FTPStateTag();
    void FTPKeepAlive(const QString &Dir);
    void FTPDisconnect();
    bool KeepAliveDue() const;
    QDateTime LastFTPActivity() const { return FLastActivity; }
    bool Busy() const { return FBusy; }
    // The number of connect attempts made so far (each login try counts).
    int ConnectAttempts() const { return FAttempts; }

    // "yes" or "no"; asks through the dialog service.
    QString SFTPHostKeyAsk(const QString &AuthName, const QString &AuthInstruction, const QString &Prompt,
                           bool Echo);
    bool SFTPHostKeyChanged(const QString &Host, const QString &Fingerprint);

    TLoadDirResult FTPLoadDir(const QString &Dir, TPanelKind Panel, const QString &PanelDir);

    bool FTPRemoteDelete(const QString &Path);
    bool FTPRemoteRmDir(const QString &Path);
    // A new folder goes through the one write routine (ServerWrite); Result
    // (when given) says why it was not made. Uploads and renames are no calls
    // of the main session: they run as jobs on workers with sessions of their
    // own (ServerWriteAsync), as a replace broken off between its renames is
    // ended on a session opened anew, which would wait on the window's thread.
    bool FTPRemoteMkDir(const QString &Path, TServerWriteResult *Result = nullptr);
    // MaxBytes >= 0: a file longer than that is not fetched (the transfer stops there).
    bool FTPLoadFile(const QString &Remote, const QString &LocalFile, qint64 MaxBytes = -1);
    bool FTPFileTime(const QString &ServerPath, QDateTime &LocalTime);

    // For tests and the file search: the open session (may be null).
    IFileSession *Session() const { return FSession.get(); }

    // Until GiveUpAt has passed the session's calls go on; then each gives up
    // (the update check at start is bounded so). QDeadlineTimer::Forever: no bound.
    void SetGiveUpAt(const QDeadlineTimer &GiveUpAt) { FGiveUpAt = GiveUpAt; }

private:
    class TBusy;
    struct TConnectOutcome;
    static TConnectOutcome ConnectSession(const TFileServerSettings &S, const TSessionOptions &O);
    void TakeConnect(TConnectOutcome &R);
    TSessionOptions AskingOptions();
    void DropConnect();
    void CheckLocalAsync();
    bool Enter();
    void Stamp();
    bool EnsureSession();
    bool ConnectedForOp();
    bool RemoteOp(const QString &Routine, const QString &Detail, const std::function<bool(IFileSession &)> &Op);
    QString RoutineOf(const QString &Base) const;

    TFileServerSettings FS;
    std::unique_ptr<IFileSession> FSession;
    TTransferProgress FProgress;
    QDateTime FLastActivity;
    bool FBusy = false;
    QDeadlineTimer FGiveUpAt{QDeadlineTimer::Forever};
    int FAttempts = 0;
    bool FConnecting = false;
    QList<TConnectDone> FJoined;
    quint64 FGen = 0; // Configure and Disconnect drop a connect on its way
    enum class TLocalFolder { Unknown, There, Missing };
    TLocalFolder FLocalFolder = TLocalFolder::Unknown; // local mode: as last found
    qint64 FLocalCheckedMs = -1; // when that was (Clock().MonotonicMs()); -1: not yet
    bool FLocalLooking = false;  // a look on its way (not a connect: the file tab's tools go on)
    bool LocalLookDue() const;
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);
    TEndJobList FLeftSweep; // the delete of temporary files left behind, after a connect
};

// The program's one main session.
TFileServer &MainFileServer();

// The program's reachability probe with the 2500 ms every caller uses.
bool FileServerHostUsable(const QString &Host, int Port);
