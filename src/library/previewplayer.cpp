/*
 * Plays one thing at a time for pre-listening on a mixer channel, either a file or a URL stream,
 * with a test tone on a channel of its own. A server file is fetched by the loader on a worker,
 * comes back as a queued call into Loaded, and is then measured on another worker while it plays.
 * A stream is polled by a timer whose ticks turn its state into reports. FHold describes what is
 * held, and its generation number lets late results be matched to the load they belong to. A new
 * source needs the old channel freed first, then Hold, and only then StartMeasure, which reads
 * both.
 */
#include "library/previewplayer.h"

#include "core/log.h"
#include "core/endjobs.h"
#include "core/netpool.h"
#include "files/fileserver.h"
#include "library/playtrkloader.h"
#include "platform/appdirs.h"
#include "platform/audio/audioengine.h"
#include "platform/audio/decodersource.h"
#include "platform/audio/streammeta.h"
#include "platform/audio/streamsource.h"
#include "platform/audio/testtone.h"

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>

namespace {
const QString Unit = QStringLiteral("AudioPlayer");

// "icy-name" and "icy-br" from the stream's header lines (any letter case).
QString HeaderValue(const QByteArray &Headers, const QByteArray &Name)
{
    // Both sides are lowered only for the comparison; the value is cut from the original line and
    // keeps its case. "ICY-BR: 128" asked for as "icy-br" gives "128".
    const QByteArray Want = Name.toLower() + ':';
    // The first matching line wins. Trimming also takes off the carriage return that splitting at
    // the line feed leaves behind.
    for (const QByteArray &L : Headers.split('\n'))
        if (L.trimmed().toLower().startsWith(Want))
            return StreamText(L.trimmed().mid(Want.size()).trimmed());
    return {};
}
} // namespace

// FLatest is held through a shared pointer because the loader's worker keeps a copy of it and may
// still ask it after the player is gone.
TPreviewPlayer::TPreviewPlayer(QObject *Parent)
    : QObject(Parent), FLoader(std::make_unique<TPlayTrkLoader>()), FLatest(std::make_shared<std::atomic<int>>(0))
{
    FSettings = [] { return MainFileServer().BgSettings(); };
    // An empty device name accepts the default output, while a named device that is missing is not
    // replaced by another one.
    FOpener = [](const QString &Device) {
        return AudioEngine().OpenOutput(Device, TDeviceMatch::ExactLastWins,
                                        Device.isEmpty() ? TMissingDevice::UseDefault : TMissingDevice::None);
    };
    connect(&FStatusTimer, &QTimer::timeout, this, &TPreviewPlayer::StatusTick);
}

TPreviewPlayer::~TPreviewPlayer()
{
    // Request numbers count upwards, so -1 matches none of them: a job still waiting is skipped,
    // and a result that is ready is not delivered.
    FLatest->store(-1);
    FreeCurrent();
    // The output is shared and may outlive the player, so the tone has to be taken out of its
    // mixer here; FreeCurrent handles only the main channel.
    if (FToneChannel && FOutput)
        FOutput->Mixer().Remove(FToneChannel);
}

// Replaces the record of what is held, without touching the channel. The strings come in by
// reference and FHold is reset before they are copied, so a caller must not pass FHold's own
// members.
void TPreviewPlayer::Hold(TPlayerKind Kind, const QString &ServerFile, const QString &LocalFile, const QString &Title)
{
    // One above both records, so a result measured for either of them does not match the new one.
    const quint64 Next = std::max(FHold.Generation, FPrev.Generation) + 1;
    // Only a real holding is remembered. With a server copy at generation 4, two releases in a row
    // make FHold 5 and then 6, while FPrev stays at 4 for LoadLocal and ReloadLocal to find.
    if (FHold.Kind != TPlayerKind::Nothing)
        FPrev = FHold;
    // Starting from an empty record also drops the old Origin, which is why Loaded and ReloadLocal
    // set theirs after this call.
    FHold = TPlayerHolding();
    FHold.Kind = Kind;
    FHold.ServerFile = ServerFile;
    FHold.LocalFile = LocalFile;
    FHold.Title = Title;
    FHold.Generation = Next;
}

