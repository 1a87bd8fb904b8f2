// What a recording loses at its end: a device that records in real time on
// a thread of its own and hands its frames on only once it holds more than
// a given amount (as a sound server sends whole fragments), stopped at a
// moment of its own; lost is what it had recorded by the moment of the stop
// and the sink never got, in milliseconds. Also how long the stop takes.
// Arg: the milliseconds the device holds.

#include "platform/audio/audiobackend.h"
#include "platform/audio/audiocapture.h"
#include "platform/audio/audiosink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <benchmark/benchmark.h>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int Rate = 44100;
constexpr int Channels = 2;
constexpr int TickFrames = Rate / 100; // the device records 10 ms at a time

// Counts what it is given.
class TCountingSink : public IAudioSink {
public:
    bool Open(int, int) override { return true; }
    bool Write(const float *, int Frames) override
    {
        Written += Frames;
        return true;
    }
    bool Close() override { return true; }
    bool Alive() const override { return true; }
    QString Error() const override { return {}; }
    int64_t Written = 0;
};

class THoldingInput : public IAudioInputStream {
public:
    THoldingInput(TCaptureFn Capture, int HeldFrames, std::atomic<int64_t> &Recorded)
        : FCapture(std::move(Capture)), FHeld(HeldFrames), FRecorded(Recorded)
    {
        FThread = std::thread([this] { Run(); });
    }
    ~THoldingInput() override
    {
        {
            std::lock_guard L(FLock);
            FEnd = true;
        }
        FWake.notify_all();
        FThread.join();
        // What it still holds goes out with the close.
        if (FPending > 0) {
            const std::vector<float> Block(size_t(FPending) * Channels, 0.1f);
            FCapture(Block.data(), int(FPending));
        }
    }
    bool Active() const override { return true; }

private:
    void Run()
    {
        const std::vector<float> Block(size_t(TickFrames) * Channels, 0.1f);
        auto Next = std::chrono::steady_clock::now();
        std::unique_lock L(FLock);
        while (!FEnd) {
            Next += std::chrono::milliseconds(10);
            if (FWake.wait_until(L, Next, [this] { return FEnd; }))
                break;
            FPending += TickFrames;
            FRecorded += TickFrames;
            while (FPending > FHeld) {
                FPending -= TickFrames;
                FCapture(Block.data(), TickFrames);
            }
        }
    }

    TCaptureFn FCapture;
    int64_t FHeld;
    std::atomic<int64_t> &FRecorded;
    int64_t FPending = 0;
    std::mutex FLock;
    std::condition_variable FWake;
    bool FEnd = false;
    std::thread FThread;
};

class THoldingBackend : public IAudioBackend {
public:
    int HeldFrames = 0;
    std::atomic<int64_t> Recorded{0};
    QList<TAudioDeviceInfo> Outputs() override { return {}; }
    QList<TAudioDeviceInfo> Inputs() override { return {{QStringLiteral("Mic"), QByteArray("mic"), true}}; }
    std::unique_ptr<IAudioOutputStream> OpenOutput(const TAudioDeviceInfo &, int, int, TRenderFn, TFedFn) override
    {
        return nullptr;
    }
    std::unique_ptr<IAudioInputStream> OpenInput(const TAudioDeviceInfo &, int, int, TCaptureFn Capture) override
    {
        Recorded = 0;
        return std::make_unique<THoldingInput>(std::move(Capture), HeldFrames, Recorded);
    }
};

void BM_CaptureLossAtStop(benchmark::State &State)
{
    THoldingBackend Backend;
    Backend.HeldFrames = int(State.range(0)) * Rate / 1000;
    double LostMs = 0, WorstMs = 0, StopMs = 0;
    for (auto _ : State) {
        TAudioCapture Cap(&Backend);
        auto Sink = std::make_unique<TCountingSink>();
        if (!Cap.Start(QString(), std::move(Sink), 1.0f, Rate, Channels)) {
            State.SkipWithError("capture did not start");
            return;
        }
        // Half a second more than the device holds recorded, its blocks taken
        // in as the window's thread does.
        QElapsedTimer T;
        T.start();
        while (T.elapsed() < 500 + State.range(0))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const int64_t AtStop = Backend.Recorded;
        T.restart();
        std::unique_ptr<IAudioSink> Back = Cap.Detach();
        const double Took = double(T.nsecsElapsed()) * 1e-6;
        const int64_t Got = Cap.FramesWritten();
        const double Lost = std::max<double>(0.0, double(AtStop - Got)) * 1000.0 / Rate;
        LostMs += Lost;
        WorstMs = std::max(WorstMs, Lost);
        StopMs += Took;
        State.SetIterationTime(Took / 1000.0);
        if (Back)
            Back->Close();
    }
    const double N = double(State.iterations());
    State.counters["lost_ms"] = LostMs / N;
    State.counters["lost_ms_worst"] = WorstMs;
    State.counters["stop_ms"] = StopMs / N;
}
BENCHMARK(BM_CaptureLossAtStop)->Arg(20)->Arg(100)->Arg(500)->Arg(2000)->UseManualTime()->Iterations(5)->Unit(
    benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication App(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
