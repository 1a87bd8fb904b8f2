// Pad benchmarks, through the pad player and the pad engine on the audio
// layer, with an output that the benchmark renders by hand:
//  1. a press until its first non-silent sample leaves the mixer (10 s and
//     4-minute MP3s; the audio layer's file source alone beside it);
//  2. CPU per second of audio with 64 and 320 pads running (MP3s);
//  3. the cost of the host's 15 ms tick of the player with those pads;
//  4. the render calls of a device thread while 32 pads loop and one pad's
//     disk keeps stalling, with the host's tick beside it (and the same
//     device mixing sounds in memory only, for the machine's own share).
// Fixtures are made in a temporary folder with sox and lame.

#include "../audiofixtures.h"
#include "pads/padengine.h"
#include "pads/padplayer.h"
#include "platform/audio/decodersource.h"
#include "platform/audio/memorysource.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <thread>

namespace {

QTemporaryDir *Dir = nullptr;

// One device whose mixer the benchmark renders itself.
class THandBackend : public IAudioBackend {
public:
    struct TStream : IAudioOutputStream {
        THandBackend *Owner;
        bool Active() const override { return true; }
        int LatencyMs() const override { return 0; }
        ~TStream() override { Owner->Render = nullptr; }
    };
    TRenderFn Render;
    TFedFn Fed;
    QList<TAudioDeviceInfo> Outputs() override { return {{QStringLiteral("Bench"), QByteArray("bench"), true}}; }
    QList<TAudioDeviceInfo> Inputs() override { return {}; }
    std::unique_ptr<IAudioOutputStream> OpenOutput(const TAudioDeviceInfo &, int, int, TRenderFn R, TFedFn F) override
    {
        Render = std::move(R);
        Fed = std::move(F);
        auto S = std::make_unique<TStream>();
        S->Owner = this;
        return S;
    }
    std::unique_ptr<IAudioInputStream> OpenInput(const TAudioDeviceInfo &, int, int, TCaptureFn) override
    {
        return nullptr;
    }
};

QString Mp3Fixture(int Seconds) { return BenchAudio::Mp3Fixture(*Dir, Seconds); }
using BenchAudio::CpuSeconds;
using BenchAudio::Run;

bool Audible(const std::vector<float> &Block)
{
    for (float S : Block)
        if (std::fabs(S) > 1e-4f)
            return true;
    return false;
}

struct TRig {
    THandBackend *Backend = new THandBackend;
    TAudioEngine Audio{std::unique_ptr<IAudioBackend>(Backend)};
    std::shared_ptr<TAudioPadEngine> Engine = TAudioPadEngine::ByNames(Audio, QStringLiteral("Bench"), QString());
    TPadPlayer Player{Engine};
};

TPadSpec Spec(int I, const QString &File, TPadMode Mode)
{
    TPadSpec S;
    S.Key = QStringLiteral("bench:%1:%2").arg(I / 8 + 1).arg(I % 8 + 1);
    S.FileName = File;
    S.Mode = Mode;
    S.Volume = 1; // keeps 320 pads from clipping
    return S;
}

// From the press to the first audible sample: device blocks of 256 frames.
void BM_PadPressToFirstSound(benchmark::State &State)
{
    const QString Mp3 = Mp3Fixture(int(State.range(0)));
    if (Mp3.isEmpty()) {
        State.SkipWithError("sox or lame missing");
        return;
    }
    TRig R;
    std::vector<float> Block(512);
    const TPadSpec P = Spec(0, Mp3, pmOnceFromStart);
    for (auto _ : State) {
        QElapsedTimer T;
        T.start();
        const TPadResult Pressed = R.Player.PadDown(P, false);
        if (Pressed != prStarted && Pressed != prOpening) {
            State.SkipWithError("pad did not start");
            return;
        }
        // The file is opened on the engine's pool; its answer, through the
        // event loop, starts the pad (no tick).
        do {
            QCoreApplication::processEvents();
            R.Backend->Render(Block.data(), 256);
        } while (!Audible(Block));
        State.SetIterationTime(double(T.nsecsElapsed()) * 1e-9);
        R.Player.StopPad(P.Key, 0);
    }
}
BENCHMARK(BM_PadPressToFirstSound)->Arg(10)->Arg(240)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same with the audio layer's general file source, for comparison.
void BM_DecoderSourceToFirstSound(benchmark::State &State)
{
    const QString Mp3 = Mp3Fixture(int(State.range(0)));
    if (Mp3.isEmpty()) {
        State.SkipWithError("sox or lame missing");
        return;
    }
    TAudioMixer Mixer(44100);
    std::vector<float> Block(512);
    for (auto _ : State) {
        QElapsedTimer T;
        T.start();
        const int Ch = Mixer.Add(TDecoderSource::Open(Mp3));
        Mixer.Play(Ch, true);
        do
            Mixer.Render(Block.data(), 256);
        while (!Audible(Block));
        State.SetIterationTime(double(T.nsecsElapsed()) * 1e-9);
        Mixer.Remove(Ch);
    }
}
BENCHMARK(BM_DecoderSourceToFirstSound)->Arg(10)->Arg(240)->UseManualTime()->Unit(benchmark::kMicrosecond);

void StartPads(TRig &R, int Pads, const QString &Mp3)
{
    for (int I = 0; I < Pads; ++I)
        R.Player.PadDown(Spec(I, Mp3, pmLoopFromStart), false);
    // Their files are opened on the engine's pool.
    QElapsedTimer Waited;
    Waited.start();
    while (R.Player.PlayingKeys().size() < Pads && Waited.elapsed() < 20000) {
        R.Player.Tick();
        QThread::msleep(1);
    }
}

// CPU per second of mixed audio with that many pads looping: the render
// calls and the pads' feeding threads together (the pacing's own waits not).
void BM_PadsRunningCpu(benchmark::State &State)
{
    const QString Mp3 = Mp3Fixture(10);
    if (Mp3.isEmpty()) {
        State.SkipWithError("sox or lame missing");
        return;
    }
    TRig R;
    StartPads(R, int(State.range(0)), Mp3);
    std::vector<float> Block(size_t(1024) * 2);
    // Paced in real time, as a device paces the render.
    const auto Period = std::chrono::nanoseconds(int64_t(1e9) * 1024 / 44100);
    auto Due = std::chrono::steady_clock::now();
    BenchAudio::TAudioCpu *Measure = nullptr;
    auto RenderFed = [&] {
        Due = std::max(Due + Period, std::chrono::steady_clock::now() - Period * 4);
        std::this_thread::sleep_until(Due);
        BenchAudio::WaitFed([&] { return R.Backend->Fed(1024); });
        if (Measure)
            Measure->Render([&] { R.Backend->Render(Block.data(), 1024); });
        else
            R.Backend->Render(Block.data(), 1024);
    };
    // The first second is not measured (the pads' first pieces).
    for (int B = 0; B < 44100 / 1024; ++B)
        RenderFed();
    double Cpu = 0;
    int64_t Frames = 0;
    for (auto _ : State) {
        BenchAudio::TAudioCpu C;
        Measure = &C;
        for (int B = 0; B < 44100 / 1024; ++B)
            RenderFed();
        Measure = nullptr;
        Cpu += C.Seconds();
        Frames += (44100 / 1024) * 1024;
    }
    State.counters["cpu_ms_per_audio_s"] = Cpu * 1000.0 / (double(Frames) / 44100.0);
    State.counters["running"] = double(R.Player.PlayingKeys().size());
}
BENCHMARK(BM_PadsRunningCpu)->Arg(64)->Arg(320)->Unit(benchmark::kMillisecond);

// One 15 ms tick of the player (engine housekeeping and the state of every
// running pad) while that many pads run.
void BM_PlayerTick(benchmark::State &State)
{
    const QString Mp3 = Mp3Fixture(10);
    if (Mp3.isEmpty()) {
        State.SkipWithError("sox or lame missing");
        return;
    }
    TRig R;
    StartPads(R, int(State.range(0)), Mp3);
    for (auto _ : State)
        R.Player.Tick();
    State.counters["running"] = double(R.Player.PlayingKeys().size());
}
BENCHMARK(BM_PlayerTick)->Arg(0)->Arg(64)->Arg(320)->Unit(benchmark::kMicrosecond);

// A pad's file on a disk that keeps stalling: the decoder's reads, with every
// Every-th read held for Ms milliseconds.
class TStallingReader : public IFrameReader {
public:
    TStallingReader(std::unique_ptr<TAudioDecoder> ADecoder, int AEvery, int AMs)
        : FDecoder(std::move(ADecoder)), FEvery(AEvery), FMs(AMs)
    {
    }
    int Read(float *Out, int Frames) override
    {
        if (++FReads % FEvery == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(FMs));
        return FDecoder->Read(Out, Frames);
    }
    bool Seek(int64_t Pos) override { return FDecoder->Seek(Pos); }
    int64_t KnownLength() override { return FDecoder->InfoNow().Frames; }
    int Rate() const override { return FDecoder->Rate(); }

private:
    std::unique_ptr<TAudioDecoder> FDecoder;
    int FEvery, FMs, FReads = 0;
};

// A device thread that renders blocks of 128 frames in real time (as a
// real-time thread when the system allows it, as sound servers run their
// clients) while Beside runs every 15 ms on the calling thread. Every render
// call is timed, in wall time and in the thread's CPU time.
struct TRenderTimes {
    double Max = 0, P999 = 0, P99 = 0, Median = 0, CpuMax = 0, BesideMax = 0;
    bool RealTime = false;
};
TRenderTimes TimeRenders(const std::function<void(float *, int)> &ARender, const std::function<void()> &ABeside)
{
    constexpr int BlockFrames = 128, Blocks = 10000, Speed = 1;
    std::vector<double> Took(Blocks), Cpu(Blocks);
    std::atomic<bool> Done{false};
    TRenderTimes T;
    std::thread Device([&] {
        pthread_setname_np(pthread_self(), "kv-bench-device");
        sched_param P{};
        P.sched_priority = 10;
        T.RealTime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &P) == 0;
        std::vector<float> Block(size_t(BlockFrames) * 2);
        using Clock = std::chrono::steady_clock;
        auto ThreadCpu = [] {
            timespec S;
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &S);
            return double(S.tv_sec) * 1e3 + double(S.tv_nsec) * 1e-6;
        };
        const auto Period = std::chrono::nanoseconds(int64_t(1e9) * BlockFrames / 44100 / Speed);
        auto Due = Clock::now();
        for (int B = 0; B < Blocks; ++B) {
            Due += Period;
            std::this_thread::sleep_until(Due);
            const double C0 = ThreadCpu();
            const auto T0 = Clock::now();
            ARender(Block.data(), BlockFrames);
            Took[size_t(B)] = std::chrono::duration<double, std::milli>(Clock::now() - T0).count();
            Cpu[size_t(B)] = ThreadCpu() - C0;
        }
        Done = true;
    });
    while (!Done.load()) {
        const auto T0 = std::chrono::steady_clock::now();
        if (ABeside)
            ABeside();
        T.BesideMax = std::max(
            T.BesideMax, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    Device.join();
    std::sort(Took.begin(), Took.end());
    auto At = [&](double Q) { return Took[std::min(Took.size() - 1, size_t(Q * double(Took.size())))]; };
    T.Max = Took.back();
    T.P999 = At(0.999);
    T.P99 = At(0.99);
    T.Median = At(0.5);
    T.CpuMax = *std::max_element(Cpu.begin(), Cpu.end());
    return T;
}

void Report(benchmark::State &State, const TRenderTimes &T)
{
    State.counters["render_max_ms"] = T.Max;
    State.counters["render_p999_ms"] = T.P999;
    State.counters["render_p99_ms"] = T.P99;
    State.counters["render_median_ms"] = T.Median;
    State.counters["render_cpu_max_ms"] = T.CpuMax;
    State.counters["realtime_thread"] = T.RealTime ? 1 : 0;
    State.SetIterationTime(10000.0 * 128 / 44100);
}

// 32 pads loop (10 s MP3s); one of them reads from a disk that stalls for
// half a second at every 50th read. The host's tick (the state of every pad)
// runs beside the device. The stalled pad's silence is counted; no other
// pad's may be.
void BM_RenderWhileADiskStalls(benchmark::State &State)
{
    const QString Mp3 = Mp3Fixture(10);
    if (Mp3.isEmpty()) {
        State.SkipWithError("sox or lame missing");
        return;
    }
    constexpr int Pads = 32;
    for (auto _ : State) {
        TRig R;
        const QString Slow = Mp3 + QStringLiteral("#stalls");
        R.Engine->SetSourceOpener([&](const QString &AFile, int ARate, QString *AError) {
            if (AFile != Slow)
                return TDecoderSource::Open(AFile, ARate, AError, TDecoderSource::TLength::WhenPlayed);
            auto D = std::make_unique<TAudioDecoder>();
            D->SetLengthScan(false);
            if (!D->Open(Mp3, ARate, 2))
                return std::unique_ptr<TDecoderSource>();
            return TDecoderSource::FromReader(std::make_unique<TStallingReader>(std::move(D), 50, 500), ARate);
        });
        for (int I = 0; I < Pads; ++I)
            R.Player.PadDown(Spec(I, I == 0 ? Slow : Mp3, pmLoopFromStart), false);
        const TRenderTimes T = TimeRenders([&](float *Out, int Frames) { R.Backend->Render(Out, Frames); },
                                           [&] { R.Player.Tick(); });
        Report(State, T);
        State.counters["tick_max_ms"] = T.BesideMax;
        // The engine numbers its streams in the order they were opened.
        State.counters["stalled_pad_silent_s"] = double(R.Engine->Underruns(1)) / 44100.0;
        int64_t Others = 0;
        for (int H = 2; H <= Pads; ++H)
            Others += R.Engine->Underruns(H);
        State.counters["other_pads_silent_frames"] = double(Others);
    }
}
BENCHMARK(BM_RenderWhileADiskStalls)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same device thread mixing 32 sounds held in memory (no file, no worker):
// what the machine itself adds to a render call's time.
void BM_RenderMemoryOnlyControl(benchmark::State &State)
{
    for (auto _ : State) {
        TAudioMixer Mixer(44100);
        std::vector<float> Tone(size_t(44100) * 2);
        for (size_t I = 0; I < Tone.size(); ++I)
            Tone[I] = 0.01f * float(std::sin(double(I / 2) * 2 * M_PI * 440 / 44100));
        for (int I = 0; I < 32; ++I) {
            const int Ch = Mixer.Add(TMemorySource::FromFloats(Tone.data(), 44100, 44100, 2, 44100), 0.01f);
            Mixer.SetLoop(Ch, true);
            Mixer.Play(Ch, true);
        }
        Report(State, TimeRenders([&](float *Out, int Frames) { Mixer.Render(Out, Frames); }, {}));
    }
}
BENCHMARK(BM_RenderMemoryOnlyControl)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication App(argc, argv);
    QTemporaryDir Tmp;
    Dir = &Tmp;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