void TPreviewPlayer::SetOutput(std::shared_ptr<TAudioOutput> Output)
{
    // Setting the same output again leaves the sound playing.
    if (Output == FOutput)
        return;
    // Channel numbers belong to the old output's mixer, so both channels must be removed before
    // FOutput changes. Afterwards the numbers could mean other channels.
    FreeCurrent();
    Hold(TPlayerKind::Nothing, {}, {});
    if (FToneChannel && FOutput)
        FOutput->Mixer().Remove(FToneChannel);
    FToneChannel = 0;
    FOutput = std::move(Output);
    emit StateChanged();
}

// Leaves FHold and FLoading alone; callers record the new holding themselves. Calling it with
// nothing loaded does no harm, as the channel is then 0.
void TPreviewPlayer::FreeCurrent()
{
    FStatusTimer.stop();
    if (FChannel && FOutput)
        FOutput->Mixer().Remove(FChannel); // a stream's reader is told to stop, not waited for
    FChannel = 0;
    // FStream only points into the source that the mixer owned, so it must not outlive the
    // channel.
    FStream = nullptr;
    FIsStream = false;
}

// Zero or less stops the timer.
void TPreviewPlayer::SetTimer(int Ms)
{
    if (Ms <= 0) {
        FStatusTimer.stop();
        return;
    }
    // Starting a running timer again would begin its interval anew, so it is left alone while the
    // interval stays the same.
    if (FStatusTimer.interval() != Ms || !FStatusTimer.isActive())
        FStatusTimer.start(Ms);
}

// True means only that the stream was started or the file was queued. Whether a file can be played
// is told later by FileLoaded or FileFailed.
bool TPreviewPlayer::PlayTrk(const QString &Name, bool IsURL)
{
    // What the player held goes at once; a request still on its way is
    // recognised as overtaken when it comes back.
    const int Request = ++FRequest;
    // Two marks for the same request: the worker reads the atomic FLatest, while Loaded compares
    // FRequest on the application's thread.
    FLatest->store(Request);
    FreeCurrent();
    FLoading = false;
    // A server file is not held until it has been loaded, whereas a stream counts as held from
    // here on.
    Hold(IsURL ? TPlayerKind::Stream : TPlayerKind::Nothing, {}, {});
    if (!FOutput) {
        WriteLog(false, Unit, QStringLiteral("PlayTrk"), QStringLiteral("no audio output"),
                 (IsURL ? QStringLiteral("URL: ") : QStringLiteral("File: ")) + Name);
        emit StateChanged();
        return false;
    }
    if (IsURL) {
        auto Source = std::make_unique<TStreamSource>(Name, KvMixRate, FBufferMs, FLimits);
        // The pointer has to be taken before ownership moves to the mixer. It stays valid until
        // FreeCurrent removes the channel.
        FStream = Source.get();
        FChannel = FOutput->Mixer().Add(std::move(Source), 1.0f);
        FOutput->Mixer().Play(FChannel, true); // silent until the buffer has filled
        FIsStream = true;
        // Cleared for each stream, otherwise the status line, station name or first title of this
        // one could be taken as already sent.
        FStatusSent = FWasPlaying = FTitleSent = false;
        FTitleSerial = 0;
        FLastTitle.clear();
        emit StreamReport(0, 0, QString());
        SetTimer(25);
        emit StateChanged();
        return true;
    }
    const QString Temp = FTempDir.isEmpty() ? AppDirs::KalvoraTempDir() : FTempDir;
    if (Temp.isEmpty()) {
        WriteLog(false, Unit, QStringLiteral("PlayTrk"), QStringLiteral("no private temporary folder"),
                 QStringLiteral("File: ") + Name);
        emit StateChanged();
        return false;
    }
    TPlayTrkJob Job;
    Job.Request = Request;
    Job.Name = Name;
    Job.TempDir = Temp;
    // The settings are asked for here, on the caller's thread, and travel with the job, so the
    // worker never calls FSettings.
    Job.Settings = FSettings ? FSettings() : TFileServerSettings{};
    Job.LimitMs = FFileLimitMs;
    Job.Deadline = QDeadlineTimer(FFileLimitMs);
    FLoading = true;
    QPointer<TPreviewPlayer> Self(this);
    // The worker's check uses only this shared counter. The player itself is touched only in the
    // call queued to the application object, where Self shows whether it still exists.
    std::shared_ptr<std::atomic<int>> Latest = FLatest;
    FLoader->Submit(
        std::move(Job), [Latest](int R) { return Latest->load() == R; },
        [Self](std::shared_ptr<TPlayTrkLoaded> R) {
            QMetaObject::invokeMethod(
                qApp, [Self, R] {
                    if (Self)
                        Self->Loaded(R);
                },
                Qt::QueuedConnection);
        });
    emit StateChanged();
    return true;
}

