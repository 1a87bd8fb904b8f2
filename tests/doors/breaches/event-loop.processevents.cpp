// Planted breach (the doors check must find it): events handled in a loop
// until something is done, a nested event loop by hand.
#include <QCoreApplication>

#include <functional>

void PlantedProcessEventsLoop(const std::function<bool()> &Done) {
    while (!Done())
        QCoreApplication::processEvents();
}
