#pragma once
// Turns SIGTERM and SIGINT (log-out, shutdown, Ctrl+C in a terminal) into a
// call on the main thread, so the program closes through its normal path.

#include <QObject>
#include <functional>

class QSocketNotifier;

class TTermSignal : public QObject {
public:
    explicit TTermSignal(std::function<void()> OnSignal, QObject *Parent = nullptr);
    ~TTermSignal() override;

private:
    std::function<void()> FOnSignal;
    QSocketNotifier *FNotifier = nullptr;
};