void TPreviewPlayer::Loaded(std::shared_ptr<TPlayTrkLoaded> R)
{
    // The worker has checked this already, but a newer request can arrive while the queued call is
    // waiting.
    if (R->Request != FRequest)
        return; // overtaken: its source is freed with R
    FLoading = false;
    if (!R->Ok) {
        emit StateChanged();
        emit FileFailed(R->Name, R->Reason);
        return;
    }
    if (!AddFileSource(std::move(R->Source))) {
        emit StateChanged();
        emit FileFailed(R->Name, QStringLiteral("no audio output"));
        return;
    }
    // Recorded before playback and measuring start, because StartMeasure takes the file name and
    // generation from FHold.
    Hold(TPlayerKind::ServerCopy, R->Name, R->LocalCopy, R->Title);
    FHold.Origin = R->Origin;
    FOutput->Mixer().Play(FChannel, true);
    StartMeasure();
    emit StateChanged();
    emit FileLoaded(R->Name, R->Title);
}

// The exact length is found while the file plays; a file that cannot be
// measured is decoded to WAV there, which then takes its place.
void TPreviewPlayer::StartMeasure()
{
    // Channel, file and generation are copied now, since the worker must not read the player's
    // members while they may change.
    QPointer<TPreviewPlayer> Self(this);
    const int Ch = FChannel;
    const QString File = FHold.LocalFile;
    const quint64 Gen = FHold.Generation;
    // FMeasure, when set, stands in for the loader's own measuring.
    auto Measure = FMeasure ? FMeasure : &TPlayTrkLoader::Measure;
    TEndJobs::StartShort([Self, Ch, Gen, File, Measure] {
        std::shared_ptr<TPlayTrkMeasured> R = Measure(File);
        QMetaObject::invokeMethod(
            qApp, [Self, Ch, Gen, File, R] {
                if (Self)
                    Self->Measured(Ch, Gen, File, R);
            },
            Qt::QueuedConnection);
    });
}

void TPreviewPlayer::Measured(int Channel, quint64 Generation, const QString &File,
                              std::shared_ptr<TPlayTrkMeasured> R)
{
    // A new output numbers its channels afresh, and every server file has the
    // same local copy: the load's generation tells whose length this is.
    if (Channel != FChannel || FIsStream || !FOutput ||
        HoldingDropped(FHold, Generation, Unit, QStringLiteral("PlayTrk"), QStringLiteral("length measured")))
        return; // something else plays by now
    // The file went elsewhere while it was measured (a take the recorder
    // moved out of its pending folder once uploaded): measured again there.
    if (R->Frames < 0 && !R->FixedSource && !FHold.LocalFile.isEmpty() && FHold.LocalFile != File) {
        // For example, a take measured under its old path gives -1 and no WAV, while FHold already
        // names the new path. A length that was found is used even after a move, as the sound is
        // the same.
        StartMeasure();
        return;
    }
    TAudioMixer &M = FOutput->Mixer();
    if (R->Frames >= 0) {
        // The cast relies on file channels holding only sources opened by TDecoderSource::Open, as
        // Load, OpenLocal and Measure do. A new kind of file source would break it.
        M.WithSource(FChannel, [&](IAudioSource &S) { static_cast<TDecoderSource &>(S).SetKnownLength(R->Frames); });
    } else if (R->FixedSource) {
        // The WAV counts in the same frames: it goes on where the file was.
        const TChannelState State = M.State(FChannel);
        // State and position must be read before the channel is removed, as they go with it.
        const int64_t Pos = M.Position(FChannel);
        M.Remove(FChannel);
        FChannel = 0;
        AddFileSource(std::move(R->FixedSource));
        // A file that was stopped or had ended is swapped without being started.
        if (State == TChannelState::Playing || State == TChannelState::Paused) {
            // A paused file also goes through PlayFrom, which sets the position, and is paused
            // again at once.
            M.PlayFrom(FChannel, Pos);
            if (State == TChannelState::Paused)
                M.Pause(FChannel);
        }
        // The same sound: the same generation, only its local file changed.
        FHold.LocalFile = R->Fixed;
        WriteLog(true, Unit, QStringLiteral("PlayTrk"), QStringLiteral("plays the decoded copy"), R->Fixed);
    }
    emit StateChanged();
}

