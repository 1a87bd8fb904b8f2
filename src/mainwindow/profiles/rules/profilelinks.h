#pragma once
// What the profile routines of the main window reach outside it: the host
// probe (on a pool thread) and the main track-database connection (on its
// own thread, core/db/trackdblink.h). Tests put a fake in its place.

#include "core/db/trackdblink.h"

#include <QString>
#include <functional>
#include <memory>

class QObject;

class IProfileLinks {
public:
    virtual ~IProfileLinks() = default;
    // Pool thread. True when a connect is worth trying; an empty host is.
    virtual bool HostUsable(const QString &Host, int Port) = 0;
    virtual void DBDisconnect() = 0;
    // As last known; never waits.
    virtual bool DBConnected() = 0;
    // Connects with the profile (its client library "SQL-Lib" beside); the
    // window never waits: Done gets the outcome on the window's thread while
    // Context lives.
    virtual void DBConnect(const TDBProfile &Profile, QObject *Context,
                           std::function<void(const TDBConnectAnswer &)> Done) = 0;
};

// The real links over the given main database link (not owned).
std::shared_ptr<IProfileLinks> MakeProfileLinks(TTrackDbLink *Link);
// Tests make every new main window use their links; an empty function
// restores the real ones.
void SetProfileLinksFactoryForTests(std::function<std::shared_ptr<IProfileLinks>(TTrackDbLink *)> Factory);
std::shared_ptr<IProfileLinks> CreateProfileLinks(TTrackDbLink *Link);
