/*
 * Talks to an SFTP server through libssh2: connecting, checking the host key, logging in by
 * password, then listing, changing and transferring files. The session runs non-blocking, and
 * server requests go through Retry or RetryPtr, which repeat a call while libssh2 answers EAGAIN
 * and let Wait poll the socket, watch the cancel hook and keep the time-out. Connect must succeed
 * before the file operations, which test this with Ready and turn relative paths into absolute
 * ones against FCur. Errors end in Fail, which keeps the connection, or in FailSsh, which also
 * drops it unless the SFTP server merely refused. A call given up leaves its reason in FAborted,
 * and CloseHandle, FailSsh and Disconnect act differently until Disconnect clears it.
 */
#include "sftpsession.h"

#include "core/db/namelookup.h"
#include "core/endjobs.h"
#include "core/texts/texts.h"
#include "core/threadwatch.h"
#include "knownhosts.h"
#include "pathnames.h"
#include "platform/appdirs.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <libssh2.h>
#include <libssh2_sftp.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
struct TSshGlobal {
    TSshGlobal() { libssh2_init(0); }
};
// The function-local static runs libssh2_init once per process, and C++ makes that first run
// thread-safe, so several sessions may be built at the same time.
void EnsureSsh() { static TSshGlobal g; }

// Bounds the name lookup and socket connect taken together, and then each single libssh2 call
// anew. A long transfer may therefore last far longer, as long as each read or write is answered
// in time.
constexpr int SshTimeoutMs = 30000;
// Buffer size for Download and Upload. It also sets how often they look at the cancel hook and
// report progress: after at most 262144 bytes.
constexpr qsizetype ChunkSize = 256 * 1024;

// An SFTP status code in the program's language ("SFTP-Status-N"), else by
// the name the protocol gives it.
QString SftpStatusName(unsigned long Status) {
    // The index is the status code itself, so the order must not change. Status 3 looks up
    // "SFTP-Status-3" and falls back to "Permission denied".
    static const char *const Names[] = {"OK", "End of file", "No such file", "Permission denied", "Failure",
                                        "Bad message", "No connection", "Connection lost", "Operation unsupported",
                                        "Invalid handle", "No such path", "File already exists", "Write protected",
                                        "No media", "No space on the file system", "Quota exceeded"};
    // The table covers 0 to 15. A higher code, such as 16, has no name here and becomes "SFTP
    // status 16".
    if (Status < sizeof(Names) / sizeof(Names[0]))
        return TrOrDefault(QStringLiteral("SFTP-Status-%1").arg(Status), QLatin1String(Names[Status]));
    return QStringLiteral("SFTP status %1").arg(Status);
}

// Waits for Fd in slices, so that a cancel is seen within one slice.
constexpr int SliceMs = 100;

// Declared ahead because ConnectSocket calls it before its definition.
int ConnectTo(addrinfo *Res, int TimeoutMs, const std::function<bool()> &Cancelled);

