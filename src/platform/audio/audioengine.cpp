/*
 * Turns device names into shared outputs and runs one-shot sounds on them. PlayPcm and PlayFile
 * each make a source and hand it to Start, which opens the output, adds a channel that frees
 * itself and keeps a copy of the TPlayback in FLive, so the output outlives the caller's copy.
 * FOpen holds weak references, so remembering a device does not keep it open. FMutex guards both
 * containers and is not held while an output opens or closes.
 */
#include "platform/audio/audioengine.h"

#include "core/log.h"
#include "platform/audio/decodersource.h"
#include "platform/audio/memorysource.h"
#include "platform/audio/nulloutputstream.h"
#include "platform/audio/qtaudiobackend.h"

#include <QPointer>

bool TPlayback::Active() const
{
    if (!Valid())
        return false;
    // A channel that freed itself reads as Missing, so a finished sound is inactive although its
    // TPlayback still counts as Valid.
    const TChannelState S = Output->Mixer().State(Channel);
    return S == TChannelState::Playing || S == TChannelState::Paused;
}

TAudioEngine::TAudioEngine(std::unique_ptr<IAudioBackend> Backend, QObject *Parent)
    : QObject(Parent), FBackend(std::move(Backend))
{
}

TAudioEngine::~TAudioEngine() = default;

QList<TAudioDeviceInfo> TAudioEngine::Outputs()
{
    return FBackend ? FBackend->Outputs() : QList<TAudioDeviceInfo>();
}

QList<TAudioDeviceInfo> TAudioEngine::Inputs()
{
    return FBackend ? FBackend->Inputs() : QList<TAudioDeviceInfo>();
}

QStringList TAudioEngine::OutputNames()
{
    QStringList Names;
    for (const TAudioDeviceInfo &D : Outputs())
        Names << D.Name;
    return Names;
}

QStringList TAudioEngine::InputNames()
{
    QStringList Names;
    for (const TAudioDeviceInfo &D : Inputs())
        Names << D.Name;
    return Names;
}

std::shared_ptr<TAudioOutput> TAudioEngine::Share(const TAudioDeviceInfo &Device, bool Null)
{
    {
        std::lock_guard L(FMutex);
        // An id never opened and an output already closed look the same here: both lock to null
        // and lead to a fresh open.
        if (auto Existing = FOpen.value(Device.Id).lock())
            return Existing;
    }
    // Opened without the lock: the real backend waits for the window's
    // thread while it opens, and the window's thread may be opening an
    // output of its own at that moment (the voice and the main output at
    // the start). Two threads opening one device each make a stream; the
    // first one in is shared, the other let go outside the lock.
    auto Out = std::make_shared<TAudioOutput>(Null ? nullptr : FBackend.get(), Device);
    if (!Out->Ok())
        return nullptr;
    std::shared_ptr<TAudioOutput> Existing;
    {
        std::lock_guard L(FMutex);
        Existing = FOpen.value(Device.Id).lock();
        if (!Existing) {
            // With an event target the mixer's service thread does the housekeeping and posts the
            // callbacks; without one that work would fall to the rendering thread.
            Out->Mixer().SetEventTarget(this);
            FOpen.insert(Device.Id, Out);
            return Out;
        }
    }
    Out.reset();
    return Existing;
}

std::shared_ptr<TAudioOutput> TAudioEngine::OpenOutput(const QString &Name, TDeviceMatch Match,
                                                       TMissingDevice Missing)
{
    const QList<TAudioDeviceInfo> Devices = Outputs();
    if (Devices.isEmpty()) {
        // With no devices at all, TMissingDevice::None still gets the null output for an empty
        // name or "Default"; only a specific name is refused.
        if (Missing == TMissingDevice::None && !Name.isEmpty() && Name != QLatin1String("Default"))
            return nullptr;
        return Share(TNullOutputStream::DeviceInfo(), true);
    }
    int Index = ChooseDevice(Devices, Name, Match, Missing);
    if (Index == KvDeviceNone)
        return nullptr;
    const int Default = DefaultDeviceOf(Devices);
    // KvDeviceDefault is a marker, not a position, and has to become a real index before Devices
    // is read with it.
    if (Index == KvDeviceDefault)
        Index = Default;
    if (auto Out = Share(Devices[Index], false))
        return Out;
    WriteLog(false, QStringLiteral("Audio"), QStringLiteral("OpenOutput"), QStringLiteral("output cannot be opened"),
             Devices[Index].Name);
    if (Missing == TMissingDevice::None)
        return nullptr;
    // Retried only when another device failed; if the default itself was refused, the null output
    // is what remains.
    if (Index != Default)
        if (auto Out = Share(Devices[Default], false))
            return Out;
    return Share(TNullOutputStream::DeviceInfo(), true);
}