// Adds the source without starting it. FChannel is overwritten here, so an earlier channel must
// have been removed before; otherwise it would stay in the mixer with nobody knowing its number.
bool TPreviewPlayer::AddFileSource(std::unique_ptr<IAudioSource> Source)
{
    if (!FOutput || !Source)
        return false;
    TAudioMixer &M = FOutput->Mixer();
    FChannel = M.Add(std::move(Source), 1.0f);
    const int Ch = FChannel;
    QPointer<TPreviewPlayer> Self(this);
    // A file that has played to its end stays loaded; the buttons follow.
    M.SetOnEnd(
        Ch,
        [Self, Ch] {
            if (!Self || Self->FChannel != Ch)
                return;
            // The end first: what listens says it before the buttons follow.
            emit Self->FileEnded();
            // Checked a second time because a listener of FileEnded may have deleted the player or
            // loaded something else.
            if (Self && Self->FChannel == Ch)
                emit Self->StateChanged();
        },
        this);
    return true;
}

// One look at the stream, which also picks the delay until the next: 25 ms while connecting or
// buffering, 50 when stalled, 100 when playing. The first number of a StreamReport tells its kind,
// such as 2 for the buffer's fill and 8 for the status line.
void TPreviewPlayer::StatusTick()
{
    if (!FIsStream || !FStream) {
        FStatusTimer.stop();
        return;
    }
    if (!FStatusSent) {
        const QByteArray Line = FStream->StatusLine();
        if (!Line.isEmpty()) {
            FStatusSent = true;
            emit StreamReport(8, 0, StreamText(Line));
        }
    }
    quint64 Serial = 0;
    const QString Title = FStream->Title(&Serial);
    switch (FStream->State()) {
    case TStreamSource::TState::Connecting:
        SetTimer(25);
        break;
    case TStreamSource::TState::Buffering:
        emit StreamReport(2, FStream->BufferedPercent(), QString());
        SetTimer(25);
        break;
    case TStreamSource::TState::Stalled:
        // The state change is announced once per stall, the percentage on each tick. Clearing the
        // flag makes name, bit rate and title go out again when the sound returns.
        if (FWasPlaying) {
            FWasPlaying = false;
            emit StateChanged();
        }
        emit StreamReport(2, FStream->BufferedPercent(), QString());
        SetTimer(50);
        break;
    case TStreamSource::TState::Playing:
        if (!FWasPlaying) {
            // Playing (again): name, bit rate and title once.
            FWasPlaying = true;
            const QByteArray H = FStream->Headers();
            const QString StationName = HeaderValue(H, "icy-name");
            const QString BitRate = HeaderValue(H, "icy-br");
            if (!StationName.isEmpty())
                emit StreamReport(3, 0, StationName);
            if (!BitRate.isEmpty())
                emit StreamReport(4, 0, QStringLiteral("bitrate: ") + BitRate);
            FTitleSerial = Serial;
            PostStreamTitle();
            emit StateChanged();
        } else if (Serial != FTitleSerial) {
            FTitleSerial = Serial;
            // A new serial with unchanged text is not repeated. FTitleSent lets a first title
            // through even if it is empty, since it would equal the cleared FLastTitle.
            if (!FTitleSent || Title != FLastTitle) {
                PostStreamTitle();
                emit StateChanged();
            }
        }
        // Titles and stalls are watched while it plays.
        SetTimer(100);
        break;
    case TStreamSource::TState::Ended:
        FinishStream(0, QString());
        break;
    case TStreamSource::TState::Failed:
        FinishStream(qint64(FStream->Failure()), FStream->Error());
        break;
    }
}

