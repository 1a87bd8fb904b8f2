#pragma once
// The now-playing listener: a small TCP server that takes the current title
// from Icecast metadata updates and from the Vorbis comments of Ogg source
// streams, and forwards every new title to the playout system as its cast
// title. One thread per connection, owned by the listener; every request
// must carry the source credentials.

#include "npsettings.h"

#include <QString>
#include <functional>
#include <memory>
#include <thread>

struct TNPShared;

class TNPListener {
public:
    // Sends one new title; runs on a connection thread with the copied settings.
    using TSender = std::function<void(const TNPSettings &Settings, const QString &Title)>;

    // The default sender is SendCastTitle.
    explicit TNPListener(const TNPSettings &Settings, TSender Sender = {});
    ~TNPListener();
    TNPListener(const TNPListener &) = delete;
    TNPListener &operator=(const TNPListener &) = delete;

    // Starts listening; false with Error set when the port cannot be had.
    bool Start(QString *Error);
    // Stops listening at once (the port is free when it returns); the
    // connections end off the caller's thread and their threads are joined
    // there. A connection busy with a playout request ends with that
    // request's own time-out (Settings.StopWaitMs covers it).
    void Stop();
    quint16 Port() const;

    // Sends Title unless it is empty or the same as the last one sent.
    void ReportTitle(const QString &Title);
    QString LastReported() const;

private:
    std::shared_ptr<TNPShared> FShared;
    std::thread FAcceptThread;
};

// Sends Title as the cast title to the instance in Settings (answer not examined).
void SendCastTitle(const TNPSettings &Settings, const QString &Title);

// Tests: the next Count connection threads fail to start, as when the
// system has no threads left.
void NPFailThreadStartsForTests(int Count);
