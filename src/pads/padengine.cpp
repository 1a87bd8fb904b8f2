/*
 * Plays pad files through a live and a preview output without making the caller wait for a file.
 * Open returns a handle at once while a pool thread opens the file; the answer waits in TOpened
 * until TakeOpened, run by Tick, Start, State, Duration and OpenError, gives the source to the
 * mixer. From then on the handle leads to a mixer channel, which Free removes with the stream.
 * Pool jobs never touch FStreams, so only the answers and the counted lengths need locks. Tick has
 * to run regularly, because it frees streams that have faded out.
 */
#include "pads/padengine.h"

#include "core/clock.h"
#include "core/log.h"
#include "platform/mainthreadqueue.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QThreadPool>
#include <vector>

QStringList OutputDeviceNames(TAudioEngine &AAudio)
{
    return AAudio.OutputNames();
}

int DeviceIndexByName(const QList<TAudioDeviceInfo> &ADevices, const QString &AName)
{
    // An empty name asks for the default device, while a name that is not in the list gives
    // KvDeviceNone and so no output.
    if (AName.isEmpty())
        return KvDeviceDefault;
    for (int I = 0; I < ADevices.size(); ++I)
        if (ADevices[I].Name.compare(AName, Qt::CaseInsensitive) == 0)
            return I;
    return KvDeviceNone;
}

int DefaultDeviceIndex(const QList<TAudioDeviceInfo> &ADevices)
{
    // Falls back to 0 when no device is marked as default, which is also the result for an empty
    // list.
    const int I = DefaultDeviceOf(ADevices);
    return I < 0 ? 0 : I;
}

TAudioPadEngine::TAudioPadEngine(TAudioEngine &AAudio, int ALive, int APreview)
{
    const QList<TAudioDeviceInfo> Devices = AAudio.Outputs();
    FOut[poLive] = InitDevice(AAudio, Devices, ALive);
    // Equal indexes share one output: live 2 and preview 2 open a single device, live 2 and
    // preview 3 open two. KvDeviceNone always takes the first branch and leaves the preview
    // without an output.
    if (APreview == KvDeviceNone || APreview != ALive)
        FOut[poPreview] = InitDevice(AAudio, Devices, APreview);
    else
        FOut[poPreview] = FOut[poLive];
}

std::shared_ptr<TAudioPadEngine> TAudioPadEngine::ByNames(TAudioEngine &AAudio, const QString &ALive,
                                                          const QString &APreview)
{
    const QList<TAudioDeviceInfo> Devices = AAudio.Outputs();
    const int Live = DeviceIndexByName(Devices, ALive);
    // DeviceIndexByName would turn an empty name into the default device; for the preview, empty
    // means none.
    const int Preview = APreview.isEmpty() ? KvDeviceNone : DeviceIndexByName(Devices, APreview);
    return std::make_shared<TAudioPadEngine>(AAudio, Live, Preview);
}

std::shared_ptr<TAudioOutput> TAudioPadEngine::InitDevice(TAudioEngine &AAudio, const QList<TAudioDeviceInfo> &ADevices,
                                                          int ADevice)
{
    if (ADevice == KvDeviceNone)
        return nullptr;
    std::shared_ptr<TAudioOutput> Out;
    QString Name;
    // With an empty device list the index means nothing, so the default is opened whatever was
    // asked for.
    if (ADevice == KvDeviceDefault || ADevices.isEmpty()) {
        // The default device (the silent null output on a machine without sound).
        Out = AAudio.OpenOutput(QString(), TDeviceMatch::IgnoreCaseFirstWins, TMissingDevice::UseDefault);
    } else if (ADevice >= 0 && ADevice < ADevices.size()) {
        Name = ADevices[ADevice].Name;
        Out = AAudio.OpenOutput(Name, TDeviceMatch::IgnoreCaseFirstWins, TMissingDevice::None);
    }
    // An index outside the list also ends here, with an empty name in the message. The engine
    // carries on without this output, and Open returns 0 for it.
    if (!Out) {
        FLastError = QStringLiteral("output cannot be opened (device %1 %2)").arg(ADevice).arg(Name);
        WriteLog(false, QStringLiteral("PadEngine"), QStringLiteral("InitDevice"), FLastError);
    }
    return Out;
}

