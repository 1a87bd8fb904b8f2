#include "library/playtrkloader.h"

#include "core/log.h"
#include "core/endjobs.h"
#include "core/netpool.h"
#include "files/bgsession.h"
#include "files/localsession.h"
#include "library/knownlength.h"
#include "library/playerrules.h"
#include "platform/audio/audiodecoder.h"
#include "platform/audio/audiotags.h"
#include "platform/audio/audiotypes.h"
#include "platform/audio/decodersource.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <unistd.h>

namespace {
const QString Unit = QStringLiteral("AudioPlayer");

// Settings that make a session unusable for another job when they differ.
QString SessionKey(const TFileServerSettings &S)
{
    QStringList Roots;
    for (const TRootMap &R : S.Roots)
        Roots << R.FtpRoot + QLatin1Char('\x1f') + R.DriveRoot + QLatin1Char('\x1f') + R.LocalRoot;
    return QStringList{QString::number(S.Mode), S.Host, QString::number(S.Port), S.User, S.Password,
                       QString::number(S.FTPS), S.FTPRoot, S.FTPInitial, S.KnownHostsFile, S.CAInfo, S.CAPath,
                       S.ConnectTo, Roots.join(QLatin1Char('\x1e'))}
        .join(QLatin1Char('\x1d'));
}

// Copies From to To through a temporary file beside To, renamed over it
// when complete. A preview copy needs no flush to the disk: the kernel
// copies (sharing the blocks where the file system can) and the sound
// starts at once.
bool CopyForPreview(const QString &From, QString To, QString &Error)
{
    QFile In(From);
    if (!In.open(QIODevice::ReadOnly)) {
        Error = QStringLiteral("cannot read ") + From;
        return false;
    }
    QTemporaryFile Out(To + QStringLiteral(".XXXXXX"));
    Out.setAutoRemove(true);
    if (!Out.open()) {
        Error = QStringLiteral("cannot write ") + To;
        return false;
    }
    const int FdIn = In.handle(), FdOut = Out.handle();
    bool Kernel = true;
    for (;;) {
        ssize_t N = -1;
        if (Kernel) {
            N = ::copy_file_range(FdIn, nullptr, FdOut, nullptr, size_t(1) << 30, 0);
            if (N < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                Kernel = false; // the old way
                continue;
            }
        } else {
            char Buf[1 << 16];
            N = ::read(FdIn, Buf, sizeof Buf);
            for (ssize_t Done = 0; N > 0 && Done < N;) {
                const ssize_t W = ::write(FdOut, Buf + Done, size_t(N - Done));
                if (W < 0 && errno != EINTR) {
                    N = -1;
                    break;
                }
                Done += std::max<ssize_t>(W, 0);
            }
        }
        if (N == 0)
            break;
        if (N < 0 && errno != EINTR) {
            Error = QStringLiteral("cannot copy ") + From + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(errno));
            return false;
        }
    }
    if (::rename(QFile::encodeName(Out.fileName()).constData(), QFile::encodeName(To).constData()) != 0) {
        Error = QStringLiteral("cannot write ") + To;
        return false;
    }
    Out.setAutoRemove(false);
    return true;
}

// Server file Name into Local: in local mode the session only maps the path
// (with its checks against leaving the roots), everywhere else it downloads.
bool Fetch(TBgSession &Bg, const QString &Name, const QString &Local)
{
    if (auto *L = dynamic_cast<TLocalSession *>(Bg.Session.get())) {
        const QString From = L->ToLocal(Name);
        QString Error;
        if (!From.isEmpty() && QFileInfo(From).isFile() && CopyForPreview(From, Local, Error))
            return true;
        // The session's own copy says why not (and tries once more).
    }
    return Bg.Session->Download(Name, Local, nullptr);
}

// A voice track ("VT - " names): the one kind of file whose trim replaces it.
bool TakesOrigin(const QString &ServerName)
{
    const qsizetype Cut = std::max(ServerName.lastIndexOf(QLatin1Char('/')), ServerName.lastIndexOf(QLatin1Char('\\')));
    return ServerName.mid(Cut + 1).startsWith(QLatin1String("VT - "), Qt::CaseInsensitive);
}

QString ExtensionOf(const QString &ServerName)
{
    const qsizetype Cut = std::max(ServerName.lastIndexOf(QLatin1Char('/')), ServerName.lastIndexOf(QLatin1Char('\\')));
    const QString File = ServerName.mid(Cut + 1);
    const qsizetype Dot = File.lastIndexOf(QLatin1Char('.'));
    return Dot < 0 ? QString() : File.mid(Dot);
}
} // namespace

struct TPlayTrkLoader::TSession {
    TBgSession Bg;
    QString Key;
    // The running job's deadline (QDeadlineTimer::deadline()): the kept
    // session's give-up question reads it, whichever job opened it.
    std::shared_ptr<std::atomic<qint64>> GiveUpAt =
        std::make_shared<std::atomic<qint64>>(QDeadlineTimer(QDeadlineTimer::Forever).deadline());
    ~TSession() { BgClose(Bg); }
};

struct TPlayTrkLoader::TShared {
    std::mutex M;
    std::optional<TPlayTrkJob> Waiting;
    std::function<bool(int)> IsCurrent;
    std::function<void(std::shared_ptr<TPlayTrkLoaded>)> Done;
    bool Running = false;
    bool Closed = false;
    TSession Session; // used by the one running job only
};

TPlayTrkLoader::TPlayTrkLoader() : F(std::make_shared<TShared>()) {}

