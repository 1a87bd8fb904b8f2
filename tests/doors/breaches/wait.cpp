// Planted breach (the doors check must find it): a thread joined outside
// core/threadwait.h.
#include <thread>

void PlantedJoin() {
    std::thread t([] {});
    t.join ();
}