// Shared between the engine and its open jobs, so a job that outlasts the engine still has a place
// to put its answer.
struct TAudioPadEngine::TOpened {
    struct TAnswer {
        int Handle;
        QString File;
        std::unique_ptr<TDecoderSource> Source;
        QString Why; // the decoder's words, for the log
        TOpenFailure Failure;
    };
    QMutex Lock;
    std::vector<TAnswer> Answers;
    // Told on the engine's thread once an answer is in (that thread only).
    std::function<void()> OnAnswered;
};

TAudioPadEngine::~TAudioPadEngine()
{
    // Opens still on their way find nobody to tell.
    if (FOpened)
        FOpened->OnAnswered = nullptr;
    // The keys are copied first because Free erases from FStreams.
    const QList<int> Handles = FStreams.keys();
    for (int H : Handles)
        Free(H);
}

void TAudioPadEngine::Free(int AHandle)
{
    const auto It = FStreams.find(AHandle);
    if (It == FStreams.end())
        return;
    // A stream that is still opening or has failed has no channel, so there is nothing to take out
    // of the mixer.
    if (It->Channel != 0)
        It->Out->Mixer().Remove(It->Channel);
    FStreams.erase(It);
}

void TAudioPadEngine::SetSourceOpener(TSourceOpener AOpener)
{
    FOpener = std::move(AOpener);
}


namespace {
// Pad files are opened on a pool of their own: a file on a stalled mount
// holds one of its threads, never the window's nor Qt's global pool.
QThreadPool &OpenPool()
{
    // Never deleted on purpose: destroying a QThreadPool waits for its running jobs, and one held
    // by a stalled mount would hold up the program's end.
    static QThreadPool *Pool = [] {
        auto *P = new QThreadPool;
        P->setMaxThreadCount(4);
        return P;
    }();
    return *Pool;
}
} // namespace

int TAudioPadEngine::Open(const QString &AFile, TPadOutput AOutput)
{
    TAudioOutput *Out = FOut[AOutput].get();
    // 0 stands for no stream, here and for an empty file name.
    if (!Out)
        return 0;
    if (AFile.isEmpty()) {
        FLastError = QStringLiteral("cannot open (no file)");
        return 0;
    }
    if (!FOpened)
        FOpened = std::make_shared<TOpened>();
    const int Handle = FNextHandle++;
    if (FNextHandle <= 0)
        FNextHandle = 1;
    TStream St;
    St.Out = Out;
    St.File = AFile;
    FStreams.insert(Handle, St);
    // The answer names its stream and file: one for a stream freed meanwhile
    // finds no stream and is dropped.
    OpenPool().start([Opened = FOpened, Opener = FOpener, Handle, AFile, Rate = Out->Mixer().Rate()] {
        // Runs on a pool thread with its own copies of the opener, the file name and the rate, so
        // it needs neither the engine nor the output.
        QString Why;
        std::unique_ptr<TDecoderSource> Source =
            Opener ? Opener(AFile, Rate, &Why)
                   : TDecoderSource::Open(AFile, Rate, &Why, TDecoderSource::TLength::WhenPlayed);
        TOpenFailure Failure = TOpenFailure::None;
        if (!Source) {
            // Told apart here, off the caller's thread: a look at a stalled
            // mount may wait as long as the open did.
            const QFileInfo Info(AFile);
            Failure = !Info.isFile() ? TOpenFailure::Missing
                      : !Info.isReadable() ? TOpenFailure::Unreadable
                                           : TOpenFailure::NoSound;
        }
        {
            // The answer is stored before the post below, so it is there when the main thread
            // comes to look.
            QMutexLocker Locked(&Opened->Lock);
            Opened->Answers.push_back({Handle, AFile, std::move(Source), Why, Failure});
        }
        // The pad starts as its file is ready, not at the next tick.
        TMainThreadQueue::Instance().Post([Weak = std::weak_ptr<TOpened>(Opened)] {
            // The weak pointer keeps a waiting post from holding the answers alive. OnAnswered is
            // tested as well, since a running job may still own them after the engine has cleared
            // it.
            if (const std::shared_ptr<TOpened> O = Weak.lock(); O && O->OnAnswered)
                O->OnAnswered();
        });
    });
    return Handle;
}

