// The handler names the main window runs by text (its layout, the key
// control's names) whose concern is not built yet. Each concern, when it
// lands, registers its handlers (SetHandler) and takes its names off this
// list in the same change; the wiring test fails on a name that is neither
// registered nor listed here, and on a listed name that is registered. When
// every concern is built the list is empty and goes away. Running a listed
// name logs an ERROR once and says "not available yet" (THandlerTable::Run).
// One name a line, so that taking one off is a one-line change.
#include "handlertable.h"

const QStringList &NotYetBuiltHandlers() {
    static const QStringList names = {
        // Keys
    };
    return names;
}