void TAudioEngine::DropLive(const std::function<bool(const TPlayback &)> &Ended, const TPlayback *Add)
{
    // Closing an output waits for its device thread: the last reference goes
    // after the lock is let go.
    std::vector<TPlayback> Gone;
    {
        std::lock_guard L(FMutex);
        for (auto It = FLive.begin(); It != FLive.end();) {
            if (Ended(*It)) {
                Gone.push_back(std::move(*It));
                It = FLive.erase(It);
            } else {
                ++It;
            }
        }
        // Added after the sweep, so Ended is not asked about the new entry, and under the same
        // lock, so other threads see both changes as one.
        if (Add)
            FLive.push_back(*Add);
    }
}

// An invalid TPlayback comes back when there is no source or no output, and Done is then dropped
// without being called.
TPlayback TAudioEngine::Start(const QString &DeviceName, std::unique_ptr<IAudioSource> Source, float Gain,
                              std::function<void()> Done, QObject *Context)
{
    TPlayback P;
    if (!Source)
        return P;
    P.Output = OpenOutput(DeviceName, TDeviceMatch::ExactLastWins, TMissingDevice::UseDefault);
    if (!P.Output)
        return P;
    TAudioMixer &M = P.Output->Mixer();
    P.Channel = M.Add(std::move(Source), Gain);
    M.SetAutoFree(P.Channel, true);
    // The engine keeps the output open until the sound is over; the last
    // reference never goes on the device's own thread.
    DropLive([](const TPlayback &Q) { return !Q.Output->Mixer().Exists(Q.Channel); }, &P);
    // A plain pointer, used only for comparison: a shared one inside a callback that the output's
    // own mixer stores could keep that output open.
    TAudioOutput *Raw = P.Output.get();
    const int Channel = P.Channel;
    QPointer<QObject> Ctx = Context;
    // A QPointer is null both when no context was given and when the context has died. The flag
    // tells them apart: the first runs Done directly, the second drops it.
    const bool HasCtx = Context != nullptr;
    M.SetOnEnd(
        P.Channel,
        [this, Raw, Channel, Done = std::move(Done), Ctx, HasCtx]() mutable {
            DropLive([&](const TPlayback &Q) { return Q.Output.get() == Raw && Q.Channel == Channel; });
            if (!Done)
                return;
            if (!HasCtx)
                Done();
            else if (Ctx)
                QMetaObject::invokeMethod(Ctx.data(), std::move(Done), Qt::QueuedConnection);
        },
        this);
    // Comes last because a new channel is Stopped: its end cannot arrive before the FLive entry
    // and the callback are in place.
    M.Play(P.Channel, true);
    return P;
}

TPlayback TAudioEngine::PlayPcm(const QString &DeviceName, const QByteArray &Pcm16, int Rate, int Channels,
                                float Gain, std::function<void()> Done, QObject *Context)
{
    return Start(DeviceName, TMemorySource::FromPcm16(Pcm16, Rate, Channels), Gain, std::move(Done), Context);
}

TPlayback TAudioEngine::PlayFile(const QString &DeviceName, const QString &FileName, float Gain,
                                 std::function<void()> Done, QObject *Context, QString *Error)
{
    auto Source = TDecoderSource::Open(FileName, KvMixRate, Error);
    if (!Source) {
        WriteLog(false, QStringLiteral("Audio"), QStringLiteral("PlayFile"), QStringLiteral("cannot open"), FileName);
        return {};
    }
    return Start(DeviceName, std::move(Source), Gain, std::move(Done), Context);
}

// A channel removed here, or freed by a completed fade, reports no end. Its FLive entry therefore
// stays until the next Start sweeps out channels that no longer exist.
void TAudioEngine::Stop(const TPlayback &P, int FadeMs)
{
    if (!P.Valid())
        return;
    if (FadeMs > 0)
        P.Output->Mixer().Slide(P.Channel, 0.0f, FadeMs, true);
    else
        P.Output->Mixer().Remove(P.Channel);
}

double TAudioEngine::FileDuration(const QString &FileName)
{
    TAudioDecoder D;
    if (!D.Open(FileName) || D.Length() < 0)
        return -1.0;
    // Frames over frames per second: 441000 frames at 44100 give 10.0.
    return double(D.Length()) / D.Rate();
}

namespace {
TAudioEngine *TestEngine = nullptr;
}

TAudioEngine &AudioEngine()
{
    // Asked first, so the real backend is not created while a test engine is set.
    if (TestEngine)
        return *TestEngine;
    static TAudioEngine *Real = new TAudioEngine(std::make_unique<TQtAudioBackend>());
    return *Real;
}

// Takes no ownership: the caller must set nullptr before destroying its engine.
void SetAudioEngineForTests(TAudioEngine *Engine)
{
    TestEngine = Engine;
}