void TAudioPadEngine::TakeOpened()
{
    if (!FOpened)
        return;
    std::vector<TOpened::TAnswer> Answers;
    {
        QMutexLocker Locked(&FOpened->Lock);
        // Swapped out under the lock and handled after it, so jobs that finish meanwhile do not
        // wait for the mixer work.
        Answers.swap(FOpened->Answers);
    }
    for (TOpened::TAnswer &A : Answers) {
        const auto It = FStreams.find(A.Handle);
        // The file is compared too, because handle numbers can start over and the same number may
        // belong to a newer stream.
        if (It == FStreams.end() || !It->Opening || It->File != A.File)
            continue; // stale: its source goes with the answer
        It->Opening = false;
        if (!A.Source) {
            It->Why = A.Failure;
            FLastError = QStringLiteral("cannot open %1 (%2)").arg(A.File, A.Why);
            WriteLog(false, QStringLiteral("PadEngine"), QStringLiteral("Open"), FLastError);
            continue;
        }
        // The plain pointer is taken before the source moves into the mixer, which owns it from
        // then on. It serves Duration and Underruns and goes when Free erases the stream.
        It->Source = A.Source.get();
        // Added at gain 0; Start sets the real volume before it plays.
        It->Channel = It->Out->Mixer().Add(std::move(A.Source), 0.0f);
    }
}

void TAudioPadEngine::SetOnOpenAnswered(std::function<void()> AOnAnswered)
{
    if (!FOpened)
        FOpened = std::make_shared<TOpened>();
    FOpened->OnAnswered = std::move(AOnAnswered);
}

TOpenFailure TAudioPadEngine::OpenError(int AHandle)
{
    TakeOpened();
    return FStreams.value(AHandle).Why;
}

void TAudioPadEngine::Start(int AHandle, bool ALoop, double AVolume, bool AFromStart)
{
    TakeOpened();
    const auto It = FStreams.constFind(AHandle);
    // A file still opening has no channel, so this call is lost and not remembered; the caller has
    // to start again once the file is ready.
    if (It == FStreams.cend() || It->Channel == 0)
        return;
    TAudioMixer &M = It->Out->Mixer();
    M.SetLoop(It->Channel, ALoop);
    M.SetGain(It->Channel, float(AVolume));
    M.Play(It->Channel, AFromStart);
}

void TAudioPadEngine::Pause(int AHandle)
{
    const auto It = FStreams.constFind(AHandle);
    if (It != FStreams.cend() && It->Channel != 0)
        It->Out->Mixer().Pause(It->Channel);
}

void TAudioPadEngine::Stop(int AHandle, int AFadeMs)
{
    const auto It = FStreams.constFind(AHandle);
    if (It == FStreams.cend())
        return;
    // Without a channel there is nothing to fade, so a stream still opening is freed at once and
    // its late answer is dropped.
    if (AFadeMs <= 0 || It->Channel == 0) {
        Free(AHandle);
        return;
    }
    It->Out->Mixer().Slide(It->Channel, 0.0f, AFadeMs, false);
    // The stream must outlive its fade, so Tick frees it 50 ms after the end: a 200 ms fade begun
    // at 1000 is due at 1250.
    FFading.append(TFade{AHandle, Clock().MonotonicMs() + AFadeMs + 50});
}

void TAudioPadEngine::SetVolume(int AHandle, double AVolume)
{
    const auto It = FStreams.constFind(AHandle);
    if (It != FStreams.cend() && It->Channel != 0)
        It->Out->Mixer().SetGain(It->Channel, float(AVolume));
}

