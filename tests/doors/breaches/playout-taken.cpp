// Planted breach (the doors check must find it): the backend's playout
// control taken outside the backend, with a blank before the parentheses.
#include "backend/radiobossbackend.h"

void PlantedPlayoutTaken() {
    if (IBackendPtr b = GetBackend())
        b->Playout ()->DeleteEntry(QStringLiteral("5"), tgMain);
}
