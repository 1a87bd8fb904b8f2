#include "platform/audio/audiooutput.h"

#include "core/log.h"
#include "core/threadreaper.h"
#include "core/threadwait.h"
#include "platform/audio/nulloutputstream.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>

struct TAudioOutput::TDevice {
    enum class TState { Opening, Open, Refused };

    // The render reaches the mixer only while the output stands: the close
    // cuts it off before the mixer goes, and a device still running renders
    // silence from then on.
    std::mutex RenderLock;
    TAudioMixer *Mixer = nullptr;

    std::mutex Lock;
    std::condition_variable Changed;
    TState State = TState::Opening;
    std::exception_ptr Failure;
    bool WentOn = false;  // the caller stopped waiting for the open
    bool Closing = false; // the output is gone: close and end
    bool Ended = false;
    std::unique_ptr<IAudioOutputStream> Stream;
    std::shared_ptr<std::atomic<bool>> Finished = std::make_shared<std::atomic<bool>>(false);

    void Render(float *Out, int Frames)
    {
        std::lock_guard L(RenderLock);
        if (Mixer)
            Mixer->Render(Out, Frames);
        else
            std::memset(Out, 0, sizeof(float) * size_t(Frames) * KvMixChannels);
    }
    bool Fed(int Frames)
    {
        std::lock_guard L(RenderLock);
        return !Mixer || Mixer->Fed(Frames);
    }
    TRenderFn RenderFn(const std::shared_ptr<TDevice> &Self)
    {
        return [Self](float *Out, int Frames) { Self->Render(Out, Frames); };
    }

    // The device's thread: opens, waits for the close, closes.
    void Run(const std::shared_ptr<TDevice> &Self, IAudioBackend *Backend, const TAudioDeviceInfo &Device, int Rate)
    {
        std::unique_ptr<IAudioOutputStream> Opened;
        std::exception_ptr Thrown;
        try {
            Opened = Backend->OpenOutput(Device, Rate, KvMixChannels, RenderFn(Self),
                                         [Self](int Frames) { return Self->Fed(Frames); });
        } catch (...) {
            Thrown = std::current_exception();
        }
        {
            std::unique_lock L(Lock);
            if (!Opened && WentOn && !Closing) {
                // Nobody waits for the answer any more: the mixer goes on
                // in real time without sound, so that nothing waits for a
                // sound that never ends.
                WriteLog(false, QStringLiteral("Audio"), QStringLiteral("OpenOutput"),
                         QStringLiteral("device did not open in time, going on without sound"), Device.Name);
                Opened = std::make_unique<TNullOutputStream>(Rate, KvMixChannels, RenderFn(Self));
            }
            State = Opened ? TState::Open : TState::Refused;
            Failure = Thrown;
            Stream = std::move(Opened);
            Changed.notify_all();
            WaitCondition(Changed, L, "TAudioOutput::Device", [this] { return Closing; });
            Opened = std::move(Stream);
        }
        Opened.reset();
        {
            std::lock_guard L(Lock);
            Ended = true;
        }
        Changed.notify_all();
    }
};

TAudioOutput::TAudioOutput(IAudioBackend *Backend, const TAudioDeviceInfo &Device, int Rate)
    : FDevice(Device), FNull(Backend == nullptr), FMixer(Rate), FDev(std::make_shared<TDevice>())
{
    FDev->Mixer = &FMixer;
    if (!Backend) {
        // Nothing to wait for: the null output is made here.
        FDev->Stream = std::make_unique<TNullOutputStream>(Rate, KvMixChannels, FDev->RenderFn(FDev));
        FDev->State = TDevice::TState::Open;
        return;
    }
    FThread = std::thread([Dev = FDev, Backend, Device, Rate] {
        Dev->Run(Dev, Backend, Device, Rate);
        auto Finished = Dev->Finished;
        Finished->store(true);
    });
    std::unique_lock L(FDev->Lock);
    {
        TWindowWaitAllowed allowed("AudioDevice");
        WaitConditionFor(FDev->Changed, L, std::chrono::milliseconds(WindowWaitMs), "TAudioOutput::Open",
                         [this] { return FDev->State != TDevice::TState::Opening; });
    }
    if (FDev->State == TDevice::TState::Opening) {
        FDev->WentOn = true;
        WriteLog(true, QStringLiteral("Audio"), QStringLiteral("OpenOutput"),
                 QStringLiteral("device still opening; its sound comes when it has opened"), Device.Name);
        return;
    }
    FOk = FDev->State == TDevice::TState::Open;
    if (std::exception_ptr Failure = FDev->Failure) {
        // The driver threw: the caller learns it as from a call of its own.
        // The device's thread ends at once (there is no stream to close).
        FDev->Closing = true;
        FDev->Changed.notify_all();
        L.unlock();
        {
            std::lock_guard R(FDev->RenderLock);
            FDev->Mixer = nullptr;
        }
        ReapThread(std::move(FThread), FDev->Finished);
        std::rethrow_exception(Failure);
    }
}

TAudioOutput::~TAudioOutput()
{
    {
        std::lock_guard L(FDev->RenderLock);
        FDev->Mixer = nullptr;
    }
    if (!FThread.joinable()) {
        std::unique_ptr<IAudioOutputStream> Stream;
        {
            std::lock_guard L(FDev->Lock);
            Stream = std::move(FDev->Stream);
        }
        return; // the null output ends here, within a tick
    }
    std::unique_lock L(FDev->Lock);
    FDev->Closing = true;
    FDev->Changed.notify_all();
    bool Ended = false;
    {
        TWindowWaitAllowed allowed("AudioDevice");
        Ended = WaitConditionFor(FDev->Changed, L, std::chrono::milliseconds(WindowWaitMs), "TAudioOutput::Close",
                                 [this] { return FDev->Ended; });
    }
    L.unlock();
    if (Ended) {
        // Nothing is left of it but its return.
        TWindowWaitAllowed allowed("AudioDevice");
        JoinThread(FThread, "TAudioOutput::Close");
        return;
    }
    WriteLog(true, QStringLiteral("Audio"), QStringLiteral("CloseOutput"),
             QStringLiteral("device still closing; it ends on its own thread"), FDevice.Name);
    ReapThread(std::move(FThread), FDev->Finished);
}

int TAudioOutput::LatencyMs() const
{
    std::lock_guard L(FDev->Lock);
    return FDev->Stream ? FDev->Stream->LatencyMs() : 0;
}
