// The scheduler windows with 1,000 events: filling the event list (the
// listing handed over, the old one freed, the rows, the list widget, the
// column fit), and one week's expansion with its conflict marks.

#include "backend/scheduler/schedevent.h"
#include "backend/scheduler/schedevents.h"
#include "core/texts/texts.h"
#include "scheduler/fakesched.h"
#include "scheduler/schedweekstate.h"
#include "scheduler/ui/schedform.h"
#include "support/testsupport.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {
// A station's 1,000 events with every attribute the playout system lists:
// 600 shows and ads on chosen weekdays, 200 dated specials, 150 daily
// events repeated three times, 50 hourly jingles. Their starts crowd the
// day (every 37 minutes of the day taken in turn), so that many file
// starts come within 30 s of another and are marked.
void MakeEvents(TSchedEvents &Evs) {
    for (int i = 0; i < 1000; ++i) {
        auto *ev = Evs.Add(new TSchedEvent);
        ev->Put(QStringLiteral("Id"), QString::number(i + 1));
        ev->Put(QStringLiteral("TaskName"), QStringLiteral("Event %1").arg(i));
        ev->Put(QStringLiteral("GroupName"), i % 5 ? QStringLiteral("Shows") : QStringLiteral("Ads [#FF8000]"));
        ev->Put(QStringLiteral("FileName"), i % 7 ? QStringLiteral("E:\\Shows\\s%1.mp3\r\nE:\\Jingles\\out.mp3").arg(i)
                                                  : QStringLiteral("http://stream.example/live?token=%1").arg(i));
        const int minuteOfDay = (i * 37) % 1440;
        ev->Put(QStringLiteral("Time"), QStringLiteral("2025-03-%1 %2:%3:00")
                                            .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                            .arg(minuteOfDay / 60, 2, 10, QLatin1Char('0'))
                                            .arg(minuteOfDay % 60, 2, 10, QLatin1Char('0')));
        ev->Put(QStringLiteral("EnabledEvent"), i % 11 ? QStringLiteral("True") : QStringLiteral("False"));
        ev->Put(QStringLiteral("TimeType"), QStringLiteral("0"));
        ev->Put(QStringLiteral("UseDate"), QStringLiteral("False"));
        ev->Put(QStringLiteral("UseDaysOfWeek"), QStringLiteral("False"));
        ev->Put(QStringLiteral("Days"), QStringLiteral("1111111"));
        if (i < 600) {
            ev->Put(QStringLiteral("UseDaysOfWeek"), QStringLiteral("True"));
            ev->Put(QStringLiteral("Days"), i % 2 ? QStringLiteral("0111110") : QStringLiteral("1000001"));
        } else if (i < 800) {
            ev->Put(QStringLiteral("UseDate"), QStringLiteral("True"));
        } else if (i < 950) {
            ev->Put(QStringLiteral("bRepeat"), QStringLiteral("True"));
            ev->Put(QStringLiteral("RepeatLimit"), QStringLiteral("True"));
            ev->Put(QStringLiteral("nRepeat"), QStringLiteral("3"));
            ev->Put(QStringLiteral("nRepeatPer"), QStringLiteral("20"));
        } else {
            ev->Put(QStringLiteral("TimeType"), QStringLiteral("1"));
            ev->Put(QStringLiteral("Hours"), QString(24, u'1'));
            ev->Put(QStringLiteral("Minutes"), QString::number(i % 60));
        }
        for (int k = 0; k < 45; ++k)
            ev->Put(QStringLiteral("Attr%1").arg(k), QStringLiteral("False"));
    }
}

// The listing handed over as the playout layer's parser hands it over: new
// events, made beforehand, so that the benchmark measures the window's fill.
class TReadySched : public TFakeSched {
public:
    std::vector<std::unique_ptr<TSchedEvent>> Ready;
    void Prepare() {
        Ready.clear();
        for (int i = 0; i < Events.Count(); ++i) {
            Ready.push_back(std::make_unique<TSchedEvent>());
            Ready.back()->Assign(Events[i]);
        }
    }
    bool List(TSchedEvents *Out, const TSchedStation &T) override {
        if (Ready.empty())
            return TFakeSched::List(Out, T);
        Out->Clear();
        for (auto &ev : Ready)
            Out->Add(ev.release());
        Ready.clear();
        return true;
    }
};

class TQuietVoice : public ISchedVoice {
public:
    void Announce(const QString &) override {}
    void Report(const QString &) override {}
    void SayNew(const QString &) override {}
};

struct TEnv {
    TProgramDir Dir;
    TScriptedDialogs Dialogs;
    TQuietVoice Voice;
    std::shared_ptr<TReadySched> Sched = std::make_shared<TReadySched>();
    TSchedContext Ctx;
    TEnv() {
        Dir.InstallLanguageFiles();
        LoadTransTable(QStringLiteral("de"));
        MakeEvents(Sched->Events);
        Ctx.Scheduler = [this] { return Sched; };
        Ctx.Voice = &Voice;
        Ctx.Dialogs = &Dialogs;
    }
};

// The event list refilled as F5 does, the selection kept: the old listing
// freed, the rows made, the list widget filled, the columns fitted.
void BM_FillSchedList1000(benchmark::State &State) {
    TEnv env;
    TSchedForm form(env.Ctx);
    form.show();
    for (auto _ : State) {
        State.PauseTiming();
        env.Sched->Prepare();
        State.ResumeTiming();
        // The listing comes from a worker: the fill is timed from the request to the filled list.
        form.ReloadSchedEvents();
        while (form.State().Busy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    State.counters["rows"] = form.State().Rows().size();
}
BENCHMARK(BM_FillSchedList1000)->Unit(benchmark::kMillisecond);

// One week's starts and conflict marks from the listed events.
void BM_WeekExpandAndMark1000(benchmark::State &State) {
    TEnv env;
    TSchedWeekState week(env.Ctx, false);
    week.SetMonday(QDate(2025, 3, 3));
    // The listing comes from a worker.
    week.LoadWeek();
    while (week.Busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!week.Loaded()) {
        State.SkipWithError("the week could not be listed");
        return;
    }
    for (auto _ : State)
        week.Expand();
    State.counters["starts"] = week.Count();
    State.counters["marked"] = week.MarkedCount();
}
BENCHMARK(BM_WeekExpandAndMark1000)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
