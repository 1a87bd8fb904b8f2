#pragma once
// What the profile routines of the main window reach outside it: the host
// probe (on a pool thread) and the main track-database connection (on the
// main thread). Tests put a fake in its place.

#include <QString>
#include <functional>
#include <memory>

class TDBConnection;

class IProfileLinks {
public:
    virtual ~IProfileLinks() = default;
    // Pool thread. True when a connect is worth trying; an empty host is.
    virtual bool HostUsable(const QString &Host, int Port) = 0;
    virtual void DBDisconnect() = 0;
    virtual bool DBConnected() = 0;
    // Connects with the profile's client library SqlLib (updated to the one
    // that worked); *LibChanged says whether the profile should store it.
    virtual bool DBConnect(const QString &Host, const QString &Port, const QString &Database, const QString &User,
                           const QString &Password, QString &SqlLib, bool *LibChanged) = 0;
};

// The real links over the given main database connection (not owned).
std::shared_ptr<IProfileLinks> MakeProfileLinks(TDBConnection *Connection);
// Tests make every new main window use their links; an empty function
// restores the real ones.
void SetProfileLinksFactoryForTests(std::function<std::shared_ptr<IProfileLinks>(TDBConnection *)> Factory);
std::shared_ptr<IProfileLinks> CreateProfileLinks(TDBConnection *Connection);
