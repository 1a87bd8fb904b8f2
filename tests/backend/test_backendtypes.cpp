/*
 * Checks how a backend kind is read from text, allowed by the INI file and turned into playout and
 * control objects. The active kind, the launchpad switch and the registered controls outlast a
 * single test. Tests that change them therefore set them back at the end, so that later ones start
 * from the same state.
 */
#include "backend/backendtypes.h"
#include "backend/radiobossbackend.h"
#include "platform/appdirs.h"
#include "support/testsupport.h"

// The whole word must match: a shorter or longer one falls back to bkRadioBOSS, as does empty
// text.
TEST(BackendKind, KindFromTextIgnoresCaseAndBlanksOnly) {
    const struct {
        const char *Text;
        TBackendKind Kind;
    } cases[] = {{"  QUORVEL ", bkQuorvel}, {"quorvel", bkQuorvel}, {"RadioBOSS", bkRadioBOSS},
                 {"", bkRadioBOSS},         {"quor", bkRadioBOSS},  {"quorvels", bkRadioBOSS}};
    for (const auto &c : cases)
        EXPECT_EQ(KindFromText(QString::fromUtf8(c.Text)), c.Kind) << c.Text;
}

// SetActiveKind returns the kind that is now in force, which need not be the one asked for. The
// file is rewritten between calls, and the change from 0 to 1 must take effect without a restart.
TEST(BackendKind, QuorvelOnlyWithTheExperimentalSwitch) {
    TProgramDir dir;
    const QString ini = AppDirs::MainIniPath();
    EXPECT_EQ(SetActiveKind(bkQuorvel), bkRadioBOSS); // no INI file
    EXPECT_EQ(ActiveKind(), bkRadioBOSS);
    dir.WriteText(QStringLiteral("Kalvora.ini"), QStringLiteral("[Init]\nLanguage=de\n"));
    EXPECT_EQ(SetActiveKind(bkQuorvel), bkRadioBOSS); // no [Experimental]
    dir.WriteText(QStringLiteral("Kalvora.ini"), QStringLiteral("[Experimental]\nQuorvelOnair=0\n"));
    EXPECT_EQ(SetActiveKind(bkQuorvel), bkRadioBOSS);
    dir.WriteText(QStringLiteral("Kalvora.ini"), QStringLiteral("[Experimental]\nQuorvelOnair=1\n"));
    EXPECT_EQ(SetActiveKind(bkQuorvel), bkQuorvel);
    EXPECT_EQ(ActiveKind(), bkQuorvel);
    EXPECT_EQ(SetActiveKind(bkRadioBOSS), bkRadioBOSS);
    // The main INI still has the switch on, so this shows that the path passed in decides.
    EXPECT_EQ(EffectiveKind(bkQuorvel, dir.File(QStringLiteral("missing.ini"))), bkRadioBOSS);
}

TEST(BackendKind, TargetsAndSwitches) {
    EXPECT_EQ(TargetOf(true), tgLocal);
    EXPECT_EQ(TargetOf(false), tgMain);
    EXPECT_TRUE(IsLocal(tgLocal));
    EXPECT_FALSE(IsLocal(tgMain));
    EXPECT_FALSE(LaunchpadOn());
    SetLaunchpadOn(true);
    EXPECT_TRUE(LaunchpadOn());
    SetLaunchpadOn(false);
}

TEST(Backend, PlayoutObjectsAndCaps) {
    EXPECT_EQ(CreatePlayout(bkQuorvel), nullptr);
    const auto a = CreatePlayout(bkRadioBOSS), b = CreatePlayout(bkRadioBOSS);
    ASSERT_TRUE(a && b);
    // CreatePlayout makes a new object per call, while the backend keeps handing out the same one.
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(GetBackend()->Playout().get(), GetBackend()->Playout().get());
    EXPECT_EQ(a->Kind(), bkRadioBOSS);
    // Relies on the capabilities being numbered without gaps from bcPlaylist to bcRelay.
    for (int c = bcPlaylist; c <= bcRelay; ++c)
        EXPECT_TRUE(a->Caps().contains(TBackendCap(c)));
}

namespace {
// Finds and converts nothing; the test below only cares which object it gets.
class TNullTags : public ITagControl {
public:
    bool Read(const QString &, QStringList *, TTarget) override { return false; }
    bool ReadBlob(const QString &, TTagBlob *, TTarget) override { return false; }
    bool WriteBlob(const QString &, const TTagBlob *, QString &, TTarget) override { return false; }
    QString Value(const QStringList *, const QString &) override { return {}; }
    bool Has(const QStringList *, const QString &) override { return false; }
    bool Unavailable(const QStringList *, const QString &) override { return true; }
    QString AttrOf(const QString &) override { return {}; }
    bool ToFloat(const QString &, double &) override { return false; }
    QString FromFloat(double, const QString &) override { return {}; }
};
} // namespace

TEST(Backend, RegisteredControlsAreCreatedOnceAndShared) {
    int made = 0;
    RegisterBackendControls({nullptr, nullptr, [&made] {
                                 ++made;
                                 return std::make_shared<TNullTags>();
                             }});
    // The slots left null yield no control.
    EXPECT_EQ(GetBackend()->Scheduler(), nullptr);
    const auto t1 = GetBackend()->Tags();
    const auto t2 = GetBackend()->Tags();
    EXPECT_TRUE(t1);
    EXPECT_EQ(t1.get(), t2.get());
    EXPECT_EQ(made, 1);
    // The factory holds a reference to the local made, so it must be unregistered before the test
    // returns.
    RegisterBackendControls({});
}