void TPreviewPlayer::PostStreamTitle()
{
    if (!FIsStream || !FStream)
        return;
    quint64 Serial = 0;
    const QString Title = FStream->Title(&Serial);
    if (Serial == 0)
        return; // the stream has named no title yet
    // Written straight into FHold instead of through Hold, so a new title does not count as a new
    // holding.
    FLastTitle = FHold.Title = Title;
    FTitleSent = true;
    emit StreamReport(7, 0, Title);
}

// Number is 0 for a stream that ended by itself and the failure code otherwise. FStream is gone
// after this call.
void TPreviewPlayer::FinishStream(qint64 Number, const QString &Text)
{
    FreeCurrent();
    Hold(TPlayerKind::Nothing, {}, {});
    // The end first: the buttons that follow the state move the focus, and
    // what ended is said before it.
    emit StreamReport(1, Number, Text);
    emit StateChanged();
}

// Returns the key of the message to announce, or an empty string when nothing was done, as for a
// stream or a file already playing.
QString TPreviewPlayer::PlayerPlay()
{
    if (!FChannel || FIsStream || !FOutput)
        return {};
    TAudioMixer &M = FOutput->Mixer();
    if (M.State(FChannel) == TChannelState::Playing)
        return {};
    M.Play(FChannel, true);
    emit StateChanged();
    return QStringLiteral("Play-Btn-Play-Msg");
}

// Works as a toggle: any state other than playing takes the second way, so a stopped file is
// started too and reported as continued.
QString TPreviewPlayer::PlayerPause()
{
    if (!FChannel || FIsStream || !FOutput)
        return {};
    TAudioMixer &M = FOutput->Mixer();
    if (M.State(FChannel) == TChannelState::Playing) {
        M.Pause(FChannel);
        emit StateChanged();
        return QStringLiteral("Play-Btn-Pau-Msg");
    }
    M.Play(FChannel, false);
    emit StateChanged();
    return QStringLiteral("Play-Btn-Con-Msg");
}

QString TPreviewPlayer::PlayerStop()
{
    if (FIsStream) {
        // A stream (connecting, playing or stalled) is freed.
        FreeCurrent();
        Hold(TPlayerKind::Nothing, {}, {});
        emit StateChanged();
        return QStringLiteral("Play-Btn-Stop-Msg");
    }
    if (!FChannel || !FOutput)
        return {};
    TAudioMixer &M = FOutput->Mixer();
    const TChannelState S = M.State(FChannel);
    if (S != TChannelState::Playing && S != TChannelState::Paused)
        return {};
    // Unlike a stream, a file keeps its channel and can be played again without a new download.
    M.Stop(FChannel);
    emit StateChanged();
    return QStringLiteral("Play-Btn-Stop-Msg");
}

// With no station address the button is disabled and nothing is said. With the tags shown nothing
// starts, yet the message is returned. Otherwise PlayTrk decides: if it fails, the button stays
// enabled and the result is empty.
QString TPreviewPlayer::PlayerLive(const QString &StationLive, bool TagsShown, bool *LiveEnabled)
{
    if (LiveEnabled)
        *LiveEnabled = !StationLive.isEmpty() && !TagsShown;
    if (StationLive.isEmpty())
        return {};
    bool Started = false;
    if (!TagsShown)
        Started = PlayTrk(StationLive, true);
    const bool Enabled = !TagsShown && !Started;
    if (LiveEnabled)
        *LiveEnabled = Enabled;
    return Enabled ? QString() : QStringLiteral("Play-Btn-Live-Msg");
}

