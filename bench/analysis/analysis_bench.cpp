// The cue editor's analysis:
//  1. waveform peaks and integrated loudness of a 4-minute MP3 in one pass,
//     as a time and as a ratio to `ffmpeg -i f.mp3 -af ebur128 -f null -`
//     measured in the same run (alternating, so that the machine's load
//     falls on both alike);
//  2. the columns for a new width or gain from those peaks (a resize).

#include "../audiofixtures.h"
#include "library/analysis/waveanalysis.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QTemporaryDir *Dir = nullptr;

void BM_WavePeaksAndLoudness4MinMp3(benchmark::State &State)
{
    const QString Mp3 = BenchAudio::Mp3Fixture(*Dir, 240);
    if (Mp3.isEmpty()) {
        State.SkipWithError("sox or lame missing");
        return;
    }
    double Ours = 0, Theirs = 0;
    bool Measured = true;
    for (auto _ : State) {
        QElapsedTimer T;
        T.start();
        const TWaveAnalysis A = AnalyseWave(Mp3);
        const TWaveColumns C = WaveColumns(A, TWaveArea{1000, 133}, 0);
        const double Mine = double(T.nsecsElapsed()) * 1e-9;
        benchmark::DoNotOptimize(C.data());
        Measured = Measured && A.Ok && A.Measured;
        T.restart();
        BenchAudio::Run(QStringLiteral("ffmpeg"), {QStringLiteral("-nostats"), QStringLiteral("-hide_banner"),
                                                  QStringLiteral("-i"), Mp3, QStringLiteral("-af"),
                                                  QStringLiteral("ebur128"), QStringLiteral("-f"),
                                                  QStringLiteral("null"), QStringLiteral("-")});
        const double Ff = double(T.nsecsElapsed()) * 1e-9;
        Ours += Mine;
        Theirs += Ff;
        State.SetIterationTime(Mine);
    }
    if (!Measured)
        State.SkipWithError("the file was not measured");
    const double N = double(State.iterations());
    State.counters["ours_s"] = Ours / N;
    State.counters["ffmpeg_s"] = Theirs / N;
    State.counters["ratio_ours_to_ffmpeg"] = Ours / Theirs;
}
BENCHMARK(BM_WavePeaksAndLoudness4MinMp3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

void BM_WaveColumnsForANewWidth(benchmark::State &State)
{
    const QString Mp3 = BenchAudio::Mp3Fixture(*Dir, 240);
    if (Mp3.isEmpty()) {
        State.SkipWithError("sox or lame missing");
        return;
    }
    const TWaveAnalysis A = AnalyseWave(Mp3);
    int W = 800;
    for (auto _ : State) {
        const TWaveColumns C = WaveColumns(A, TWaveArea{W, 133}, 3.5);
        benchmark::DoNotOptimize(C.data());
        W = W == 800 ? 1920 : 800;
    }
}
BENCHMARK(BM_WaveColumnsForANewWidth)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication App(argc, argv);
    QTemporaryDir D;
    Dir = &D;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