// Returns a connected, non-blocking socket that the caller must close, or -1 with Error filled in.
int ConnectSocket(const QString &Host, int Port, int TimeoutMs, const std::function<bool()> &Cancelled,
                  QString &Error) {
    // The name within the connect's bound and with its cancel; the
    // addresses then as numbers, which asks no name server.
    const QDeadlineTimer deadline(TimeoutMs);
    // The deadline started before the lookup, so a slow lookup leaves less time for the addresses:
    // after 4 s of lookup, 26 s of 30 remain.
    const TNameLookup name = LookupHostName(Host, TimeoutMs, Cancelled);
    if (!name.Ok) {
        Error = name.Error;
        return -1;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    const QByteArray p = QByteArray::number(Port);
    int fd = -1;
    for (const QHostAddress &address : name.Addresses) {
        addrinfo *res = nullptr;
        if (getaddrinfo(address.toString().toUtf8().constData(), p.constData(), &hints, &res) != 0 || !res)
            continue;
        // Each address gets only what the earlier ones left over. With 0 ms left ConnectTo does
        // not wait, so a connect still in progress counts as failed.
        fd = ConnectTo(res, int(std::max<qint64>(deadline.remainingTime(), 0)), Cancelled);
        freeaddrinfo(res);
        if (fd >= 0)
            break;
    }
    // A cancel during the connect also ends here and gives the same text as an address that did
    // not answer.
    if (fd < 0)
        Error = QStringLiteral("connection to %1:%2 failed").arg(Host).arg(Port);
    return fd;
}

// Connects to the first address of Res that answers within TimeoutMs; the
// socket stays non-blocking.
int ConnectTo(addrinfo *Res, int TimeoutMs, const std::function<bool()> &Cancelled) {
    int fd = -1;
    for (addrinfo *a = Res; a; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        const int fl = fcntl(fd, F_GETFL);
        fcntl(fd, F_SETFL, fl | O_NONBLOCK);
        int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
        // A non-blocking connect normally returns at once with EINPROGRESS. rc is set back to -1,
        // so running out of slices or a cancel counts as failure unless poll reports the socket
        // first.
        if (rc < 0 && errno == EINPROGRESS) {
            rc = -1;
            // Time is counted in whole slices, not by a clock: a TimeoutMs of 250 allows the
            // slices at 0, 100 and 200, so up to 300 ms. The count starts again for each entry of
            // the list.
            for (int waited = 0; waited < TimeoutMs && !(Cancelled && Cancelled()); waited += SliceMs) {
                pollfd pf{fd, POLLOUT, 0};
                const int n = ::poll(&pf, 1, SliceMs);
                if (n != 0) {
                    rc = n == 1 ? 0 : -1;
                    break;
                }
            }
            int soErr = 0;
            socklen_t len = sizeof soErr;
            // poll also reports a socket whose connect was refused. SO_ERROR holds the real
            // outcome, and only 0 means connected.
            if (rc == 0 && (getsockopt(fd, SOL_SOCKET, SO_ERROR, &soErr, &len) != 0 || soErr != 0))
                rc = -1;
        }
        if (rc == 0)
            break; // stays non-blocking: every call waits in slices that look at the cancel
        ::close(fd);
        // Without this reset, a failure at the last entry would return the number of a closed
        // descriptor.
        fd = -1;
    }
    return fd;
}

// The file type sits in the mode bits, which a server may leave out. The entry is then Other,
// never guessed from its name, and ChangeDir will refuse it as a folder.
TEntryType TypeOf(const LIBSSH2_SFTP_ATTRIBUTES &A) {
    if (!(A.flags & LIBSSH2_SFTP_ATTR_PERMISSIONS))
        return TEntryType::Other;
    switch (A.permissions & LIBSSH2_SFTP_S_IFMT) {
    case LIBSSH2_SFTP_S_IFREG: return TEntryType::File;
    case LIBSSH2_SFTP_S_IFDIR: return TEntryType::Folder;
    case LIBSSH2_SFTP_S_IFLNK: return TEntryType::Link;
    default: return TEntryType::Other;
    }
}
}

// Opens no connection, it only makes sure that libssh2 is initialised before Connect creates a
// session.
TSftpSession::TSftpSession(const TFileServerSettings &Settings, const TSessionOptions &Options)
    : FS(Settings), FOpt(Options) {
    EnsureSsh();
}

TSftpSession::~TSftpSession() { Disconnect(); }

// Returns true when the call is worth repeating. It returns false when the caller must give up,
// and then FAborted holds the reason, which also marks the session as stopped in the middle of a
// call.
bool TSftpSession::Wait(const QElapsedTimer &Since) {
    for (;;) {
        if (FS.Cancelled && FS.Cancelled()) {
            FAborted = QStringLiteral("given up");
            return false;
        }
        // Since was started by the caller before its first try, so the limit covers all waits of
        // one call together and is not renewed by each piece of data.
        const qint64 left = SshTimeoutMs - Since.elapsed();
        if (left <= 0) {
            FAborted = QStringLiteral("no answer within %1 s").arg(SshTimeoutMs / 1000);
            return false;
        }
        // libssh2 may need to read while the program is writing, or the reverse, for instance
        // during a key exchange. Polling the wrong direction could sleep although the session can
        // go on.
        const int dirs = FSession ? libssh2_session_block_directions(FSession) : 0;
        short events = 0;
        if (dirs & LIBSSH2_SESSION_BLOCK_INBOUND)
            events |= POLLIN;
        if (dirs & LIBSSH2_SESSION_BLOCK_OUTBOUND)
            events |= POLLOUT;
        if (!events)
            events = POLLIN;
        pollfd pf{FSock, events, 0};
        // A poll result of 0 only means the slice is over, and the loop looks at the cancel and
        // the clock again. With 50 ms left the slice shrinks to 50, so the limit is not overrun by
        // a full slice.
        const int n = ::poll(&pf, 1, int(std::min<qint64>(left, SliceMs)));
        if (n != 0)
            return true; // ready, or an error the next call reports
    }
}