// Moves only a playing or paused file; SeekFrames also accepts a stopped one. A negative position
// counts as 0.
bool TPreviewPlayer::PlayPosTracking(qint64 PositionMs)
{
    if (!FChannel || FIsStream || !FOutput)
        return false;
    TAudioMixer &M = FOutput->Mixer();
    const TChannelState S = M.State(FChannel);
    if (S != TChannelState::Playing && S != TChannelState::Paused)
        return false;
    // Positions are counted in frames of the file's own rate, so 1500 ms at 44100 Hz is frame
    // 66150.
    const bool Ok = M.Seek(FChannel, MsToFrames(std::max<qint64>(0, PositionMs), M.SourceRate(FChannel)));
    emit StateChanged();
    return Ok;
}

TPlayerView TPreviewPlayer::View() const
{
    TPlayerView V;
    V.IsStream = FIsStream;
    V.ServerFile = FHold.ServerFile;
    V.LocalCopy = FHold.LocalFile;
    V.Title = FHold.Title;
    V.StreamWorker = StreamWorkerRunning();
    // Loading comes first because there is no channel yet; the check below would return the
    // default state.
    if (FLoading) {
        V.State = TPlayerState::Loading;
        return V;
    }
    if (!FChannel || !FOutput)
        return V;
    if (FIsStream) {
        switch (FStream->State()) {
        case TStreamSource::TState::Connecting:
            V.State = TPlayerState::Connecting;
            break;
        case TStreamSource::TState::Buffering:
            V.State = TPlayerState::Buffering;
            break;
        case TStreamSource::TState::Stalled:
            V.State = TPlayerState::Stalled;
            break;
        default:
            V.State = TPlayerState::Playing; // ended or failed: reported and freed on the next tick
            break;
        }
        V.BufferedPercent = FStream->BufferedPercent();
        return V;
    }
    TAudioMixer &M = FOutput->Mixer();
    switch (M.State(FChannel)) {
    case TChannelState::Playing:
        V.State = TPlayerState::Playing;
        break;
    case TChannelState::Paused:
        V.State = TPlayerState::Paused;
        break;
    default:
        V.State = TPlayerState::Stopped;
        break;
    }
    const int Rate = M.SourceRate(FChannel);
    V.PositionMs = FramesToMs(M.Position(FChannel), Rate);
    const int64_t Len = M.Length(FChannel);
    // The length stays -1 while it is unknown, which it can be until Measured has delivered it.
    V.LengthMs = Len < 0 ? -1 : FramesToMs(Len, Rate);
    return V;
}

// Prepares the tone and returns its channel, or 0 if that failed; PlayTestTone makes it sound. A
// tone from an earlier call is removed first.
int TPreviewPlayer::MakeTestTone(int Frequency, int LengthMs)
{
    if (FToneChannel && FOutput)
        FOutput->Mixer().Remove(FToneChannel);
    FToneChannel = 0;
    FBeep = MakeTestToneWav(Frequency, LengthMs);
    if (FBeep.isEmpty() || !FOutput)
        return 0;
    auto Source = WavImageSource(FBeep, KvMixRate);
    if (!Source)
        return 0;
    FToneChannel = FOutput->Mixer().Add(std::move(Source), 1.0f);
    return FToneChannel;
}

int TPreviewPlayer::FileRate() const
{
    return FChannel && !FIsStream && FOutput ? FOutput->Mixer().SourceRate(FChannel) : 0;
}

int64_t TPreviewPlayer::PositionFrames() const
{
    return FChannel && !FIsStream && FOutput ? FOutput->Mixer().Position(FChannel) : 0;
}

// Gives -1 both when no file is loaded and when the length is still unknown, so a caller must not
// take it for a count.
int64_t TPreviewPlayer::LengthFrames() const
{
    return FChannel && !FIsStream && FOutput ? FOutput->Mixer().Length(FChannel) : -1;
}