TPlayTrkLoader::~TPlayTrkLoader()
{
    std::lock_guard L(F->M);
    F->Closed = true;
    F->Waiting.reset();
    // Saying goodbye to a server may take a while: not on the caller's thread.
    if (!F->Running && F->Session.Bg.IsOpen())
        TEndJobs::StartShort([S = F] { BgClose(S->Session.Bg); });
}

std::shared_ptr<TPlayTrkMeasured> TPlayTrkLoader::Measure(const QString &LocalFile)
{
    auto R = std::make_shared<TPlayTrkMeasured>();
    TAudioDecoder D;
    if (D.Open(LocalFile))
        R->Frames = D.Length(); // counted here if the container does not say
    if (R->Frames >= 0)
        return R;
    QString Fixed = LocalFile, Err;
    if (!MakeKnownLength(Fixed, &Err))
        return R;
    if (auto W = TDecoderSource::Open(Fixed, KvMixRate, &Err)) {
        W->Length();
        R->Fixed = Fixed;
        R->FixedSource = std::move(W);
    }
    return R;
}

std::shared_ptr<TPlayTrkLoaded> TPlayTrkLoader::Load(const TPlayTrkJob &Job, TSession &Session)
{
    auto R = std::make_shared<TPlayTrkLoaded>();
    R->Request = Job.Request;
    R->Name = Job.Name;
    auto Fail = [&](const QString &Why) {
        R->Reason = Why;
        WriteLog(false, Unit, QStringLiteral("PlayTrk"), Why, QStringLiteral("File: ") + Job.Name);
        return R;
    };
    if (Job.TempDir.isEmpty() || !QDir().mkpath(Job.TempDir))
        return Fail(QStringLiteral("no temporary folder"));
    const QString Local = QDir(Job.TempDir).filePath(QStringLiteral("playtrack") + ExtensionOf(Job.Name));

    // The download; a kept session that has gone stale gets one fresh try.
    // Past the job's deadline the server is given up on.
    Session.GiveUpAt->store(Job.Deadline.deadline());
    TFileServerSettings Settings = Job.Settings;
    Settings.Cancelled = [GiveUpAt = Session.GiveUpAt, Asked = Job.Settings.Cancelled] {
        return QDeadlineTimer::current().deadline() >= GiveUpAt->load() || (Asked && Asked());
    };
    auto Overdue = [&] {
        return Fail(QStringLiteral("no playable file within %1 s: the download was given up")
                        .arg(Job.LimitMs / 1000.0));
    };
    const QString Key = SessionKey(Job.Settings);
    bool Fresh = false;
    for (int Try = 0; Try < 2; ++Try) {
        if (Job.Deadline.hasExpired())
            return Overdue();
        if (!Session.Bg.IsOpen() || Session.Key != Key || Job.Settings.Mode == fmLocal) {
            if (!BgOpen(Session.Bg, Settings)) {
                Session.Key.clear();
                if (Job.Deadline.hasExpired())
                    return Overdue();
                return Fail(QStringLiteral("no connection to the file server"));
            }
            Session.Key = Key;
            Fresh = true;
        }
        // A voice track's trim replaces the file itself: only while it is
        // still what was fetched here.
        if (TakesOrigin(Job.Name)) {
            if (const std::optional<TServerOrigin> fetched = ServerFetch(*Session.Bg.Session, Job.Name, Local)) {
                R->Origin = *fetched;
                break;
            }
        } else if (Fetch(Session.Bg, Job.Name, Local)) {
            break;
        }
        const QString Why = Session.Bg.Session->LastError();
        BgClose(Session.Bg);
        Session.Key.clear();
        if (Job.Deadline.hasExpired())
            return Overdue();
        if (Fresh)
            return Fail(QStringLiteral("download failed: ") + Why);
    }

    QString Err;
    // The length is measured while the sound already plays (Measure).
    auto Source = TDecoderSource::Open(Local, KvMixRate, &Err, TDecoderSource::TLength::WhenPlayed);
    if (!Source)
        return Fail(QStringLiteral("cannot play: ") + Err);
    R->LocalCopy = Local;
    const TAudioTags Tags = ReadAudioTags(Local);
    R->Title = PlayerTitleLine(Tags.Artist, Tags.Title, Job.Name);
    R->Source = std::move(Source);
    R->Ok = true;
    return R;
}

void TPlayTrkLoader::Submit(TPlayTrkJob Job, std::function<bool(int Request)> IsCurrent,
                            std::function<void(std::shared_ptr<TPlayTrkLoaded>)> Done)
{
    std::lock_guard L(F->M);
    F->Waiting = std::move(Job);
    F->IsCurrent = std::move(IsCurrent);
    F->Done = std::move(Done);
    if (F->Running)
        return;
    F->Running = true;
    // One job after another on the network pool: a new request never
    // waits for a thread, and the session is never used by two at once.
    TEndJobs::StartShort([S = F] {
        for (;;) {
            TPlayTrkJob Job;
            std::function<bool(int)> IsCurrent;
            std::function<void(std::shared_ptr<TPlayTrkLoaded>)> Done;
            {
                std::lock_guard L(S->M);
                if (!S->Waiting || S->Closed) {
                    S->Running = false;
                    S->Waiting.reset();
                    return;
                }
                Job = std::move(*S->Waiting);
                S->Waiting.reset();
                IsCurrent = S->IsCurrent;
                Done = S->Done;
            }
            if (IsCurrent && !IsCurrent(Job.Request))
                continue;
            std::shared_ptr<TPlayTrkLoaded> R = Load(Job, S->Session);
            if (!IsCurrent || IsCurrent(Job.Request))
                Done(std::move(R));
        }
    });
}