// Call must be repeatable with the same arguments, because libssh2 resumes the pending request on
// the next try. Its own result code comes back, or LIBSSH2_ERROR_TIMEOUT after a cancel or
// time-out. That is negative too, so callers testing for n < 0 or for non-zero catch both cases.
template <typename F> auto TSftpSession::Retry(F Call) -> decltype(Call()) {
    TBlockingCall mark("SftpRequest");
    QElapsedTimer since;
    since.start();
    for (;;) {
        const auto rc = Call();
        if (rc != LIBSSH2_ERROR_EAGAIN) {
            // The server answered: the job this runs for moves.
            TEndJobs::Moved();
            return rc;
        }
        if (!Wait(since))
            return LIBSSH2_ERROR_TIMEOUT;
    }
}

// The counterpart of Retry for calls that return a pointer.
template <typename T, typename F> T *TSftpSession::RetryPtr(F Call) {
    QElapsedTimer since;
    since.start();
    for (;;) {
        T *p = Call();
        if (p)
            TEndJobs::Moved();
        // A null pointer alone does not tell "not yet" from "failed". The session's last error
        // decides, and anything but EAGAIN is final.
        if (p || !FSession || libssh2_session_last_errno(FSession) != LIBSSH2_ERROR_EAGAIN)
            return p;
        if (!Wait(since))
            return nullptr;
    }
}

// Accepts null and ignores the result of the close, which suits reading and error paths. Upload
// closes its handle itself on success because there the result counts.
void TSftpSession::CloseHandle(LIBSSH2_SFTP_HANDLE *H) {
    // After a call was given up the connection goes as a whole.
    if (H && FAborted.isEmpty())
        Retry([H] { return libssh2_sftp_close_handle(H); });
}

// For failures where the connection stays usable. FPeer is cleared so that a server status from an
// earlier error does not stand beside the new text. It returns false so that callers can write
// "return Fail(...)".
bool TSftpSession::Fail(const QString &Text) {
    FError = Text;
    FPeer.clear();
    return false;
}

// Must follow directly on the failed call, since it reads the last error from the session. After
// it FSession and FSftp may be null, so callers must not touch handles any more.
bool TSftpSession::FailSsh(const QString &What) {
    // The text is built before Disconnect, which clears FAborted.
    if (!FAborted.isEmpty()) {
        // Given up or timed out in the middle of a call: the session's state
        // is unknown, so the connection goes.
        FError = What + QStringLiteral(" (") + FAborted + QLatin1Char(')');
        FPeer.clear();
        FDropped = true;
        Disconnect();
        return false;
    }
    if (!FSession)
        return Fail(What + QStringLiteral(": not connected"));
    char *msg = nullptr;
    // With a zero as last argument the message still belongs to the session. It is copied into the
    // text before Disconnect frees the session.
    const int err = libssh2_session_last_error(FSession, &msg, nullptr, 0);
    QString text = What;
    FPeer.clear();
    // A refusal by the server: status 2 adds " (SFTP status 2)" to FError, while FPeer gets the
    // readable name. The connection remains open.
    if (err == LIBSSH2_ERROR_SFTP_PROTOCOL && FSftp) {
        const unsigned long status = libssh2_sftp_last_error(FSftp);
        text += QStringLiteral(" (SFTP status %1)").arg(status);
        FPeer = SftpStatusName(status);
    } else if (msg && *msg) {
        text += QStringLiteral(" (") + QString::fromUtf8(msg) + QLatin1Char(')');
    }
    FError = text;
    // Anything but a refusal by the SFTP server means the connection is gone:
    // release it now, the next operation connects again.
    if (err != LIBSSH2_ERROR_SFTP_PROTOCOL && err != LIBSSH2_ERROR_NONE) {
        // Disconnect leaves FDropped alone, so it still tells of the loss afterwards, until
        // Connect resets it.
        FDropped = true;
        Disconnect();
    }
    return false;
}

