// Pre-listening from the rig's file servers: the file comes through the
// player's own background session in each transfer mode (kept open for the
// next file) and plays with its title line.
#include "files/ifilesession.h"
#include "playerfixture.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {
struct TServerCase {
    const char *Name;
    int Mode;
    const char *PortVar;
    bool Ftps;
};
const TServerCase ServerCases[] = {
    {"FtpPassive", fmPassive, "KV_FTP_PORT", false},
    {"FtpActive", fmActive, "KV_FTP_PORT", false},
    {"Ftps", fmPassive, "KV_FTPS_PORT", true},
    {"Sftp", fmSFTP, "KV_SFTP_PORT", false},
};
void PrintTo(const TServerCase &C, std::ostream *Os) { *Os << C.Name; }
class PlayerServers : public ::testing::TestWithParam<TServerCase> {};
} // namespace

TEST_P(PlayerServers, FilePlaysThroughTheServer)
{
    const TServerCase &C = GetParam();
    KV_REQUIRE_RIG(C.PortVar);
    if (!HaveTool(QStringLiteral("lame")))
        GTEST_SKIP() << "lame missing";
    TProgramDir Dir;
    Dir.WriteText(QStringLiteral("sftp_known_hosts"), RigEnv("KV_SFTP_KNOWN_HOST") + "\n");
    TFileServerSettings S;
    S.Mode = C.Mode;
    S.Host = RigEnv("KV_FTP_HOST");
    S.Port = RigEnv(C.PortVar).toInt();
    S.User = RigEnv("KV_FTP_USER");
    S.Password = RigEnv("KV_FTP_PASS");
    S.FTPS = C.Ftps;

    TPlayerFixture F;
    F.Player->SetServerSettings([S] { return S; });
    ASSERT_TRUE(F.PutMp3("local.mp3", 2.0, QStringLiteral("Rig"), QString::fromLatin1(C.Name)));
    const QString Remote =
        RigEnv("KV_FTP_HOME") + QStringLiteral("/t-player-%1-%2.mp3").arg(C.Name).arg(QCoreApplication::applicationPid());
    auto Up = CreateFileSession(S, TSessionOptions{});
    ASSERT_TRUE(Up->Connect()) << Up->LastError().toStdString();
    ASSERT_TRUE(Up->Upload(F.ServerFile("local.mp3"), Remote, nullptr)) << Up->LastError().toStdString();

    // Twice: the second file comes through the session kept from the first.
    for (int Round = 0; Round < 2; ++Round) {
        F.Loaded.clear();
        ASSERT_TRUE(F.Player->PlayTrk(Remote, false));
        ASSERT_TRUE(WaitFor([&] { return !F.Loaded.isEmpty() || !F.Failed.isEmpty(); }, 30000));
        ASSERT_EQ(F.Loaded, QStringList({Remote})) << F.Failed.join(", ").toStdString();
        EXPECT_EQ(F.LoadedTitles.last(), QStringLiteral("Rig - ") + QString::fromLatin1(C.Name));
        EXPECT_GT(PeakOf(F.Render(4410)), 0.1f);
        ASSERT_TRUE(WaitFor([&] { return F.Player->View().LengthMs == 2000; }, 10000));
    }
    Up->DeleteFile(Remote);

    // A file the server does not have: reported, nothing plays.
    ASSERT_TRUE(F.Player->PlayTrk(Remote + QStringLiteral(".missing"), false));
    ASSERT_TRUE(WaitFor([&] { return !F.Failed.isEmpty(); }, 30000));
    EXPECT_EQ(F.Player->View().State, TPlayerState::Empty);
}

INSTANTIATE_TEST_SUITE_P(Modes, PlayerServers, ::testing::ValuesIn(ServerCases),
                         [](const auto &I) { return std::string(I.param.Name); });
