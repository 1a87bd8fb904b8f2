#include "library/playtrkloader.h"

#include "core/log.h"
#include "core/netpool.h"
#include "files/bgsession.h"
#include "library/knownlength.h"
#include "library/playerrules.h"
#include "platform/audio/audiotags.h"
#include "platform/audio/audiotypes.h"
#include "platform/audio/decodersource.h"

#include <QDir>
#include <QRunnable>
#include <mutex>
#include <optional>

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
        NetPool().start([S = F] { BgClose(S->Session.Bg); });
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
    const QString Key = SessionKey(Job.Settings);
    bool Fresh = false;
    for (int Try = 0; Try < 2; ++Try) {
        if (!Session.Bg.IsOpen() || Session.Key != Key || Job.Settings.Mode == fmLocal) {
            if (!BgOpen(Session.Bg, Job.Settings)) {
                Session.Key.clear();
                return Fail(QStringLiteral("no connection to the file server"));
            }
            Session.Key = Key;
            Fresh = true;
        }
        if (Session.Bg.Session->Download(Job.Name, Local, nullptr))
            break;
        const QString Why = Session.Bg.Session->LastError();
        BgClose(Session.Bg);
        Session.Key.clear();
        if (Fresh)
            return Fail(QStringLiteral("download failed: ") + Why);
    }

    QString Err;
    auto Source = TDecoderSource::Open(Local, KvMixRate, &Err);
    if (!Source)
        return Fail(QStringLiteral("cannot play: ") + Err);
    R->LocalCopy = Local;
    // The exact length is counted here, so that the track bar has it from
    // the start and the mixer never waits for it.
    if (Source->Length() < 0) {
        QString Fixed = Local;
        if (MakeKnownLength(Fixed, &Err)) {
            if (auto W = TDecoderSource::Open(Fixed, KvMixRate, &Err)) {
                W->Length();
                Source = std::move(W);
                R->LocalCopy = Fixed;
                R->Fixed = true;
            }
        }
    }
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
    NetPool().start([S = F] {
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
