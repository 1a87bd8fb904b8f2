#pragma once
// The main connection to the track database, on a thread of its own. A
// connection belongs to the thread that opened it, and every statement on it
// may wait on the server (up to its time-outs): so the window never holds
// the connection. It hands work to the link; the work runs in order on the
// link's thread with the one main connection, and its answer comes back on
// the window's thread, only while the receiver still lives.
//
// Workers that need the database at the same time open connections of
// their own from Settings().

#include "dbconnection.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class QThread;

// A profile's track database, as the connect needs it.
struct TDBProfile {
    QString Host, Port, Database, User, Password;
    QString SqlLib; // the profile's "SQL-Lib"
};

// How a connect ended, handed to the window.
struct TDBConnectAnswer {
    bool Connected = false;
    bool SqlLibChanged = false;
    QString SqlLib;
};

class TTrackDbLink {
public:
    TTrackDbLink();
    // Ends the link's thread; a statement that still waits on a stalled
    // server is not waited for longer than a short bound (the thread is
    // left to end on its own).
    ~TTrackDbLink();
    TTrackDbLink(const TTrackDbLink &) = delete;
    TTrackDbLink &operator=(const TTrackDbLink &) = delete;

    // The connection's state as last known; never waits.
    bool Connected() const { return FConnected->load(); }
    // The settings it was last given (empty when none): workers open their
    // own connections with them.
    TDBSettings Settings() const;
    QString Server() const { return Settings().Params.value(QStringLiteral("Server")); }
    // The profile of the connect on its way or last made (empty after
    // Disconnect): while a connect runs, Settings() is empty, yet a server
    // is set.
    TDBProfile Asked() const;

    // Connects with the profile; Done gets the outcome on the window's thread
    // while Context lives. The connect before it is closed first; requests
    // run in the order they were made.
    void Connect(const TDBProfile &Profile, QObject *Context, std::function<void(const TDBConnectAnswer &)> Done);
    // Closes and forgets the server; Connected() is false at once.
    void Disconnect();

    // Runs Work on the link's thread with the connection (opened again once
    // when it went away; null when there is none, with why: empty when no
    // server could be reached), then Done on the window's thread while
    // Context lives. Work takes values only.
    void Run(std::function<void(TDBConnection *Db, const QString &Why)> Work, QObject *Context,
             std::function<void()> Done);
    // Requests handed to the link and not yet answered.
    int Pending() const { return FPending->load(); }

    // Tests and the program's end: runs Work on the link's thread and waits
    // for it (never on the window's thread in the program itself).
    void RunAndWait(const std::function<void(TDBConnection &Db)> &Work);

private:
    struct TState;
    void Post(std::function<void()> Job);
    std::shared_ptr<TState> FState;
    std::shared_ptr<std::atomic<bool>> FConnected = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<int>> FPending = std::make_shared<std::atomic<int>>(0);
    QThread *FThread = nullptr;
    QObject *FWorker = nullptr; // lives on FThread
};
