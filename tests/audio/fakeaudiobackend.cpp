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
    ~TOut() override { Owner->Outs.erase(Id); }
};

struct TFakeAudioBackend::TIn : IAudioInputStream {
    TFakeAudioBackend *Owner;
    QByteArray Id;
    TCaptureFn Capture;
    int Channels;
    bool Active() const override { return true; }
    ~TIn() override { Owner->Ins.erase(Id); }
};

std::unique_ptr<IAudioOutputStream> TFakeAudioBackend::OpenOutput(const TAudioDeviceInfo &Device, int, int Channels,
                                                                  TRenderFn Render, TFedFn Fed)
{
    if (ThrowingIds.contains(Device.Id))
        throw std::runtime_error("driver failure");
    if (FailingIds.contains(Device.Id))
        return nullptr;
    auto S = std::make_unique<TOut>();
    S->Owner = this;
    S->Id = Device.Id;
    S->Render = std::move(Render);
    S->Fed = std::move(Fed);
    S->Channels = Channels;
    Outs[Device.Id] = S.get();
    ++Opened[Device.Id];
    return S;
}

std::unique_ptr<IAudioInputStream> TFakeAudioBackend::OpenInput(const TAudioDeviceInfo &Device, int, int Channels,
                                                                TCaptureFn Capture)
{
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
    return S;
}

std::vector<float> TFakeAudioBackend::Pull(const QByteArray &Id, int Frames)
{
    auto It = Outs.find(Id);
    if (It == Outs.end())
        return {};
    TOut &O = *It->second;
    std::vector<float> Buf(size_t(Frames) * O.Channels);
    for (int Done = 0; Done < Frames;) {
        const int N = std::min(1024, Frames - Done);
        if (O.Fed) {
            QElapsedTimer T;
            T.start();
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
    auto It = Outs.find(Id);
    if (It == Outs.end())
        return {};
    std::vector<float> Buf(size_t(Frames) * It->second->Channels);
    It->second->Render(Buf.data(), Frames);
    return Buf;
}

bool TFakeAudioBackend::Push(const QByteArray &Id, const std::vector<float> &Frames)
{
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
