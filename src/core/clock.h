#pragma once
// The clock seam: code that waits, remembers or schedules by time asks an
// IClock, so tests advance time instead of sleeping.

#include <QDateTime>
#include <QElapsedTimer>

class IClock {
public:
    virtual ~IClock() = default;
    // Monotonic milliseconds (not affected by changes of the wall clock).
    virtual qint64 MonotonicMs() const = 0;
    // Wall-clock local time.
    virtual QDateTime Now() const = 0;
};

class TSystemClock : public IClock {
public:
    TSystemClock() { FTimer.start(); }
    qint64 MonotonicMs() const override { return FTimer.elapsed(); }
    QDateTime Now() const override { return QDateTime::currentDateTime(); }

private:
    QElapsedTimer FTimer;
};

// The program-wide clock; tests install a fake and restore it.
IClock &Clock();
void SetClockForTests(IClock *C); // nullptr restores the system clock
