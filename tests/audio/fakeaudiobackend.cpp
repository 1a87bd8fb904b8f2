/*
 * Stands in for a sound card in tests: opening a device registers a raw pointer to the caller's
 * stream under its device id, and Pull, PullNow and Push look that id up to run the stream's
 * callbacks on the calling thread. The caller owns the stream, and its destructor takes the entry
 * out again. FMapLock guards the lookup maps, while holds wait on a separate lock, before FMapLock
 * is taken, so a stalled device does not block the others.
 */
#include "fakeaudiobackend.h"

#include <QElapsedTimer>
#include <stdexcept>
#include <thread>

struct TFakeAudioBackend::TOut : IAudioOutputStream {
    TFakeAudioBackend *Owner;
    QByteArray Id;
    TRenderFn Render;
    TFedFn Fed;
    int Channels;
    bool Active() const override { return true; }
    int LatencyMs() const override { return 0; }
    ~TOut() override
    {
        Owner->Hold(Owner->HeldCloseIds, Id);
        std::lock_guard L(Owner->FMapLock);
        Owner->Outs.erase(Id);
        ++Owner->OutputsClosed;
    }
};

struct TFakeAudioBackend::TIn : IAudioInputStream {
    TFakeAudioBackend *Owner;
    QByteArray Id;
    TCaptureFn Capture;
    int Channels;
    bool Active() const override { return true; }
    ~TIn() override
    {
        // The samples are swapped out under the lock but delivered after it is released, so
        // Capture does not run with this guard held. The swap empties the entry, so a later close
        // of the same id does not deliver them again.
        std::vector<float> Held;
        {
            std::lock_guard L(Owner->FMapLock);
            if (auto It = Owner->HeldAtClose.find(Id); It != Owner->HeldAtClose.end())
                Held.swap(It->second);
        }
        // Capture counts frames, not samples: 6 floats on 2 channels are 3 frames.
        if (!Held.empty())
            Capture(Held.data(), int(Held.size() / size_t(Channels)));
        Owner->Hold(Owner->HeldCloseIds, Id);
        std::lock_guard L(Owner->FMapLock);
        Owner->Ins.erase(Id);
        ++Owner->InputsClosed;
    }
};

std::unique_ptr<IAudioOutputStream> TFakeAudioBackend::OpenOutput(const TAudioDeviceInfo &Device, int, int Channels,
                                                                  TRenderFn Render, TFedFn Fed)
{
    Hold(HeldOpenIds, Device.Id);
    std::lock_guard L(FMapLock);
    // Checked before FailingIds, so an id in both lists throws. A throw leaves the counters
    // unchanged.
    if (ThrowingIds.contains(Device.Id))
        throw std::runtime_error("driver failure");
    if (FailingIds.contains(Device.Id)) {
        // A refusal counts here but not in Opened; OpenInput counts no refusals.
        ++OutputsOpened;
        return nullptr;
    }
    auto S = std::make_unique<TOut>();
    S->Owner = this;
    S->Id = Device.Id;
    S->Render = std::move(Render);
    S->Fed = std::move(Fed);
    S->Channels = Channels;
    Outs[Device.Id] = S.get();
    ++Opened[Device.Id];
    ++OutputsOpened;
    return S;
}

std::unique_ptr<IAudioInputStream> TFakeAudioBackend::OpenInput(const TAudioDeviceInfo &Device, int, int Channels,
                                                                TCaptureFn Capture)
{
    Hold(HeldOpenIds, Device.Id);
    std::lock_guard L(FMapLock);
    if (ThrowingIds.contains(Device.Id))
        throw std::runtime_error("driver failure");
    if (FailingIds.contains(Device.Id))
        return nullptr;
    auto S = std::make_unique<TIn>();
    S->Owner = this;
    S->Id = Device.Id;
    S->Capture = std::move(Capture);
    S->Channels = Channels;
    Ins[Device.Id] = S.get();
    ++InputsOpened;
    return S;
}

void TFakeAudioBackend::Hold(const QList<QByteArray> &Ids, const QByteArray &Id)
{
    if (!Ids.contains(Id))
        return;
    std::unique_lock L(FHoldLock);
    // The predicate also covers a Release() that came before the wait. FReleased is never reset
    // here, so later holds pass at once.
    FHoldEnd.wait_for(L, std::chrono::seconds(5), [this] { return FReleased; });
}

void TFakeAudioBackend::Release()
{
    {
        std::lock_guard L(FHoldLock);
        FReleased = true;
    }
    FHoldEnd.notify_all();
}

std::vector<float> TFakeAudioBackend::Pull(const QByteArray &Id, int Frames)
{
    std::lock_guard L(FMapLock);
    auto It = Outs.find(Id);
    if (It == Outs.end())
        return {};
    TOut &O = *It->second;
    std::vector<float> Buf(size_t(Frames) * O.Channels);
    for (int Done = 0; Done < Frames;) {
        // 2500 frames go out as blocks of 1024, 1024 and 452.
        const int N = std::min(1024, Frames - Done);
        if (O.Fed) {
            QElapsedTimer T;
            T.start();
            // After 10 s the block is rendered anyway, so a starved source cannot hang the test.
            while (!O.Fed(N) && T.elapsed() < 10000)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        O.Render(Buf.data() + size_t(Done) * O.Channels, N);
        Done += N;
    }
    return Buf;
}

std::vector<float> TFakeAudioBackend::PullNow(const QByteArray &Id, int Frames)
{
    std::lock_guard L(FMapLock);
    auto It = Outs.find(Id);
    if (It == Outs.end())
        return {};
    std::vector<float> Buf(size_t(Frames) * It->second->Channels);
    // One call for the whole length, without asking Fed.
    It->second->Render(Buf.data(), Frames);
    return Buf;
}

bool TFakeAudioBackend::Push(const QByteArray &Id, const std::vector<float> &Frames)
{
    std::lock_guard L(FMapLock);
    auto It = Ins.find(Id);
    if (It == Ins.end())
        return false;
    It->second->Capture(Frames.data(), int(Frames.size() / It->second->Channels));
    return true;
}

TAudioDeviceInfo FakeDevice(const QString &Name, const char *Id, bool IsDefault)
{
    return {Name, QByteArray(Id), IsDefault};
}
