// Planted breach (the doors check must find it): a playout control made
// outside the on-air routine, its maker taken as a value.
#include "backend/radiobossbackend.h"

void PlantedPlayoutMade() {
    auto make = &CreatePlayout;
    if (IPlayoutControlPtr c = make (bkRadioBOSS))
        c->MoveEntry(4, 5, tgMain);
}