// Releases in the reverse order of Connect: SFTP channel, session, socket. Each step tests and
// resets its own member, so calling it twice, or after a half-finished Connect, does no harm.
void TSftpSession::Disconnect() {
    // A peer that stalls, or a call given up, gets no goodbye: with the
    // socket shut, the closing calls below fail at once instead of waiting.
    if (!FAborted.isEmpty() && FSock >= 0)
        ::shutdown(FSock, SHUT_RDWR);
    // Repeats a closing call for at most about 2 s, so the two goodbyes together take about 4 s at
    // worst. Retry is not used, as it could wait 30 s and would set FAborted. A cancel ends the
    // loop after the current try.
    auto bounded = [this](const std::function<int()> &Call) {
        QElapsedTimer since;
        since.start();
        while (Call() == LIBSSH2_ERROR_EAGAIN && since.elapsed() < 2000 && !(FS.Cancelled && FS.Cancelled())) {
            pollfd pf{FSock, POLLIN | POLLOUT, 0};
            ::poll(&pf, 1, SliceMs);
        }
    };
    if (FSftp) {
        LIBSSH2_SFTP *sftp = FSftp;
        bounded([sftp] { return libssh2_sftp_shutdown(sftp); });
        FSftp = nullptr;
    }
    if (FSession) {
        LIBSSH2_SESSION *session = FSession;
        bounded([session] { return libssh2_session_disconnect(session, "bye"); });
        libssh2_session_free(FSession);
        FSession = nullptr;
    }
    // The socket goes last because the closing calls above still send through it.
    if (FSock >= 0) {
        ::close(FSock);
        FSock = -1;
    }
    // Otherwise the next connection would count as given up, and CloseHandle would skip its
    // handles.
    FAborted.clear();
}

// Needs a finished handshake, which brings the server's key, and must come before the login, so
// that no password goes to a server whose key was not accepted. Returns true if the connection may
// go on.
bool TSftpSession::CheckHostKey() {
    const QString file = FS.KnownHostsFile.isEmpty() ? AppDirs::ProgramDirSlash() + QStringLiteral("sftp_known_hosts")
                                                     : FS.KnownHostsFile;
    const QString host = FS.Host.trimmed();
    const TKnownHostsResult r = CheckKnownHost(FSession, file, host, FS.Port);
    if (r.Check == THostKeyCheck::Known)
        return true;
    // The presenter reads these: the program's language, not the ssh client's.
    const QString refusal = TransLang(QStringLiteral("SFTP-HostKey-New-Msg"), {host});
    // Set before any question is asked and cleared only after a yes, so every way out by refusal
    // leaves it true.
    FKeyRefused = true;
    // Without a user to ask, an unknown or changed key is refused at once. A changed key adds a
    // second sentence to the text.
    if (!FOpt.Interactive)
        return Fail(refusal + (r.Check == THostKeyCheck::Changed
                                   ? QLatin1Char(' ') + Tr(QStringLiteral("SFTP-HostKey-Chg-Spk"))
                                   : QString()));
    bool yes = false;
    if (r.Check == THostKeyCheck::Changed) {
        // A question hook that is not set counts as no.
        yes = FOpt.AskChanged && FOpt.AskChanged(host, HostKeyFingerprint(FSession));
    } else {
        yes = FOpt.AskUnknown &&
              FOpt.AskUnknown(refusal, Tr(QStringLiteral("SFTP-HostKey-New-Qry")));
    }
    if (!yes)
        return Fail(refusal);
    FKeyRefused = false;
    if (r.ReadFailed) {
        // Accepted for this connection only: a file we could not read is never overwritten.
        return true;
    }
    QString err;
    // FError is set here although the result is true, so a filled FError alone does not mean that
    // Connect failed.
    if (!StoreKnownHost(FSession, file, host, FS.Port, err))
        FError = err; // the connection goes on; the next connect asks again
    return true;
}

// Returns true at once if already connected. Otherwise it clears what is left of an earlier
// connection and its error flags, then builds socket, session, login and SFTP channel in that
// order. Each failure undoes the steps before it.
bool TSftpSession::Connect() {
    TBlockingCall mark("SftpConnect");
    if (IsConnected())
        return true;
    Disconnect();
    FError.clear();
    FDropped = false;
    FKeyRefused = false;
    FAborted.clear();
    FSock = ConnectSocket(FS.Host, FS.Port, SshTimeoutMs, FS.Cancelled, FError);
    if (FSock < 0)
        return false;
    FSession = libssh2_session_init();
    if (!FSession) {
        Disconnect();
        return Fail(QStringLiteral("libssh2_session_init failed"));
    }
    // Every call returns at once; Retry waits for the socket in slices that
    // look at the cancel hook, up to the time-out.
    libssh2_session_set_blocking(FSession, 0);
    // FailSsh keeps the session for some errors, so Disconnect follows to make sure nothing
    // half-built stays. If FailSsh has already released everything, the second call does nothing.
    if (Retry([this] { return libssh2_session_handshake(FSession, FSock); }) != 0) {
        FailSsh(QStringLiteral("SSH handshake failed"));
        Disconnect();
        return false;
    }
    if (!CheckHostKey()) {
        const QString e = FError;
        Disconnect();
        return Fail(e);
    }
    const QByteArray user = FS.User.toUtf8(), pass = FS.Password.toUtf8();
    const int auth = Retry([&] {
        return libssh2_userauth_password_ex(FSession, user.constData(), unsigned(user.size()), pass.constData(),
                                            unsigned(pass.size()), nullptr);
    });
    // Two cases: a login given up or timed out reports its reason through FailSsh, while any other
    // failure gets a translated text naming the user, worded by whether the session is
    // interactive.
    if (auth != 0) {
        if (!FAborted.isEmpty())
            return FailSsh(QStringLiteral("SSH authentication"));
        Disconnect();
        return Fail(TransLang(FOpt.Interactive ? QStringLiteral("FTP-Err-Con-Fail")
                                               : QStringLiteral("SFTP-Err-Con-Fail"),
                              {FS.User}));
    }
    FSftp = RetryPtr<LIBSSH2_SFTP>([this] { return libssh2_sftp_init(FSession); });
    if (!FSftp) {
        FailSsh(QStringLiteral("SFTP start failed"));
        Disconnect();
        return false;
    }
    QString cur;
    // The root serves as current folder if the server does not resolve ".". That alone does not
    // fail the connect, but an error that dropped the connection does, hence IsConnected as the
    // result.
    FCur = QStringLiteral("/");
    if (RealPath(QStringLiteral("."), cur))
        FCur = cur;
    return IsConnected();
}

