// Expanding a week of 500 events, and reading a 500-event scheduler list.

#include "backend/scheduler/schedevent.h"
#include "backend/scheduler/schedevents.h"
#include "backend/scheduler/schedoccurrences.h"

#include <benchmark/benchmark.h>

namespace {
// 500 events of the kinds a station has: hourly jingles, daily shows, weekday
// ads with repeats, dated specials.
void MakeEvents(TSchedEvents &Evs) {
    // The index alone decides each event, so every run measures the same data. The switch on i % 4
    // gives 125 events of each kind.
    for (int i = 0; i < 500; ++i) {
        auto *ev = Evs.Add(new TSchedEvent);
        ev->Put(QStringLiteral("Id"), QString::number(i + 1));
        ev->Put(QStringLiteral("TaskName"), QStringLiteral("Event %1").arg(i));
        ev->Put(QStringLiteral("EnabledEvent"), QStringLiteral("True"));
        ev->Put(QStringLiteral("FileName"), i % 3 ? QStringLiteral("E:\\Jingles\\j%1.mp3").arg(i) : QStringLiteral("cmd stop"));
        // The day stays within 1 to 28 and the hour within 0 to 23, so the date is valid for every
        // i: i = 30 gives 2025-03-03 06:15:00.
        ev->Put(QStringLiteral("Time"), QStringLiteral("2025-03-%1 %2:15:00").arg(1 + i % 28, 2, 10, QLatin1Char('0')).arg(i % 24, 2, 10, QLatin1Char('0')));
        switch (i % 4) {
        case 0:
            ev->Put(QStringLiteral("TimeType"), QStringLiteral("1"));
            ev->Put(QStringLiteral("Hours"), QString(24, u'1'));
            ev->Put(QStringLiteral("Minutes"), QStringLiteral("0;30"));
            break;
        case 1:
            ev->Put(QStringLiteral("UseDaysOfWeek"), QStringLiteral("True"));
            ev->Put(QStringLiteral("Days"), QStringLiteral("0111110"));
            ev->Put(QStringLiteral("bRepeat"), QStringLiteral("True"));
            ev->Put(QStringLiteral("nRepeat"), QStringLiteral("4"));
            ev->Put(QStringLiteral("nRepeatPer"), QStringLiteral("15"));
            break;
        case 2:
            ev->Put(QStringLiteral("UseDate"), QStringLiteral("True"));
            break;
        default:
            ev->Put(QStringLiteral("Above"), QStringLiteral("True"));
            break;
        }
    }
}
} // namespace

// The events are built once, before the timed loop, and are then expanded over Monday 3 March to
// the last second of Sunday 9 March.
static void BM_ExpandWeek500Events(benchmark::State &State) {
    TSchedEvents evs;
    MakeEvents(evs);
    const QDateTime from(QDate(2025, 3, 3), QTime(0, 0));
    const QDateTime to(QDate(2025, 3, 9), QTime(23, 59, 59));
    for (auto _ : State) {
        // A new list starts each round from the same empty state; making and freeing it counts in
        // the measured time.
        TSchedOccurrences list;
        benchmark::DoNotOptimize(ExpandEvents(&evs, from, to, &list));
    }
}
BENCHMARK(BM_ExpandWeek500Events)->Unit(benchmark::kMillisecond);

static void BM_ParseList500Events(benchmark::State &State) {
    TSchedEvents evs;
    MakeEvents(evs);
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<items>\r\n");
    for (int i = 0; i < evs.Count(); ++i) {
        // The ampersand and the quotes need escaping in an XML attribute, so the text is not made
        // of plain values only.
        evs[i]->Put(QStringLiteral("DTMFString"), QStringLiteral("a&b \"c\""));
        // Forty more attributes on each event add 20,000 to the text as a whole.
        for (int k = 0; k < 40; ++k)
            evs[i]->Put(QStringLiteral("Attr%1").arg(k), QStringLiteral("False"));
        text += evs[i]->ToXML() + QStringLiteral("\r\n");
    }
    text += QStringLiteral("</items>\r\n");
    for (auto _ : State) {
        TSchedEvents parsed;
        benchmark::DoNotOptimize(ParseSchedList(text, &parsed));
    }
    // size() counts UTF-16 code units of two bytes each, so the rate is for the text in memory,
    // not for a UTF-8 file.
    State.SetBytesProcessed(State.iterations() * text.size() * 2);
}
BENCHMARK(BM_ParseList500Events)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
