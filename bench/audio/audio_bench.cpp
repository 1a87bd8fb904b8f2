// Audio benchmarks:
//  1. decoding a 4-minute MP3 to floats, as a ratio to the ffmpeg command
//     line decoding the same file to raw floats in the same run;
//  2. opening and starting a pad sound until its first non-silent sample
//     leaves the mixer;
//  3. mixer CPU time per second of audio with 1, 8, 64 and 320 sources.
// Fixtures are generated into a temporary folder with sox and lame.

#include "../audiofixtures.h"
#include "platform/audio/audiodecoder.h"
#include "platform/audio/audiomixer.h"
#include "platform/audio/decodersource.h"
#include "platform/audio/memorysource.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>

namespace {

QTemporaryDir *Dir = nullptr;

QString Mp3Fixture(int Seconds) { return BenchAudio::Mp3Fixture(*Dir, Seconds); }
using BenchAudio::CpuSeconds;
using BenchAudio::Run;

void BM_DecodeMp3ToFloatsVsFfmpeg(benchmark::State &State)
{
    const QString Mp3 = Mp3Fixture(240);
    if (Mp3.isEmpty()) {
        State.SkipWithError("sox or lame missing");
        return;
    }
    double Ours = 0, Theirs = 0;
    int64_t Frames = 0;
    for (auto _ : State) {
        QElapsedTimer T;
        T.start();
        TAudioFileInfo Info;
        const std::vector<float> F = DecodeToFloats(Mp3, &Info);
        const double A = double(T.nsecsElapsed()) * 1e-9;
        benchmark::DoNotOptimize(F.data());
        Frames = int64_t(F.size()) / std::max(1, Info.Channels);
        T.restart();
        Run(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), Mp3,
                                       QStringLiteral("-f"), QStringLiteral("f32le"), QStringLiteral("-y"),
                                       QStringLiteral("/dev/null")});
        const double B = double(T.nsecsElapsed()) * 1e-9;
        Ours += A;
        Theirs += B;
        State.SetIterationTime(A);
    }
    const double N = double(State.iterations());
    State.counters["ours_s"] = Ours / N;
    State.counters["ffmpeg_s"] = Theirs / N;
    State.counters["ratio_ours_to_ffmpeg"] = Ours / Theirs;
    State.counters["x_realtime"] = (double(Frames) / 44100.0) / (Ours / N);
}
BENCHMARK(BM_DecodeMp3ToFloatsVsFfmpeg)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// From the press to the first audible sample at the mixer output: open the
// file, add it to a running mixer, start it, render device blocks of 256
// frames until a sample is not silent.
void BM_PadOpenToFirstSound(benchmark::State &State)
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
        bool Heard = false;
        while (!Heard) {
            Mixer.Render(Block.data(), 256);
            for (float S : Block)
                if (std::fabs(S) > 1e-4f) {
                    Heard = true;
                    break;
                }
        }
        State.SetIterationTime(double(T.nsecsElapsed()) * 1e-9);
        Mixer.Remove(Ch);
    }
}
// Argument: the sound's length in seconds (its exact length is read at open).
BENCHMARK(BM_PadOpenToFirstSound)->Arg(10)->Arg(240)->UseManualTime()->Unit(benchmark::kMicrosecond);

// CPU time per second of mixed audio. Memory sources measure the mix
// itself; MP3 sources add the decoding that real pads need, done by the
// feeding threads ahead of the render, which is paced in real time as a
// device paces it: counted are the render calls and every other thread, not
// the pacing's own waits.
void MixerCpu(benchmark::State &State, bool Mp3Sources)
{
    const int Sources = int(State.range(0));
    TAudioMixer Mixer(44100);
    std::vector<float> Tone(size_t(44100) * 2);
    for (size_t i = 0; i < Tone.size(); ++i)
        Tone[i] = 0.01f * float(std::sin(double(i / 2) * 2 * M_PI * 440 / 44100));
    const QString Mp3 = Mp3Sources ? Mp3Fixture(10) : QString();
    for (int i = 0; i < Sources; ++i) {
        std::unique_ptr<IAudioSource> S;
        if (Mp3Sources)
            S = TDecoderSource::Open(Mp3);
        else
            S = TMemorySource::FromFloats(Tone.data(), 44100, 44100, 2, 44100);
        const int Ch = Mixer.Add(std::move(S), 0.01f);
        Mixer.SetLoop(Ch, true);
        Mixer.Play(Ch, true);
    }
    std::vector<float> Block(size_t(1024) * 2);
    // The one-time count of an MP3's frames runs beside the mix; it is not
    // part of the mix's own cost, so a second is mixed before measuring.
    for (int b = 0; Mp3Sources && b < 44100 / 1024; ++b) {
        BenchAudio::WaitFed([&] { return Mixer.Fed(1024); });
        Mixer.Render(Block.data(), 1024);
    }
    double Cpu = 0;
    int64_t Frames = 0;
    const auto Period = std::chrono::nanoseconds(int64_t(1e9) * 1024 / 44100);
    for (auto _ : State) {
        if (!Mp3Sources) {
            // Sources in memory have no other thread: the render's own CPU
            // time, the blocks back to back.
            const double C0 = BenchAudio::ThreadCpuSeconds();
            for (int b = 0; b < 44100 / 1024; ++b)
                Mixer.Render(Block.data(), 1024);
            Cpu += BenchAudio::ThreadCpuSeconds() - C0;
        } else {
            BenchAudio::TAudioCpu C;
            auto Due = std::chrono::steady_clock::now();
            for (int b = 0; b < 44100 / 1024; ++b) {
                Due += Period;
                std::this_thread::sleep_until(Due);
                BenchAudio::WaitFed([&] { return Mixer.Fed(1024); });
                C.Render([&] { Mixer.Render(Block.data(), 1024); });
            }
            Cpu += C.Seconds();
        }
        Frames += (44100 / 1024) * 1024;
    }
    State.counters["cpu_ms_per_audio_s"] = Cpu * 1000.0 / (double(Frames) / 44100.0);
    int64_t Dry = 0;
    for (int Ch = 1; Ch <= Sources; ++Ch)
        Dry += Mixer.Underruns(Ch);
    State.counters["underrun_frames"] = double(Dry);
}
void BM_MixerCpuMemorySources(benchmark::State &State) { MixerCpu(State, false); }
void BM_MixerCpuMp3Sources(benchmark::State &State) { MixerCpu(State, true); }
BENCHMARK(BM_MixerCpuMemorySources)->Arg(1)->Arg(8)->Arg(64)->Arg(320)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixerCpuMp3Sources)->Arg(1)->Arg(8)->Arg(64)->Arg(320)->Unit(benchmark::kMillisecond);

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