bool TPreviewPlayer::SeekFrames(int64_t Pos)
{
    if (!FChannel || FIsStream || !FOutput)
        return false;
    TAudioMixer &M = FOutput->Mixer();
    const TChannelState S = M.State(FChannel);
    bool Ok = false;
    if (S == TChannelState::Playing || S == TChannelState::Paused) {
        Ok = M.Seek(FChannel, std::max<int64_t>(0, Pos));
    } else {
        // A stopped file is started at the position and paused at once, so it ends up paused there
        // and PlayOn continues from that point.
        Ok = M.PlayFrom(FChannel, std::max<int64_t>(0, Pos));
        M.Pause(FChannel);
    }
    emit StateChanged();
    return Ok;
}

// A paused file goes on where it is, any other starts at frame 0. One that is already playing
// gives true without a signal.
bool TPreviewPlayer::PlayOn()
{
    if (!FChannel || FIsStream || !FOutput)
        return false;
    TAudioMixer &M = FOutput->Mixer();
    const TChannelState S = M.State(FChannel);
    if (S == TChannelState::Playing)
        return true;
    const bool Ok = S == TChannelState::Paused ? M.Play(FChannel, false) : M.PlayFrom(FChannel, 0);
    emit StateChanged();
    return Ok;
}

// Does not toggle, unlike PlayerPause: a second call returns false and leaves the file paused.
bool TPreviewPlayer::PauseHere()
{
    if (!FChannel || FIsStream || !FOutput)
        return false;
    TAudioMixer &M = FOutput->Mixer();
    if (M.State(FChannel) != TChannelState::Playing)
        return false;
    M.Pause(FChannel);
    emit StateChanged();
    return true;
}

bool TPreviewPlayer::PlayTestTone()
{
    return FToneChannel && FOutput && FOutput->Mixer().Play(FToneChannel, true);
}

bool TPreviewPlayer::TestTonePlaying() const
{
    return FToneChannel && FOutput && FOutput->Mixer().State(FToneChannel) == TChannelState::Playing;
}

// Asks the mixer alone, for files and streams alike, so a stream's own buffering or stalling is
// not considered.
bool TPreviewPlayer::Playing() const
{
    return FChannel && FOutput && FOutput->Mixer().State(FChannel) == TChannelState::Playing;
}

double TPreviewPlayer::PositionSecs() const
{
    if (!FChannel || FIsStream || !FOutput)
        return 0;
    TAudioMixer &M = FOutput->Mixer();
    const int Rate = M.SourceRate(FChannel);
    return Rate > 0 ? double(M.Position(FChannel)) / Rate : 0;
}

// Leaves a loaded file untouched, where FreeStream releases either kind.
void TPreviewPlayer::StopUrlStream()
{
    if (!FIsStream)
        return;
    FreeCurrent();
    Hold(TPlayerKind::Nothing, {}, {});
    emit StateChanged();
}

void TPreviewPlayer::FreeStream()
{
    // A request still on its way is overtaken too.
    FLatest->store(++FRequest);
    FLoading = false;
    FreeCurrent();
    Hold(TPlayerKind::Nothing, {}, {});
    emit StateChanged();
}

// What was loaded is released before the device is tried. If opening fails, the previous output
// stays set but holds nothing.
bool TPreviewPlayer::OpenOutput(const QString &Device)
{
    FreeCurrent();
    Hold(TPlayerKind::Nothing, {}, {});
    std::shared_ptr<TAudioOutput> Out = FOpener ? FOpener(Device) : nullptr;
    if (!Out)
        return false;
    SetOutput(std::move(Out));
    return true;
}

// Puts the file on a new channel but leaves FHold to the caller. The old channel goes first, so
// after a failure nothing is loaded. The length is not counted here; callers start the measuring
// after Hold.
bool TPreviewPlayer::OpenLocal(const QString &File)
{
    FreeCurrent();
    QString Err;
    auto Source = TDecoderSource::Open(File, KvMixRate, &Err, TDecoderSource::TLength::WhenPlayed);
    if (!Source) {
        WriteLog(false, Unit, QStringLiteral("LoadLocal"), Err, File);
        return false;
    }
    return AddFileSource(std::move(Source));
}

