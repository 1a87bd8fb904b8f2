#pragma once
// The program's keeper of scheduler edits that no window holds: registered
// with the program's end, which keeps them as copies when nobody is there to
// ask, and written into the copies' folder at once when a write of one was
// refused or got no answer after its window closed.

#include "scheduler/schedcontext.h"

class TSchedEndCopies : public ISchedCopies {
public:
    std::shared_ptr<void> Hold(std::function<QByteArray()> Content, std::function<void()> Kept) override;
    QString Keep(const QByteArray &Content) override;
    // The one the scheduler windows use when their opener gives none.
    static ISchedCopies &Program();
};
