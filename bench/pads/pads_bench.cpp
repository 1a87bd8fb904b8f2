// Pad benchmarks, through the pad player and the pad engine on the audio
// layer, with an output that the benchmark renders by hand:
//  1. a press until its first non-silent sample leaves the mixer (10 s and
//     4-minute MP3s; the audio layer's own file source beside it);
//  2. CPU per second of audio with 64 and 320 pads running (MP3s);
//  3. the cost of the host's 15 ms tick of the player with those pads.
// Fixtures are made in a temporary folder with sox and lame.

#include "../audiofixtures.h"
#include "pads/padengine.h"
#include "pads/padplayer.h"
#include "platform/audio/decodersource.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <ctime>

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
        if (R.Player.PadDown(P, false) != prStarted) {
            State.SkipWithError("pad did not start");
            return;
        }
        do
            R.Backend->Render(Block.data(), 256);
        while (!Audible(Block));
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
}

// CPU per second of mixed audio with that many pads looping.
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
    double Cpu = 0;
    int64_t Frames = 0;
    for (auto _ : State) {
        const double C0 = CpuSeconds();
        for (int B = 0; B < 44100 / 1024; ++B)
            R.Backend->Render(Block.data(), 1024);
        Cpu += CpuSeconds() - C0;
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