bool TPreviewPlayer::LoadLocal(const QString &File)
{
    // Copied before anything changes. If the file was released in the meantime, FPrev still knows
    // what it was.
    const TPlayerHolding Was = FHold.Kind != TPlayerKind::Nothing ? FHold : FPrev;
    const bool Ok = OpenLocal(File);
    if (Ok && !File.isEmpty() && Was.LocalFile == File &&
        (Was.Kind == TPlayerKind::ServerCopy || Was.Kind == TPlayerKind::RecordedTake))
        FHold = Was;
    else
        Hold(Ok ? TPlayerKind::LocalFile : TPlayerKind::Nothing, {}, Ok ? File : QString(),
             Ok ? PlayerTitleLine({}, {}, File) : QString());
    if (Ok)
        StartMeasure();
    emit StateChanged();
    return Ok;
}

bool TPreviewPlayer::LoadTake(const QString &File, const QString &Title)
{
    // A blank title is replaced by one made from the file's path. If opening fails, the holding
    // becomes Nothing with empty names.
    const bool Ok = OpenLocal(File);
    Hold(Ok ? TPlayerKind::RecordedTake : TPlayerKind::Nothing, {}, Ok ? File : QString(),
         Ok ? (Title.trimmed().isEmpty() ? PlayerTitleLine({}, {}, File) : Title) : QString());
    if (Ok)
        StartMeasure();
    emit StateChanged();
    return Ok;
}

void TPreviewPlayer::TakeUploaded(const QString &File, const QString &ServerFile, const QString &LocalFile,
                                  const TServerOrigin &Written)
{
    // The upload may finish after something else was loaded, or be reported twice; only the same
    // take without a server file is updated.
    if (FHold.Kind != TPlayerKind::RecordedTake || FHold.LocalFile != File || FHold.HasServerFile())
        return;
    FHold.ServerFile = ServerFile;
    FHold.Origin = Written;
    // The generation stays as it was, so a measurement under way still counts, and Measured
    // repeats it if the old path had already gone.
    if (!LocalFile.isEmpty())
        FHold.LocalFile = LocalFile;
    emit StateChanged();
}

bool TPreviewPlayer::ReloadLocal(const QString &File, const QString &ServerFile, const TServerOrigin &Origin)
{
    // The same server file keeps the title it was announced with; another
    // one (a message renamed by its trim) is named after its new path. The
    // local copy's name says nothing: every copy has the same one.
    const TPlayerHolding Was = FHold.Kind != TPlayerKind::Nothing ? FHold : FPrev;
    // With "a.mp3" held as "Morning" and reloaded as "a.mp3" the title stays "Morning"; reloaded
    // as "b.mp3" it is made from "b.mp3". With no server path the local file is used.
    const QString Title = !ServerFile.isEmpty() && Was.ServerFile == ServerFile && !Was.Title.trimmed().isEmpty()
                              ? Was.Title
                              : PlayerTitleLine({}, {}, ServerFile.isEmpty() ? File : ServerFile);
    const bool Ok = OpenLocal(File);
    Hold(Ok ? TPlayerKind::ServerCopy : TPlayerKind::Nothing, Ok ? ServerFile : QString(), Ok ? File : QString(),
         Ok ? Title : QString());
    if (Ok) {
        FHold.Origin = Origin;
        StartMeasure();
    }
    emit StateChanged();
    return Ok;
}

void TPreviewPlayer::Resume(double PositionSecs)
{
    if (!FChannel || FIsStream || !FOutput)
        return;
    TAudioMixer &M = FOutput->Mixer();
    // Adding 0.5 rounds to the nearest frame: 1.00002 s at 44100 Hz is 44100.88, which becomes
    // 44101 instead of 44100. Without a positive position, or if PlayFrom fails, plain playback is
    // started.
    if (PositionSecs <= 0 || !M.PlayFrom(FChannel, int64_t(PositionSecs * M.SourceRate(FChannel) + 0.5)))
        M.Play(FChannel, true);
    emit StateChanged();
}

// Changes nothing in the player; it only makes listeners read the state again.
void TPreviewPlayer::ShowStopped()
{
    emit StateChanged();
}
