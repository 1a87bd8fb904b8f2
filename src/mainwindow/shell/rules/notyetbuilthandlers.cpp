// The handler names of the main window's layout whose concern is not built
// yet. Each concern, when it lands, registers its handlers (SetHandler) and
// takes its names off this list in the same change; the wiring test fails on
// a bound name that is neither registered nor listed here, and on a listed
// name that is registered. When every concern is built the list is empty and
// goes away. Running a listed name logs an ERROR once (THandlerTable::Run).
#include "handlertable.h"

const QStringList &NotYetBuiltHandlers() {
    static const QStringList names = {
    };
    return names;
}