// Only tests and sets the error, it does not connect again.
bool TSftpSession::Ready() {
    if (IsConnected())
        return true;
    return Fail(QStringLiteral("SFTP not connected"));
}

// With FCur "/" the path "a" becomes "/a", and with FCur "/pub" it becomes "/pub/a". The root
// needs its own case to avoid "//a". Parts such as ".." stay in place for the server to resolve.
QString TSftpSession::Abs(const QString &Path) const {
    if (Path.startsWith(QLatin1Char('/')))
        return Path;
    return FCur == QLatin1String("/") ? QLatin1Char('/') + Path : FCur + QLatin1Char('/') + Path;
}

// Asks for the real path of ".", a small request that changes nothing. If the connection turns out
// to be lost, FailSsh releases it.
bool TSftpSession::KeepAlive() {
    QString dummy;
    return Ready() && RealPath(QStringLiteral("."), dummy);
}

bool TSftpSession::RealPath(const QString &Path, QString &Resolved) {
    if (!Ready())
        return false;
    if (!IsSafeServerPath(Path))
        return Fail(QStringLiteral("invalid characters in path"));
    // A lone "." goes out unchanged, so the server answers with its own starting folder and not
    // with FCur. Connect relies on this.
    const QByteArray p = (Path == QLatin1String(".") ? Path : Abs(Path)).toUtf8();
    QByteArray buf(4096, '\0');
    const int n = Retry([&] {
        return libssh2_sftp_symlink_ex(FSftp, p.constData(), unsigned(p.size()), buf.data(), unsigned(buf.size()),
                                       LIBSSH2_SFTP_REALPATH);
    });
    if (n < 0)
        return FailSsh(QStringLiteral("RealPath ") + Path);
    // n is the length in bytes of the answer, so the text ends there and not at the first zero in
    // the buffer.
    Resolved = QString::fromUtf8(buf.constData(), n);
    return true;
}

// FCur changes only after the path was resolved and found to be a folder, so a failure leaves the
// old folder in force.
bool TSftpSession::ChangeDir(const QString &Dir) {
    QString r;
    if (!RealPath(Dir, r))
        return false;
    LIBSSH2_SFTP_ATTRIBUTES a{};
    const QByteArray p = r.toUtf8();
    // LIBSSH2_SFTP_STAT follows links, so a link that leads to a folder is judged by its target.
    if (Retry([&] { return libssh2_sftp_stat_ex(FSftp, p.constData(), unsigned(p.size()), LIBSSH2_SFTP_STAT, &a); }) != 0)
        return FailSsh(QStringLiteral("ChangeDir ") + Dir);
    if (TypeOf(a) != TEntryType::Folder)
        return Fail(QStringLiteral("not a folder: ") + r);
    FCur = r;
    return true;
}

