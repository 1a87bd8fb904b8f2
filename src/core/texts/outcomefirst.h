#pragma once
// While one lives, a focus change is not said at once: the control that
// gets the focus is said once it ends, after what the action said
// meanwhile (a button the outcome disables hands its focus on, and that
// line would otherwise come first or cut the outcome off).

#include "core/texts/status.h"

class TOutcomeFirst {
public:
    TOutcomeFirst() { DeferFocusSpeech(true); }
    ~TOutcomeFirst() { DeferFocusSpeech(false); }
    TOutcomeFirst(const TOutcomeFirst &) = delete;
    TOutcomeFirst &operator=(const TOutcomeFirst &) = delete;
};
