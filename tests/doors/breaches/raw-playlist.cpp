// Planted breach (the doors check must find it): the raw playlist commands
// reached past the backend's private folder by a relative path.
#define KV_BACKEND_OWN
#include "../../../src/backend/private/bossplaylist.h"

void PlantedRawPlaylist() { BOSS_DelPlayEntry(QStringLiteral("5"), false); }
