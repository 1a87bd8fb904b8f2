// Filling the on-air list with 5,000 entries and one playback refresh on it.
#include "../onairfixtures.h"
#include "backend/backendtypes.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainstate.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QItemSelectionModel>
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

// Another hand's insert near the top while the presenter has rows chosen:
// the chosen rows, the current and the top row are found again in the list
// as read now. Arg: the rows selected (spread over the list).
void BM_RefillOnAirList5000Selected(benchmark::State &State) {
    TEnv env;
    const TPlaylistData was = MakeList(5000);
    TPlaylistData now = was;
    TPlayEntry in = was.Entries[0];
    in.FileName = QStringLiteral("D:\\Music\\Pop\\Another hand.mp3");
    now.Entries.insert(10, in);
    for (int i = 0; i < now.Entries.size(); ++i)
        now.Entries[i].Index = QString::number(i + 1);
    OnAirPos = 1;
    QTreeWidget *l = env.Form->OnAirList;
    const int chosen = int(State.range(0));
    int kept = 0;
    for (auto _ : State) {
        State.PauseTiming();
        l->clear();
        env.Form->OnAir_FillList(l, was, false);
        // As the presenter chooses them: every row (Ctrl+A) as one range,
        // rows apart each as its own.
        QItemSelection sel;
        const int step = qMax(1, 5000 / chosen);
        if (step == 1)
            sel.select(l->model()->index(0, 0), l->model()->index(chosen - 1, 0));
        for (int r = 0, k = 0; step > 1 && r < 5000 && k < chosen; r += step, ++k)
            sel.select(l->model()->index(r, 0), l->model()->index(r, 0));
        l->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        l->selectionModel()->setCurrentIndex(l->model()->index(2500, 0), QItemSelectionModel::NoUpdate);
        State.ResumeTiming();
        env.Form->OnAir_FillList(l, now, false);
        kept = int(l->selectionModel()->selectedRows().size());
    }
    State.counters["kept"] = kept;
}
BENCHMARK(BM_RefillOnAirList5000Selected)->Arg(1)->Arg(100)->Arg(5000)->Unit(benchmark::kMillisecond);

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