// An empty Dir means the current folder. The results of an earlier call are cleared before the
// first check, so a failure never leaves old entries behind.
bool TSftpSession::List(const QString &Dir, TRemoteEntries &Entries) {
    Entries.clear();
    FRawCount = 0;
    FGaps = {};
    if (!Ready())
        return false;
    if (!IsSafeServerPath(Dir))
        return Fail(QStringLiteral("invalid characters in path"));
    const QByteArray p = (Dir.isEmpty() ? FCur : Abs(Dir)).toUtf8();
    LIBSSH2_SFTP_HANDLE *h = RetryPtr<LIBSSH2_SFTP_HANDLE>(
        [&] { return libssh2_sftp_open_ex(FSftp, p.constData(), unsigned(p.size()), 0, 0, LIBSSH2_SFTP_OPENDIR); });
    if (!h)
        return FailSsh(QStringLiteral("DirContent ") + Dir);
    QByteArray name(1024, '\0');
    for (;;) {
        LIBSSH2_SFTP_ATTRIBUTES a{};
        const int n = Retry([&] { return libssh2_sftp_readdir_ex(h, name.data(), size_t(name.size()), nullptr, 0, &a); });
        if (n == 0)
            break;
        if (n < 0) {
            CloseHandle(h);
            // A listing that breaks off is dropped as a whole, so that a part is not taken for the
            // full folder.
            Entries.clear();
            return FailSsh(QStringLiteral("DirContent ") + Dir);
        }
        TRemoteEntry e;
        // Counts everything the server sent, before any filter. For ".", "..", "a" and one name
        // that is not UTF-8, FRawCount is 4, NotUtf8 is 1 and Entries holds one item.
        ++FRawCount;
        // A name that is not UTF-8 could not be asked for again as it stands:
        // it counts as a name that could not be read.
        QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        e.Name = strict(QByteArrayView(name.constData(), n));
        if (strict.hasError()) {
            ++FGaps.NotUtf8;
            continue;
        }
        if (e.Name == QLatin1String(".") || e.Name == QLatin1String(".."))
            continue;
        e.Type = TypeOf(a);
        // Size and time are optional in the protocol. Without their flag the field in a is
        // meaningless, so the entry keeps its initial value.
        if (a.flags & LIBSSH2_SFTP_ATTR_SIZE)
            e.Size = qint64(a.filesize);
        if (a.flags & LIBSSH2_SFTP_ATTR_ACMODTIME)
            e.ModTimeUtc = QDateTime::fromSecsSinceEpoch(qint64(a.mtime), Qt::UTC);
        e.Hidden = e.Name.startsWith(QLatin1Char('.'));
        Entries.append(e);
    }
    CloseHandle(h);
    return true;
}

bool TSftpSession::DeleteFile(const QString &Path) {
    if (!Ready())
        return false;
    const QByteArray p = Abs(Path).toUtf8();
    if (Retry([&] { return libssh2_sftp_unlink_ex(FSftp, p.constData(), unsigned(p.size())); }) != 0)
        return FailSsh(QStringLiteral("SFTP DeleteFile failed"));
    return true;
}

// Sends one request for the folder itself and does not empty it first.
bool TSftpSession::RemoveDir(const QString &Path) {
    if (!Ready())
        return false;
    const QByteArray p = Abs(Path).toUtf8();
    if (Retry([&] { return libssh2_sftp_rmdir_ex(FSftp, p.constData(), unsigned(p.size())); }) != 0)
        return FailSsh(QStringLiteral("SFTP RemoveDir failed"));
    return true;
}

bool TSftpSession::MakeDir(const QString &Path) {
    if (!Ready())
        return false;
    const QByteArray p = Abs(Path).toUtf8();
    // 0755 is the mode asked for, and the server may narrow it. Only the last part of the path is
    // created, not missing parents.
    if (Retry([&] { return libssh2_sftp_mkdir_ex(FSftp, p.constData(), unsigned(p.size()), 0755); }) != 0)
        return FailSsh(QStringLiteral("SFTP CreateDir failed"));
    return true;
}

// The overwrite flag is not among those passed, so the request does not ask to replace an existing
// target. What happens then is up to the server.
bool TSftpSession::Rename(const QString &OldPath, const QString &NewPath) {
    if (!Ready())
        return false;
    const QByteArray o = Abs(OldPath).toUtf8(), n = Abs(NewPath).toUtf8();
    if (Retry([&] {
            return libssh2_sftp_rename_ex(FSftp, o.constData(), unsigned(o.size()), n.constData(), unsigned(n.size()),
                                          LIBSSH2_SFTP_RENAME_ATOMIC | LIBSSH2_SFTP_RENAME_NATIVE);
        }) != 0)
        return FailSsh(QStringLiteral("SFTP Rename failed"));
    return true;
}

