/*
 * Forwards host probes and connection calls to a track-database link that it does not own, and
 * lets a replaceable factory decide which implementation CreateProfileLinks hands out.
 */
#include "profilelinks.h"

#include "core/db/hostprobe.h"

namespace {
class TProfileLinks : public IProfileLinks {
public:
    explicit TProfileLinks(TTrackDbLink *L) : FLink(L) {}
    bool HostUsable(const QString &Host, int Port) override {
        // A host of blanks only counts as empty too and skips the probe.
        if (Host.trimmed().isEmpty())
            return true;
        try {
            return ::HostUsable(Host, Port, HostProbeTimeoutMs);
        } catch (...) {
            // A probe that throws counts as an unusable host, so the exception stops here.
            return false;
        }
    }
    void DBDisconnect() override {
        if (FLink)
            FLink->Disconnect();
    }
    bool DBConnected() override { return FLink && FLink->Connected(); }
    void DBConnect(const TDBProfile &Profile, QObject *Context,
                   std::function<void(const TDBConnectAnswer &)> Done) override {
        // Without a link nothing is started and Done is not called.
        if (FLink)
            FLink->Connect(Profile, Context, std::move(Done));
    }

private:
    TTrackDbLink *FLink;
};
} // namespace

std::shared_ptr<IProfileLinks> MakeProfileLinks(TTrackDbLink *Link) { return std::make_shared<TProfileLinks>(Link); }

namespace {
std::function<std::shared_ptr<IProfileLinks>(TTrackDbLink *)> &Factory() {
    // Starts empty, which makes CreateProfileLinks fall back to the real links.
    static std::function<std::shared_ptr<IProfileLinks>(TTrackDbLink *)> f;
    return f;
}
} // namespace

void SetProfileLinksFactoryForTests(std::function<std::shared_ptr<IProfileLinks>(TTrackDbLink *)> F) {
    Factory() = std::move(F);
}

std::shared_ptr<IProfileLinks> CreateProfileLinks(TTrackDbLink *Link) {
    return Factory() ? Factory()(Link) : MakeProfileLinks(Link);
}
