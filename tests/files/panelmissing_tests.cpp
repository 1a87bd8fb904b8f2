// A panel's folder whose listing fails is said missing only when a listing
// of its parent, read whole, lacks it: a passing failure, a parent that
// cannot be listed or one with lines that could not be read keep the panel's
// folder (a category panel's is part of its preset).
#include "files/panellisting.h"
#include "support/memfileserver.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

namespace {

// A server in memory whose listings of some folders fail, and whose
// listings of others hold a line that could not be read.
class TFlakySession : public TMemFileSession {
public:
    using TMemFileSession::TMemFileSession;
    QStringList Failing;
    QStringList Gappy;
    bool List(const QString &Dir, TRemoteEntries &Entries) override {
        QString d = Dir;
        while (d.size() > 1 && d.endsWith(QLatin1Char('/')))
            d.chop(1);
        FGaps = {};
        if (Failing.contains(d))
            return false;
        if (Gappy.contains(d))
            FGaps.NotUtf8 = 1;
        return TMemFileSession::List(Dir, Entries);
    }
    TListingGaps LastListingGaps() const override { return FGaps; }
    QString StateTag() const override { return Tag; }
    QString Tag = QStringLiteral("P|");

private:
    TListingGaps FGaps;
};

TEST(PanelListing, AFolderIsMissingOnlyWhenItsParentReadWholeLacksIt) {
    const struct {
        const char *What;
        bool ParentHasIt;
        bool ParentFails;
        bool ParentPartial;
        bool Missing;
    } cases[] = {
        {"listing failed, parent shows it", true, false, false, false},
        {"listing failed, parent read whole lacks it", false, false, false, true},
        {"listing failed, parent cannot be listed", false, true, false, false},
        {"listing failed, parent read in part lacks it", false, false, true, false},
    };
    for (const int mode : {fmPassive, fmSFTP}) {
        for (const auto &c : cases) {
            TMemServer server;
            server.Put("/music/a.mp3", "a");
            if (c.ParentHasIt)
                server.MakeDir("/music/jingles");
            TFlakySession s(server);
            s.Tag = mode == fmSFTP ? QStringLiteral("S|") : QStringLiteral("P|");
            s.Failing << "/music/jingles";
            if (c.ParentFails)
                s.Failing << "/music";
            if (c.ParentPartial)
                s.Gappy << "/music";
            TFileServerSettings fs;
            fs.Mode = mode;
            fs.FTPRoot = "/";
            const TLoadDirResult r = ListPanelDir(s, fs, "/music/jingles", TPanelKind::Jingle, "/music/jingles");
            EXPECT_FALSE(r.Ok) << c.What << " mode " << mode;
            EXPECT_EQ(r.Missing, c.Missing) << c.What << " mode " << mode;
            // A folder not known to be missing stays the panel's.
            if (!c.Missing) {
                EXPECT_FALSE(r.SetDir) << c.What << " mode " << mode;
            }
        }
    }
}

} // namespace