// Size stays -1 on every failure, also when the server answers without a size. An empty file gives
// 0 and true.
bool TSftpSession::FileSize(const QString &Path, qint64 &Size) {
    Size = -1;
    if (!Ready())
        return false;
    LIBSSH2_SFTP_ATTRIBUTES a{};
    const QByteArray p = Abs(Path).toUtf8();
    if (Retry([&] { return libssh2_sftp_stat_ex(FSftp, p.constData(), unsigned(p.size()), LIBSSH2_SFTP_STAT, &a); }) != 0)
        return FailSsh(QStringLiteral("Stat ") + Path);
    if (a.flags & LIBSSH2_SFTP_ATTR_SIZE)
        Size = qint64(a.filesize);
    return Size >= 0;
}

bool TSftpSession::FileTime(const QString &Path, QDateTime &Utc) {
    // The folder is listed and the name found in any case, as servers that
    // keep names of another case still answer for the file.
    Utc = QDateTime();
    const QString abs = Abs(Path);
    const int slash = abs.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return Fail(QStringLiteral("no folder in path"));
    // "/pub/a.txt" splits into "/pub" and "a.txt". For "/a.txt" the slash is at 0 and the folder
    // would come out empty, which List takes as the current folder, so "/" is set explicitly.
    const QString dir = slash == 0 ? QStringLiteral("/") : abs.left(slash), name = abs.mid(slash + 1);
    TRemoteEntries entries;
    if (!List(dir, entries))
        return false;
    // The first match in the server's order wins, so if "A.txt" and "a.txt" both exist, the one
    // listed first is taken.
    for (const TRemoteEntry &e : entries)
        if (e.Name.compare(name, Qt::CaseInsensitive) == 0) {
            if (!e.ModTimeUtc.isValid())
                return Fail(QStringLiteral("no modification time"));
            Utc = e.ModTimeUtc;
            return true;
        }
    return Fail(QStringLiteral("file not found: ") + Path);
}

// Observer may be null. A negative MaxBytes means no limit.
bool TSftpSession::Download(const QString &Remote, const QString &LocalFile, ITransferObserver *Observer,
                            qint64 MaxBytes) {
    if (!Ready())
        return false;
    const QByteArray p = Abs(Remote).toUtf8();
    LIBSSH2_SFTP_HANDLE *h = RetryPtr<LIBSSH2_SFTP_HANDLE>([&] {
        return libssh2_sftp_open_ex(FSftp, p.constData(), unsigned(p.size()), LIBSSH2_FXF_READ, 0, LIBSSH2_SFTP_OPENFILE);
    });
    if (!h)
        return FailSsh(QStringLiteral("SFTP download failed: ") + Remote);
    // Into a temporary file beside the target, which replaces the target
    // only when complete: a broken transfer leaves the old file.
    QSaveFile out(LocalFile);
    if (!out.open(QIODevice::WriteOnly)) {
        CloseHandle(h);
        return Fail(QStringLiteral("cannot write ") + LocalFile);
    }
    QByteArray buf(ChunkSize, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        // A worker that no longer wants the file (or has waited long enough
        // for a server that sends it slowly) gives up between the reads.
        if (FS.Cancelled && FS.Cancelled()) {
            out.cancelWriting();
            CloseHandle(h);
            return Fail(QStringLiteral("SFTP download given up: ") + Remote);
        }
        const ssize_t n = Retry([&] { return libssh2_sftp_read(h, buf.data(), size_t(buf.size())); });
        if (n == 0)
            break;
        if (n < 0) {
            out.cancelWriting();
            CloseHandle(h);
            return FailSsh(QStringLiteral("SFTP download failed: ") + Remote);
        }
        // Tested before writing, so the temporary file never grows past the limit. With MaxBytes
        // 1000 and 800 bytes written, a block of 300 makes 1100 and ends the download, while
        // exactly 1000 is still allowed.
        if (MaxBytes >= 0 && total + n > MaxBytes) {
            out.cancelWriting();
            CloseHandle(h);
            return Fail(TooLargeText(Remote, MaxBytes));
        }
        if (out.write(buf.constData(), n) != n) {
            out.cancelWriting();
            CloseHandle(h);
            return Fail(QStringLiteral("cannot write ") + LocalFile);
        }
        total += n;
        if (Observer)
            Observer->Work(TWorkMode::Read, total);
    }
    CloseHandle(h);
    // Only commit puts the temporary file in place of the target. It can still fail, for instance
    // on a full disk, so its result decides.
    return out.commit() || Fail(QStringLiteral("cannot write ") + LocalFile);
}