TEngineState TAudioPadEngine::State(int AHandle)
{
    TakeOpened();
    const auto It = FStreams.constFind(AHandle);
    // A freed handle counts as ended, so callers need not tell a stopped stream from one that has
    // played out.
    if (It == FStreams.cend())
        return esEnded;
    if (It->Opening)
        return esOpening;
    // The answer has come but brought no channel: the open failed, and OpenError gives the reason.
    if (It->Channel == 0)
        return esFailed;
    switch (It->Out->Mixer().State(It->Channel)) {
    case TChannelState::Playing:
        return esPlaying;
    case TChannelState::Paused:
        return esPaused;
    default:
        return esEnded;
    }
}

double TAudioPadEngine::Duration(int AHandle)
{
    TakeOpened();
    const auto It = FStreams.constFind(AHandle);
    if (It == FStreams.cend() || !It->Source)
        return -1.0;
    // The container's statement while a file without an exact one is counted.
    const int64_t L = It->Source->EstimatedLength();
    const int R = It->Source->Rate();
    // Frames divided by the rate: 441000 at 44100 make 10.0 seconds. An unknown length gives -1.
    return L < 0 || R <= 0 ? -1.0 : double(L) / R;
}

int64_t TAudioPadEngine::Underruns(int AHandle) const
{
    const auto It = FStreams.constFind(AHandle);
    return It == FStreams.cend() || !It->Source ? 0 : It->Source->Underruns();
}

double TAudioPadEngine::Position(int AHandle)
{
    const auto It = FStreams.constFind(AHandle);
    if (It == FStreams.cend() || It->Channel == 0)
        return -1.0;
    const int64_t P = It->Out->Mixer().Position(It->Channel);
    // The position counts in the source's frames, so it is divided by the source's rate and not
    // the output's.
    const int R = It->Out->Mixer().SourceRate(It->Channel);
    return P < 0 || R <= 0 ? -1.0 : double(P) / R;
}

// Shared with the counting jobs, so one that ends after the engine still writes into live memory.
struct TAudioPadEngine::TLengths {
    QMutex Lock;
    QHash<QString, double> Known;
    QSet<QString> Counting;
};

namespace {
// Lengths are counted off the window's thread, on a pool of their own
// (decoding a whole MP3 to count its frames takes a while, and Qt's global
// pool must stay free for its drawing).
QThreadPool &LengthPool()
{
    static QThreadPool *Pool = [] {
        auto *P = new QThreadPool;
        P->setMaxThreadCount(2);
        return P;
    }();
    return *Pool;
}
} // namespace

double TAudioPadEngine::FileDuration(const QString &AFile)
{
    if (AFile.isEmpty())
        return -1.0;
    if (!FLengths)
        FLengths = std::make_shared<TLengths>();
    QMutexLocker Locked(&FLengths->Lock);
    const auto It = FLengths->Known.constFind(AFile);
    if (It != FLengths->Known.cend())
        return *It;
    // Counting marks files already on their way, so repeated calls return LengthCounting without
    // starting a second job. The caller asks again until the length is known.
    if (!FLengths->Counting.contains(AFile)) {
        FLengths->Counting.insert(AFile);
        LengthPool().start([Lengths = FLengths, AFile] {
            // The decoder counts a length its container does not state.
            const double Length = TAudioEngine::FileDuration(AFile);
            // Both changes happen under one lock; a caller looking in between could otherwise find
            // the file neither known nor counting and start over.
            QMutexLocker Done(&Lengths->Lock);
            Lengths->Known.insert(AFile, Length);
            Lengths->Counting.remove(AFile);
        });
    }
    return LengthCounting;
}

void TAudioPadEngine::Release(int AHandle)
{
    Free(AHandle);
}

void TAudioPadEngine::Tick()
{
    TakeOpened();
    const qint64 Now = Clock().MonotonicMs();
    // Runs backwards so that removeAt does not shift entries still to be looked at.
    for (int I = int(FFading.size()) - 1; I >= 0; --I)
        if (Now >= FFading[I].Due) {
            Free(FFading[I].Handle);
            FFading.removeAt(I);
        }
}
