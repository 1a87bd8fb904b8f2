// Filling the on-air list with 5,000 entries and one playback refresh on it.
#include "../onairfixtures.h"
#include "backend/backendtypes.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainstate.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <memory>

namespace {
using BenchOnAir::MakeList;

struct TEnv {
    TProgramDir Dir;
    TScriptedDialogs Dialogs;
    std::unique_ptr<TMainForm> Form;
    TEnv() {
        ResetMainState();
        Form = std::make_unique<TMainForm>();
        Form->Timer1->stop();
    }
};

// Into an empty list, every time.
void BM_FillOnAirList5000(benchmark::State &State) {
    TEnv env;
    const TPlaylistData d = MakeList(5000);
    OnAirPos = 2500;
    for (auto _ : State) {
        State.PauseTiming();
        env.Form->OnAirList->clear();
        State.ResumeTiming();
        env.Form->OnAir_FillList(env.Form->OnAirList, d, false);
    }
    State.counters["rows"] = env.Form->OnAirList->topLevelItemCount();
    State.counters["peak_rss_kb"] = double(PeakRssKb());
}
BENCHMARK(BM_FillOnAirList5000)->Unit(benchmark::kMillisecond);

// The list as it is, with the playing entry one further each time: the rows
// are updated in place.
void BM_RefillOnAirList5000Changed(benchmark::State &State) {
    TEnv env;
    const TPlaylistData d = MakeList(5000);
    OnAirPos = 2500;
    env.Form->OnAir_FillList(env.Form->OnAirList, d, false);
    for (auto _ : State) {
        OnAirPos = OnAirPos == 2500 ? 2501 : 2500;
        env.Form->OnAir_FillList(env.Form->OnAirList, d, false);
    }
}
BENCHMARK(BM_RefillOnAirList5000Changed)->Unit(benchmark::kMillisecond);

// A refresh that changes nothing.
void BM_RefillOnAirList5000Unchanged(benchmark::State &State) {
    TEnv env;
    const TPlaylistData d = MakeList(5000);
    OnAirPos = 2500;
    env.Form->OnAir_FillList(env.Form->OnAirList, d, false);
    for (auto _ : State)
        env.Form->OnAir_FillList(env.Form->OnAirList, d, false);
}
BENCHMARK(BM_RefillOnAirList5000Unchanged)->Unit(benchmark::kMillisecond);

void BM_PlaybackRefresh5000(benchmark::State &State) {
    TEnv env;
    OnAirPos = 1;
    env.Form->OnAir_FillList(env.Form->OnAirList, MakeList(5000), false);
    TPlaybackData p;
    p.Curr.FileName = QStringLiteral("D:\\Music\\Pop\\Artist 2499 - Title 2499.mp3");
    p.Curr.CastTitle = QStringLiteral("Artist 2499 - Title 2499");
    p.Len = QStringLiteral("180000");
    p.Pos = QStringLiteral("10000");
    p.PlaylistPos = QStringLiteral("2500");
    p.State = QStringLiteral("play");
    for (auto _ : State) {
        OnAirPos = 2499;
        env.Form->OnAir_ShowPlaybackInfo(p, false);
    }
    State.counters["peak_rss_kb"] = double(PeakRssKb());
}
BENCHMARK(BM_PlaybackRefresh5000)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