// Returns true with fewer bytes than asked for if the file ends earlier, so callers must look at
// the size of Data. On failure Data is empty.
bool TSftpSession::ReadPart(const QString &Remote, qint64 Offset, qint64 Bytes, QByteArray &Data) {
    Data.clear();
    if (Offset < 0 || Bytes < 0)
        return Fail(QStringLiteral("invalid part of ") + Remote);
    if (!Ready())
        return false;
    if (Bytes == 0)
        return true;
    const QByteArray p = Abs(Remote).toUtf8();
    LIBSSH2_SFTP_HANDLE *h = RetryPtr<LIBSSH2_SFTP_HANDLE>([&] {
        return libssh2_sftp_open_ex(FSftp, p.constData(), unsigned(p.size()), LIBSSH2_FXF_READ, 0, LIBSSH2_SFTP_OPENFILE);
    });
    if (!h)
        return FailSsh(QStringLiteral("SFTP read failed: ") + Remote);
    // The seek only sets the position in the handle and asks nothing of the server. The next read
    // starts there.
    libssh2_sftp_seek64(h, libssh2_uint64_t(Offset));
    // libssh2 asks ahead up to four times the buffer it is given: small
    // pieces keep what the server sends close to the part asked for.
    constexpr qint64 Piece = 16 * 1024;
    // Reserves at most 64 MiB ahead, so a very large Bytes does not claim that memory before the
    // server has sent anything.
    Data.reserve(qsizetype(std::min<qint64>(Bytes, 64 * 1024 * 1024)));
    QByteArray buf(qsizetype(Piece), Qt::Uninitialized);
    while (Data.size() < Bytes) {
        // For 40000 bytes the requests are 16384, 16384 and 7232. A shorter answer only means
        // another round, and only 0 ends the file.
        const qint64 want = std::min<qint64>(Piece, Bytes - Data.size());
        const ssize_t n = Retry([&] { return libssh2_sftp_read(h, buf.data(), size_t(want)); });
        if (n == 0)
            break;
        if (n < 0) {
            Data.clear();
            CloseHandle(h);
            return FailSsh(QStringLiteral("SFTP read failed: ") + Remote);
        }
        Data.append(buf.constData(), qsizetype(std::min<qint64>(n, Bytes - Data.size())));
    }
    CloseHandle(h);
    return true;
}

// Unlike Download this writes straight into the target, which is emptied when opened. An upload
// that breaks off leaves the part already sent on the server.
bool TSftpSession::Upload(const QString &LocalFile, const QString &Remote, ITransferObserver *Observer) {
    if (!Ready())
        return false;
    QFile in(LocalFile);
    if (!in.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("cannot read ") + LocalFile);
    const QByteArray p = Abs(Remote).toUtf8();
    LIBSSH2_SFTP_HANDLE *h = RetryPtr<LIBSSH2_SFTP_HANDLE>([&] {
        return libssh2_sftp_open_ex(FSftp, p.constData(), unsigned(p.size()),
                                    LIBSSH2_FXF_WRITE | LIBSSH2_FXF_CREAT | LIBSSH2_FXF_TRUNC, 0755, LIBSSH2_SFTP_OPENFILE);
    });
    if (!h)
        return FailSsh(QStringLiteral("SFTP upload failed: ") + Remote);
    QByteArray buf(ChunkSize, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 got = in.read(buf.data(), buf.size());
        if (got < 0) {
            CloseHandle(h);
            return Fail(QStringLiteral("cannot read ") + LocalFile);
        }
        if (got == 0)
            break;
        qint64 off = 0;
        // One write may take only part of the block: if 30000 of 262144 bytes are accepted, the
        // next call starts at 30000. off moves only after an answer, so Retry repeats a pending
        // write with the same pointer and length, as libssh2 requires.
        while (off < got) {
            const ssize_t n = Retry([&] { return libssh2_sftp_write(h, buf.constData() + off, size_t(got - off)); });
            if (n < 0) {
                CloseHandle(h);
                return FailSsh(QStringLiteral("SFTP upload failed: ") + Remote);
            }
            off += n;
        }
        total += got;
        if (Observer)
            Observer->Work(TWorkMode::Write, total);
        // A worker that is no longer wanted gives the upload up between the writes.
        if (FS.Cancelled && FS.Cancelled()) {
            CloseHandle(h);
            return Fail(QStringLiteral("SFTP upload given up: ") + Remote);
        }
    }
    // The server may report a failed write only when the file is closed, so the upload counts as
    // done only if the close succeeds.
    if (Retry([h] { return libssh2_sftp_close_handle(h); }) != 0)
        return FailSsh(QStringLiteral("SFTP upload failed: ") + Remote);
    return true;
}
