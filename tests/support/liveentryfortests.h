#pragma once
// The tests' lists make on-air entries as the on-air list makes them, from
// a row of the list as shown.

#include "onair/livetarget.h"

struct TLiveEntryForTests {
    static TLiveEntry Make(const QStringList &Shown, int Row, const QString &Index, const QString &Caption,
                           TLiveEntry::TRun Run = TLiveEntry::ToCome) {
        return TLiveEntry(TLiveEntry::TChoice(), Shown, Row, Index, Caption, Run);
    }
};
