#include "fileserver.h"
#include "core/threadwait.h"

#include "core/clock.h"
#include "core/dialogs.h"
#include "core/log.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "ftpsession.h"
#include "core/db/hostprobe.h"
#include "lefttemps.h"
#include "localsession.h"
#include "pathnames.h"
#include "rootmapping.h"
#include "serverwrite.h"
#include "sftpsession.h"

#include "core/endjobs.h"
#include "core/netpool.h"
#include "core/threadwatch.h"
#include "core/windowask.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace {
const QString Unit = QStringLiteral("FTPFunctions");
}

// Marks the main session busy for one operation; a second operation that
// comes in meanwhile (the window keeps running during a transfer) is refused
// rather than sent on the same connection.
class TFileServer::TBusy {
public:
    explicit TBusy(TFileServer &S) : FS(S) { FS.FBusy = true; }
    ~TBusy() { FS.FBusy = false; }

private:
    TFileServer &FS;
};

TFileServer &MainFileServer() {
    static TFileServer s;
    return s;
}

bool FileServerHostUsable(const QString &Host, int Port) { return HostUsable(Host, Port, 2500); }

TFileServer::TFileServer() = default;
TFileServer::~TFileServer() = default;

namespace {
// A session's goodbye waits on its server (libcurl sends QUIT as it closes
// the cached connection): closed on a worker, so a stalled server never
// holds the window.
void DisposeSession(std::unique_ptr<IFileSession> Session) {
    if (!Session)
        return;
    if (!OnWindowThread()) {
        Session.reset();
        return;
    }
    std::shared_ptr<IFileSession> s(std::move(Session));
    TEndJobs::StartShort([s]() mutable { s.reset(); });
}
} // namespace

void TFileServer::Configure(const TFileServerSettings &Settings) {
    DropConnect();
    DisposeSession(std::move(FSession));
    FS = Settings;
    FLocalFolder = TLocalFolder::Unknown;
    FLocalCheckedMs = -1;
    if (FS.Mode == fmLocal && !FS.Host.isEmpty())
        CheckLocalAsync();
}

TFileServerSettings TFileServer::BgSettings() const {
    TFileServerSettings s = FS;
    if (IsFtpMode(s.Mode)) {
        const auto *ftp = dynamic_cast<const TFtpSession *>(FSession.get());
        const bool passive = ftp && ftp->IsConnected() ? ftp->IsPassive() : s.Mode == fmPassive;
        s.Mode = passive ? fmPassive : fmActive;
    }
    if (s.Roots.isEmpty())
        s.Roots = RootMapsCopy();
    s.Probe = nullptr;
    return s;
}

bool TFileServer::Enter() {
    if (FBusy) {
        WriteLog(true, Unit, QStringLiteral("FileServerBusy"),
                 QStringLiteral("operation refused while a transfer runs"));
        StatusAdd(Tr(QStringLiteral("FTP-Busy-Msg")), true);
        return false;
    }
    // A session that was idle for a minute may have been dropped by the
    // server, or hang on a stuck control connection: it is checked (and
    // renewed) at its next use, within that use, instead of by a timer on
    // the window's thread.
    if (KeepAliveDue())
        FTPKeepAlive(QString());
    return true;
}

void TFileServer::Stamp() { FLastActivity = Clock().Now(); }

QString TFileServer::RoutineOf(const QString &Base) const {
    if (FS.Mode == fmSFTP)
        return Base + QStringLiteral("(SFTP)");
    if (FS.Mode == fmLocal)
        return Base + QStringLiteral("(Local)");
    return Base;
}

TSessionOptions TFileServer::AskingOptions() {
    TSessionOptions o;
    o.Interactive = true;
    o.AskUnknown = [this](const QString &Instruction, const QString &Prompt) {
        return SFTPHostKeyAsk(QString(), Instruction, Prompt, false) == QLatin1String("yes");
    };
    o.AskChanged = [this](const QString &Host, const QString &Fp) { return SFTPHostKeyChanged(Host, Fp); };
    return o;
}

bool TFileServer::EnsureSession() {
    if (!FSession) {
        TFileServerSettings s = FS;
        s.Cancelled = [this, own = FS.Cancelled] { return (own && own()) || FGiveUpAt.hasExpired(); };
        FSession = CreateFileSession(s, AskingOptions());
    }
    return FSession != nullptr;
}

// What one connect came to: the session when it stands, else what is said.
struct TFileServer::TConnectOutcome {
    std::unique_ptr<IFileSession> Session;
    int Attempts = 0;
    QString Error;    // for the log
    QString Said;     // the language key said on failure
    bool Ok() const { return Session != nullptr; }
};

