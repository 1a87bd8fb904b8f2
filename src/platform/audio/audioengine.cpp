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
    std::lock_guard L(FMutex);
    if (auto Existing = FOpen.value(Device.Id).lock())
        return Existing;
    auto Out = std::make_shared<TAudioOutput>(Null ? nullptr : FBackend.get(), Device);
    if (!Out->Ok())
        return nullptr;
    Out->Mixer().SetEventTarget(this);
    FOpen.insert(Device.Id, Out);
    return Out;
}

std::shared_ptr<TAudioOutput> TAudioEngine::OpenOutput(const QString &Name, TDeviceMatch Match,
                                                       TMissingDevice Missing)
{
    const QList<TAudioDeviceInfo> Devices = Outputs();
    if (Devices.isEmpty()) {
        if (Missing == TMissingDevice::None && !Name.isEmpty() && Name != QLatin1String("Default"))
            return nullptr;
        return Share(TNullOutputStream::DeviceInfo(), true);
    }
    int Index = ChooseDevice(Devices, Name, Match, Missing);
    if (Index == KvDeviceNone)
        return nullptr;
    const int Default = DefaultDeviceOf(Devices);
    if (Index == KvDeviceDefault)
        Index = Default;
    if (auto Out = Share(Devices[Index], false))
        return Out;
    WriteLog(false, QStringLiteral("Audio"), QStringLiteral("OpenOutput"), QStringLiteral("output cannot be opened"),
             Devices[Index].Name);
    if (Missing == TMissingDevice::None)
        return nullptr;
    if (Index != Default)
        if (auto Out = Share(Devices[Default], false))
            return Out;
    return Share(TNullOutputStream::DeviceInfo(), true);
}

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
    {
        std::lock_guard L(FMutex);
        std::erase_if(FLive, [](const TPlayback &Q) { return !Q.Output->Mixer().Exists(Q.Channel); });
        FLive.push_back(P);
    }
    TAudioOutput *Raw = P.Output.get();
    const int Channel = P.Channel;
    QPointer<QObject> Ctx = Context;
    const bool HasCtx = Context != nullptr;
    M.SetOnEnd(
        P.Channel,
        [this, Raw, Channel, Done = std::move(Done), Ctx, HasCtx]() mutable {
            {
                std::lock_guard L(FMutex);
                std::erase_if(FLive, [&](const TPlayback &Q) { return Q.Output.get() == Raw && Q.Channel == Channel; });
            }
            if (!Done)
                return;
            if (!HasCtx)
                Done();
            else if (Ctx)
                QMetaObject::invokeMethod(Ctx.data(), std::move(Done), Qt::QueuedConnection);
        },
        this);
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
    return double(D.Length()) / D.Rate();
}

namespace {
TAudioEngine *TestEngine = nullptr;
}

TAudioEngine &AudioEngine()
{
    if (TestEngine)
        return *TestEngine;
    static TAudioEngine *Real = new TAudioEngine(std::make_unique<TQtAudioBackend>());
    return *Real;
}

void SetAudioEngineForTests(TAudioEngine *Engine)
{
    TestEngine = Engine;
}
