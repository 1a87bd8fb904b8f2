// Planted breach (the doors check must find it): the RadioBOSS control named
// outside the backend.
#define KV_BACKEND_OWN
#include "../../../src/backend/private/radiobosscontrol.h"

void PlantedControl(IPlayoutControl *C) {
    if (auto *r = dynamic_cast<TRadioBOSSControl *>(C))
        r->SendCommand(QStringLiteral("clearplaylist"), tgMain);
}