// The connect itself, on any thread: reads only S (a copy) and asks about
// host keys through O.
TFileServer::TConnectOutcome TFileServer::ConnectSession(const TFileServerSettings &S, const TSessionOptions &O) {
    TConnectOutcome r;
    r.Said = QStringLiteral("FTP-Err-Con-Fail");
    const bool up = S.Probe ? S.Probe(S.Host, S.Port, 2500) : FileServerHostUsable(S.Host, S.Port);
    if (!up)
        return r; // said, not logged: the probe found no one listening
    std::unique_ptr<IFileSession> session = CreateFileSession(S, O);
    if (!session)
        return r;
    // Automatic mode tries active and then passive inside Connect; the other
    // FTP modes try twice; SFTP once.
    const int tries = IsFtpMode(S.Mode) && S.Mode != fmAuto ? 2 : 1;
    for (int i = 0; i < tries; ++i) {
        ++r.Attempts;
        if (session->Connect()) {
            r.Session = std::move(session);
            return r;
        }
        if (S.Cancelled && S.Cancelled())
            break;
    }
    r.Error = session->LastError();
    // Nothing heard from the server (a time-out, a lost connection): said as
    // no answer, never as a refusal.
    if (session->LastPeerReason().isEmpty())
        r.Said = QStringLiteral("FTP-NoAnswer-Msg");
    return r;
}

void TFileServer::TakeConnect(TConnectOutcome &R) {
    FAttempts += R.Attempts;
    const QString routine = FS.Mode == fmSFTP ? QStringLiteral("SFTPDoConnect") : QStringLiteral("FTPDoConnect");
    if (R.Ok()) {
        FSession = std::move(R.Session);
        Stamp();
        WriteLog(true, Unit, routine, QStringLiteral("OK"), QStringLiteral("Host: ") + FS.Host);
        // Temporary files an earlier write could not take away go now.
        TLeftTemps::SweepAsync(BgSettings(), FLeftSweep);
        return;
    }
    if (R.Attempts > 0)
        WriteLog(false, Unit, routine, R.Error, QStringLiteral("Host: ") + FS.Host);
    StatusAdd(Tr(R.Said), true);
}

void TFileServer::FTPDoConnect() {
    if (FS.Mode == fmLocal) {
        // On the calling thread, as this connect is meant (the update check
        // under its bound, tests of the session).
        FLocalFolder = LocalFolderPresent(FS.Host) ? TLocalFolder::There : TLocalFolder::Missing;
        FLocalCheckedMs = Clock().MonotonicMs();
        return;
    }
    if (FS.Mode == fmSFTP) {
        SFTPDoConnect();
        return;
    }
    if (FTPIsConnected())
        return;
    if (FS.Host.isEmpty() || FS.User.isEmpty() || FS.Password.isEmpty())
        return;
    if (!Enter())
        return;
    TBusy busy(*this);
    if (FS.FTPS && FS.Mode == fmActive) {
        // This system cannot protect an active data connection: say so at once
        // instead of hanging in the first transfer.
        WriteLog(false, Unit, QStringLiteral("FTPDoConnect"), TFtpSession::ActiveTlsRefusal(),
                 QStringLiteral("Host: ") + FS.Host);
        StatusAdd(Tr(QStringLiteral("FTP-Err-FTPS-Active")), true);
        return;
    }
    TFileServerSettings s = FS;
    s.Cancelled = [this, own = FS.Cancelled] { return (own && own()) || FGiveUpAt.hasExpired(); };
    TConnectOutcome r = ConnectSession(s, AskingOptions());
    TakeConnect(r);
}

void TFileServer::SFTPDoConnect() {
    if (SFTPIsReady())
        return;
    if (!Enter())
        return;
    TBusy busy(*this);
    FSession.reset();
    TFileServerSettings s = FS;
    s.Cancelled = [this, own = FS.Cancelled] { return (own && own()) || FGiveUpAt.hasExpired(); };
    TConnectOutcome r = ConnectSession(s, AskingOptions());
    TakeConnect(r);
}

