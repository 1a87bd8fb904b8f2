// Planted breach (the doors check must find it): a nested event loop made
// with new.
#include <QEventLoop>

void PlantedEventLoop() {
    auto *loop = new QEventLoop;
    loop->exec();
    delete loop;
}
