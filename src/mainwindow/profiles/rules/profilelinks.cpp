#include "profilelinks.h"

#include "core/db/dbconnection.h"
#include "core/db/hostprobe.h"

namespace {
class TProfileLinks : public IProfileLinks {
public:
    explicit TProfileLinks(TDBConnection *C) : FConn(C) {}
    bool HostUsable(const QString &Host, int Port) override {
        if (Host.trimmed().isEmpty())
            return true;
        try {
            return ::HostUsable(Host, Port, HostProbeTimeoutMs);
        } catch (...) {
            return false;
        }
    }
    void DBDisconnect() override {
        if (FConn)
            ::DBDisconnect(*FConn);
    }
    bool DBConnected() override { return FConn && FConn->IsOpen(); }
    bool DBConnect(const QString &Host, const QString &Port, const QString &Database, const QString &User,
                   const QString &Password, QString &SqlLib, bool *LibChanged) override {
        if (!FConn)
            return false;
        const TDBConnectResult r = DBConnectProfile(*FConn, Host, Port, Database, User, Password, SqlLib);
        if (LibChanged)
            *LibChanged = r.SqlLibChanged;
        return r.Connected;
    }

private:
    TDBConnection *FConn;
};
} // namespace

std::shared_ptr<IProfileLinks> MakeProfileLinks(TDBConnection *Connection) {
    return std::make_shared<TProfileLinks>(Connection);
}

namespace {
std::function<std::shared_ptr<IProfileLinks>(TDBConnection *)> &Factory() {
    static std::function<std::shared_ptr<IProfileLinks>(TDBConnection *)> f;
    return f;
}
} // namespace

void SetProfileLinksFactoryForTests(std::function<std::shared_ptr<IProfileLinks>(TDBConnection *)> F) {
    Factory() = std::move(F);
}

std::shared_ptr<IProfileLinks> CreateProfileLinks(TDBConnection *Connection) {
    return Factory() ? Factory()(Connection) : MakeProfileLinks(Connection);
}