namespace {
// A question asked on the window's thread while a worker waits for its
// answer; nothing is held meanwhile but this answer's own lock, and the
// worker gives up when the program ends.
template <class TAnswer>
TAnswer AskOnWindowThread(std::function<TAnswer()> Ask, TAnswer WhenGone) {
    struct TState {
        std::mutex Lock;
        std::condition_variable Ready;
        bool Done = false;
        TAnswer Answer{};
    };
    auto st = std::make_shared<TState>();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [st, Ask = std::move(Ask)] {
            const TAnswer a = Ask();
            std::lock_guard l(st->Lock);
            st->Answer = a;
            st->Done = true;
            st->Ready.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock l(st->Lock);
    while (!st->Done) {
        if (NetAborting())
            return WhenGone;
        WaitConditionFor(st->Ready, l, std::chrono::milliseconds(100), "AskOnWindowThread", [&] { return st->Done; });
    }
    return st->Answer;
}
} // namespace

void TFileServer::ConnectAsync(TConnectDone Done) {
    const auto now = [&Done](bool Connected) {
        if (Done)
            Done(Connected);
    };
    if (FS.Mode == fmLocal) {
        if (FS.Host.isEmpty()) {
            now(false);
            return;
        }
        // A folder last found missing is looked at again before the answer;
        // otherwise the answer is the last look's, and a due look runs aside.
        if (FLocalFolder != TLocalFolder::Missing) {
            if (LocalLookDue())
                CheckLocalAsync();
            now(true);
            return;
        }
        if (Done)
            FJoined.append(std::move(Done));
        CheckLocalAsync();
        return;
    }
    if (FTPIsConnected()) {
        now(true);
        return;
    }
    if (FS.Host.isEmpty() || (IsFtpMode(FS.Mode) && (FS.User.isEmpty() || FS.Password.isEmpty()))) {
        now(false);
        return;
    }
    if (IsFtpMode(FS.Mode) && FS.FTPS && FS.Mode == fmActive) {
        WriteLog(false, Unit, QStringLiteral("FTPDoConnect"), TFtpSession::ActiveTlsRefusal(),
                 QStringLiteral("Host: ") + FS.Host);
        StatusAdd(Tr(QStringLiteral("FTP-Err-FTPS-Active")), true);
        now(false);
        return;
    }
    if (Done)
        FJoined.append(std::move(Done));
    if (FConnecting)
        return;
    FConnecting = true;
    DisposeSession(std::move(FSession));
    StatusAdd(Tr(QStringLiteral("FTP-Connecting-Msg")), true);
    TFileServerSettings s = FS;
    const QDeadlineTimer giveUp = FGiveUpAt;
    s.Cancelled = [own = FS.Cancelled, giveUp] { return NetAborting() || (own && own()) || giveUp.hasExpired(); };
    TSessionOptions o;
    o.Interactive = true;
    const std::weak_ptr<int> alive = FAlive;
    o.AskUnknown = [this, alive](const QString &Instruction, const QString &Prompt) {
        return AskOnWindowThread<bool>(
            [this, alive, Instruction, Prompt] {
                return alive.lock() && SFTPHostKeyAsk(QString(), Instruction, Prompt, false) == QLatin1String("yes");
            },
            false);
    };
    o.AskChanged = [this, alive](const QString &Host, const QString &Fp) {
        return AskOnWindowThread<bool>([this, alive, Host, Fp] { return alive.lock() && SFTPHostKeyChanged(Host, Fp); },
                                       false);
    };
    auto r = std::make_shared<TConnectOutcome>();
    const quint64 gen = FGen;
    NetAsk(
        FAlive, [r, s, o] { *r = ConnectSession(s, o); },
        [this, r, gen] {
            if (gen != FGen) {
                // Settings changed or the session closed meanwhile: the
                // joined heard it then; this session goes unused.
                DisposeSession(std::move(r->Session));
                return;
            }
            FConnecting = false;
            TakeConnect(*r);
            const bool ok = FTPIsConnected();
            const QList<TConnectDone> joined = std::exchange(FJoined, {});
            for (const TConnectDone &d : joined)
                d(ok);
        });
}

// Local mode's connect: a worker looks at the folder (a hung network mount
// holds the worker, never the window). One look at a time; the answer is for
// the settings it was started with and is dropped when they changed since.
void TFileServer::CheckLocalAsync() {
    if (FLocalLooking)
        return;
    FLocalLooking = true;
    auto present = std::make_shared<bool>(false);
    const QString folder = FS.Host;
    const quint64 gen = FGen;
    NetAsk(
        FAlive, [present, folder] { *present = LocalFolderPresent(folder); },
        [this, present, gen] {
            if (gen != FGen)
                return;
            FLocalLooking = false;
            FLocalFolder = *present ? TLocalFolder::There : TLocalFolder::Missing;
            FLocalCheckedMs = Clock().MonotonicMs();
            const QList<TConnectDone> joined = std::exchange(FJoined, {});
            for (const TConnectDone &d : joined)
                d(*present);
        });
}

bool TFileServer::LocalLookDue() const {
    return FS.Mode == fmLocal && !FS.Host.isEmpty() &&
           (FLocalCheckedMs < 0 || Clock().MonotonicMs() - FLocalCheckedMs > 1500);
}

// A connect on its way is dropped when it comes; whoever waited for it hears
// "not connected" now.
void TFileServer::DropConnect() {
    ++FGen;
    FLocalLooking = false;
    if (!FConnecting && FJoined.isEmpty())
        return;
    FConnecting = false;
    const QList<TConnectDone> joined = std::exchange(FJoined, {});
    for (const TConnectDone &d : joined)
        d(false);
}

bool TFileServer::SFTPIsReady() const { return FS.Mode == fmSFTP && FSession && FSession->IsConnected(); }

bool TFileServer::FTPIsConnected() const {
    if (FS.Mode == fmLocal)
        return !FS.Host.isEmpty() && FLocalFolder != TLocalFolder::Missing;
    if (FS.Mode == fmSFTP)
        return SFTPIsReady();
    return FSession && FSession->IsConnected();
}

QString TFileServer::FTPStateTag() {
    if (FS.Mode == fmLocal) {
        if (LocalLookDue())
            CheckLocalAsync();
        return FTPIsConnected() ? QStringLiteral("L|") : QStringLiteral("D|");
    }
    if (!FSession)
        return QStringLiteral("D|");
    return FSession->StateTag();
}

void TFileServer::FTPKeepAlive(const QString &Dir) {
    Q_UNUSED(Dir) // the session's folder stays as it is; the server only needs to hear from us
    if (FBusy)
        return;
    if (FS.Mode != fmLocal && FSession && FSession->IsConnected()) {
        TBusy busy(*this);
        FSession->KeepAlive();
    }
    Stamp();
}

bool TFileServer::KeepAliveDue() const {
    return FTPIsConnected() && (!FLastActivity.isValid() || FLastActivity.msecsTo(Clock().Now()) > 60000);
}

void TFileServer::FTPDisconnect() {
    DropConnect();
    if (FS.Mode == fmLocal)
        return;
    DisposeSession(std::move(FSession));
}

QString TFileServer::SFTPHostKeyAsk(const QString &, const QString &AuthInstruction, const QString &Prompt, bool) {
    StatusAdd(Tr(QStringLiteral("SFTP-HostKey-Spk")) + QLatin1Char(' ') + Prompt, true);
    const TModalResult r = Dialogs().MessageDlg(Tr(QStringLiteral("SFTP-HostKey-Tit")),
                                                AuthInstruction + QStringLiteral("\n\n") + Prompt, mtWarning,
                                                mbYes | mbNo, mbNo);
    return r == mrYes ? QStringLiteral("yes") : QStringLiteral("no");
}

bool TFileServer::SFTPHostKeyChanged(const QString &Host, const QString &Fingerprint) {
    StatusAdd(Tr(QStringLiteral("SFTP-HostKey-Chg-Spk")), true);
    const TModalResult r = Dialogs().MessageDlg(Tr(QStringLiteral("SFTP-HostKey-Tit")),
                                                TransLang(QStringLiteral("SFTP-HostKey-Chg-Qry"), {Host, Fingerprint}),
                                                mtWarning, mbYes | mbNo, mbNo);
    return r == mrYes;
}

// ---- listings ---------------------------------------------------------------

TLoadDirResult TFileServer::FTPLoadDir(const QString &Dir, TPanelKind Panel, const QString &PanelDir) {
    if (!Enter())
        return {};
    TLoadDirResult r;
    if (FS.Mode == fmSFTP) {
        SFTPDoConnect();
        if (!SFTPIsReady())
            return r;
    } else if (IsFtpMode(FS.Mode)) {
        const bool wasConnected = FSession && FSession->IsConnected();
        if (!wasConnected && Dir.isEmpty() && Panel == TPanelKind::FTP)
            r.Dir = FS.FTPInitial;
        FTPDoConnect();
        r.SetDir = true;
        if (!(FSession && FSession->IsConnected()) || (Dir.isEmpty() && Panel != TPanelKind::FTP))
            return FinishPanelListing(r, Panel);
    }
    TBusy busy(*this);
    if (FS.Mode != fmLocal)
        Stamp();
    if (!EnsureSession())
        return FinishPanelListing(r, Panel);
    return ListPanelDir(*FSession, FS, Dir, Panel, PanelDir);
}

// ---- operations -------------------------------------------------------------

bool TFileServer::ConnectedForOp() {
    // A dropped SFTP session is opened again by the next operation.
    if (FS.Mode == fmSFTP && !SFTPIsReady())
        SFTPDoConnect();
    if (FS.Mode == fmLocal)
        EnsureSession();
    return FSession != nullptr;
}

bool TFileServer::RemoteOp(const QString &Routine, const QString &Detail,
                           const std::function<bool(IFileSession &)> &Op) {
    if (!Enter())
        return false;
    if (!ConnectedForOp()) {
        WriteLog(false, Unit, Routine, QStringLiteral("not connected"), Detail);
        return false;
    }
    TBusy busy(*this);
    if (!Op(*FSession)) {
        WriteLog(false, Unit, Routine, FSession->LastError(), Detail);
        return false;
    }
    Stamp();
    return true;
}

bool TFileServer::FTPRemoteDelete(const QString &Path) {
    return RemoteOp(QStringLiteral("FTPRemoteDelete"), QStringLiteral("Path: ") + Path,
                    [&](IFileSession &S) { return S.DeleteFile(Path); });
}

bool TFileServer::FTPRemoteRmDir(const QString &Path) {
    return RemoteOp(QStringLiteral("FTPRemoteRmDir"), QStringLiteral("Path: ") + Path,
                    [&](IFileSession &S) { return S.RemoveDir(Path); });
}

bool TFileServer::FTPRemoteMkDir(const QString &Path, TServerWriteResult *Result) {
    if (Result)
        *Result = TServerWriteResult();
    return RemoteOp(QStringLiteral("FTPRemoteMkDir"), QStringLiteral("Path: ") + Path, [&](IFileSession &S) {
        TServerWrite w;
        w.Kind = TWriteKind::MakeDir;
        w.To = Path;
        const TServerWriteResult r = ServerWrite(S, w);
        if (Result)
            *Result = r;
        return r.Ok();
    });
}

bool TFileServer::FTPLoadFile(const QString &Remote, const QString &LocalFile, qint64 MaxBytes) {
    if (!Enter())
        return false;
    const QString routine = RoutineOf(QStringLiteral("FTPLoadFile"));
    const QString detail = QStringLiteral("File: ") + Remote;
    if (FS.Mode == fmSFTP) {
        if (!SFTPIsReady())
            SFTPDoConnect();
        if (!SFTPIsReady())
            return false;
    } else if (IsFtpMode(FS.Mode)) {
        FTPDoConnect();
        if (!FTPIsConnected())
            return false;
    } else {
        EnsureSession();
    }
    TBusy busy(*this);
    bool ok = false;
    if (IsFtpMode(FS.Mode)) {
        qint64 size = 0;
        if (!FSession->FileSize(Remote, size) || size < 0)
            size = 0;
        FProgress.TransferSize = size;
        FProgress.ShowTransferProgress = true;
        FProgress.WorkBegin(TWorkMode::Read, size);
        ok = FSession->Download(Remote, LocalFile, &FProgress, MaxBytes);
        FProgress.WorkEnd(TWorkMode::Read);
        FProgress.ShowTransferProgress = false;
    } else if (FS.Mode == fmSFTP) {
        FProgress.RunningBar(true);
        ok = FSession->Download(Remote, LocalFile, nullptr, MaxBytes);
        FProgress.RunningBar(false);
    } else {
        ok = FSession->Download(Remote, LocalFile, nullptr, MaxBytes);
    }
    if (!ok) {
        WriteLog(false, Unit, routine, FSession->LastError(), detail);
        return false;
    }
    Stamp();
    WriteLog(true, Unit, routine, QStringLiteral("OK"), detail);
    return true;
}

bool TFileServer::FTPFileTime(const QString &ServerPath, QDateTime &LocalTime) {
    LocalTime = QDateTime();
    if (!Enter())
        return false;
    if (FS.Mode == fmSFTP && !SFTPIsReady())
        SFTPDoConnect();
    if (FS.Mode == fmLocal)
        EnsureSession();
    if (!FSession || (FS.Mode != fmLocal && !FSession->IsConnected())) {
        WriteLog(true, Unit, QStringLiteral("FTPFileTime"), QStringLiteral("not connected"), ServerPath);
        return false;
    }
    TBusy busy(*this);
    QDateTime utc;
    if (!FSession->FileTime(ServerPath, utc)) {
        WriteLog(true, Unit, QStringLiteral("FTPFileTime"), FSession->LastError(), ServerPath);
        return false;
    }
    LocalTime = utc.toLocalTime();
    Stamp();
    return true;
}
