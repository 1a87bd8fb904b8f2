// Scheduler events from a list answer, expanded over two weeks: whatever the
// attributes say, the expansion ends, gives valid times and is sorted.
#include "backend/scheduler/schedevents.h"
#include "backend/scheduler/schedoccurrences.h"
#include "core/log.h"
#include "fuzzcommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    static const bool quiet = [] {
        SetLogFileName(QStringLiteral("/dev/null"));
        return true;
    }();
    (void)quiet;
    TSchedEvents events;
    ParseSchedList(FuzzText(Data, Size), &events);
    const QDateTime from(QDate(2025, 3, 24), QTime(0, 0));
    const QDateTime to(QDate(2025, 4, 6), QTime(23, 59, 59));
    TSchedOccurrences list;
    const int n = ExpandEvents(&events, from, to, &list);
    FUZZ_CHECK(n == list.size());
    FUZZ_CHECK(n <= events.Count() * 500);
    for (qsizetype i = 0; i < list.size(); ++i) {
        FUZZ_CHECK(list[i].Start.isValid());
        if (i > 0)
            FUZZ_CHECK(list[i - 1].WallKey <= list[i].WallKey);
    }
    return 0;
}
