/*
 * Checks that calls on the playout control become the right HTTP requests and that the playout
 * system's answers become the right results. The fixture points the remote instance at a
 * simulator, and the tests call the control with tgMain, then look at the simulator's request log,
 * its state or the playlist read back. Answers and failures are queued in the simulator before the
 * call they are meant for. The last test needs no simulator and feeds reply text straight to the
 * name list reader.
 */
#include "simsupport/playoutsim.h"

#include "backend/bossadapter.h"
#include "backend/radiobossbackend.h"
#include "support/testsupport.h"

#include <functional>

namespace {
class PlaylistCommands : public ::testing::Test {
protected:
    void SetUp() override {
        KV_REQUIRE_SIM(sim);
        sim.Install();
    }
    // The instance settings live outside the fixture, so they are emptied here, or a later test
    // would still point at this simulator.
    void TearDown() override { SetBossInstance(false, {}); }
    // Puts the demo login in front of a request's own part. Suffix must already be
    // percent-encoded, because it is compared with the request as it was logged.
    QString Sent(const QString &Suffix) const { return QStringLiteral("GET /?user=demo&pass=pw&") + Suffix; }

    TProgramDir dir;
    // Declared before the control, so it is constructed first and destroyed after it.
    TPlayoutSim sim;
    // The control as the backend makes it.
    IPlayoutControlPtr made = CreatePlayout(bkRadioBOSS);
    // Refers to the object that made owns, so it has to be declared after made.
    IPlayoutControl &ctl = *made;
};
} // namespace

TEST_F(PlaylistCommands, ExactRequests) {
    const struct {
        std::function<void()> Call;
        // What follows the login in the request. An inserted title loses its "#extinf:123," head
        // and outer blanks, which leaves "Anna - Ä" to be encoded; "#EXTINF:0" has no title, so
        // the parameter is left out. The cast title goes out as given: "On%20Air" is not encoded a
        // second time.
        QString Expected;
    } cases[] = {
        {[&] { ctl.MoveEntry(2, 4, tgMain); }, QStringLiteral("action=move&pos1=2&pos2=4")},
        {[&] { ctl.MoveEntry(3, 0, tgMain); }, QStringLiteral("action=move&pos1=3&pos2=0")},
        {[&] { ctl.DeleteEntry(QStringLiteral("1,3"), tgMain); }, QStringLiteral("action=delete&pos=1,3")},
        {[&] { ctl.StartEntry(3, tgMain); }, QStringLiteral("cmd=play%203")},
        {[&] { ctl.StopOverlays(tgMain); }, QStringLiteral("cmd=stopoverlays")},
        {[&] { ctl.AddEntry(-2, QStringLiteral("D:\\Music\\a b&c.mp3"), QStringLiteral("#extinf:123, Anna - Ä "), tgMain); },
         QStringLiteral("action=inserttrack&filename=D%3A%5CMusic%5Ca%20b%26c.mp3&pos=-2&streamingtitle=Anna%20-%20%C3%84")},
        {[&] { ctl.AddEntry(-3, QStringLiteral("x.mp3"), QStringLiteral("#EXTINF:0"), tgMain); },
         QStringLiteral("action=inserttrack&filename=x.mp3&pos=-3")},
        {[&] { ctl.SendCommand(QStringLiteral("relay on"), tgMain); }, QStringLiteral("cmd=relay%20on")},
        {[&] { ctl.SendCommand(QStringLiteral("say a&action=delete #1"), tgMain); },
         QStringLiteral("cmd=say%20a%26action%3Ddelete%20%231")},
        {[&] { ctl.ClearPlaylist(tgMain); }, QStringLiteral("cmd=clearplaylist")},
        {[&] { ctl.SetCastTitle(QStringLiteral("On%20Air"), tgMain); }, QStringLiteral("action=setcasttitle&title=On%20Air")},
        {[&] { QStringList n; ctl.GeneralInfo(giProfiles, &n, tgMain); }, QStringLiteral("action=generalinfo")},
    };
    for (const auto &c : cases) {
        // The log must hold this row's request alone, since the comparison with a list of one also
        // catches a call that sends two.
        sim.ClearRequests();
        c.Call();
        EXPECT_EQ(sim.Requests(), QStringList{Sent(c.Expected)}) << c.Expected.toStdString();
    }
}

TEST_F(PlaylistCommands, CommandLineArrivesWhole) {
    // "&", "#" and "=" inside a command line reach the playout system as part of it.
    ASSERT_TRUE(ctl.SendCommand(QStringLiteral("say a&action=delete&pos=1 #2"), tgMain));
    // An unescaped "&" would end the cmd value after "say a". Asking the simulator this way does
    // not show up in its request log, so the next check still finds one request.
    EXPECT_EQ(sim.Control(QStringLiteral("lastcommand")), QStringLiteral("say a&action=delete&pos=1 #2"));
    EXPECT_EQ(sim.Requests(), QStringList{Sent(QStringLiteral("cmd=say%20a%26action%3Ddelete%26pos%3D1%20%232"))});
}

TEST_F(PlaylistCommands, SuccessRules) {
    // The five answers share their index with the two rule arrays below, so a new answer needs a
    // value in both of them.
    const QString answers[] = {QStringLiteral(" OK\r\n"), QStringLiteral("OK"), QStringLiteral("ok"),
                               QStringLiteral("Error: no"), QString()};
    // trimmed "OK" for the five playlist commands; the exact "OK" for command lines and cast titles
    const bool trimmedRule[] = {true, true, false, false, false};
    // The blanks and line end around " OK\r\n" make the difference between the rules. Lower-case
    // "ok" fails under both, so case counts.
    const bool exactRule[] = {false, true, false, false, false};
    const struct {
        const char *Name;
        std::function<bool()> Call;
        bool Trimmed;
    } cmds[] = {
        {"move", [&] { return ctl.MoveEntry(2, 3, tgMain); }, true},
        {"delete", [&] { return ctl.DeleteEntry(QStringLiteral("2"), tgMain); }, true},
        {"start", [&] { return ctl.StartEntry(2, tgMain); }, true},
        {"stopoverlays", [&] { return ctl.StopOverlays(tgMain); }, true},
        {"insert", [&] { return ctl.AddEntry(-1, QStringLiteral("x.mp3"), QString(), tgMain); }, true},
        {"command", [&] { return ctl.SendCommand(QStringLiteral("next"), tgMain); }, false},
        {"casttitle", [&] { return ctl.SetCastTitle(QStringLiteral("x"), tgMain); }, false},
    };
    for (const auto &c : cmds)
        for (int i = 0; i < 5; ++i) {
            // Queued anew for each call, as one queued answer serves one request.
            sim.NextAnswer(answers[i]);
            EXPECT_EQ(c.Call(), c.Trimmed ? trimmedRule[i] : exactRule[i])
                << c.Name << " answer [" << answers[i].toStdString() << "]";
        }
    const QString log = dir.ReadText(QStringLiteral("Kalvora.log"));
    // The word "Error:" stands twice because the log line puts its own in front of the answer
    // "Error: no". The positions of the refused move follow.
    EXPECT_TRUE(log.contains(QStringLiteral("BOSSAdapter.BOSS_MovePlayEntry (remote): Error: Error: no | 2 -> 3")))
        << log.toStdString();
}

TEST_F(PlaylistCommands, FailedTransportIsNoSuccess) {
    // One failure for each of the three calls below; a further call here needs a higher number.
    sim.Control(QStringLiteral("fail=3"));
    EXPECT_FALSE(ctl.MoveEntry(2, 3, tgMain));
    EXPECT_FALSE(ctl.SendCommand(QStringLiteral("next"), tgMain));
    QStringList names;
    EXPECT_FALSE(ctl.GeneralInfo(giProfiles, &names, tgMain));
}

TEST_F(PlaylistCommands, PreconditionsSendNothing) {
    EXPECT_FALSE(ctl.MoveEntry(1, 1, tgMain));
    EXPECT_FALSE(ctl.MoveEntry(0, 3, tgMain));
    EXPECT_FALSE(ctl.MoveEntry(2, -1, tgMain));
    EXPECT_FALSE(ctl.StartEntry(0, tgMain));
    EXPECT_FALSE(ctl.DeleteEntry(QString(), tgMain));
    EXPECT_FALSE(ctl.AddEntry(-4, QStringLiteral("x.mp3"), QString(), tgMain));
    // The refusals come from the arguments alone, before a request is made.
    EXPECT_TRUE(sim.Requests().isEmpty());
    // The lowest position that is accepted, next to the refused -4. It also shows that the empty
    // log above was not due to a dead connection.
    EXPECT_TRUE(ctl.AddEntry(-3, QStringLiteral("x.mp3"), QString(), tgMain));
    EXPECT_EQ(sim.Requests().size(), 1);
}

TEST_F(PlaylistCommands, CommandsChangeTheOnAirList) {
    TPlaylistData before, after;
    QString err;
    ASSERT_EQ(ctl.GetPlaylist(tgMain, before, err), crOk);
    ASSERT_TRUE(ctl.AddEntry(-1, QStringLiteral("D:\\New\\Artist - Song.mp3"), QStringLiteral("Artist - Song"), tgMain));
    ASSERT_TRUE(ctl.MoveEntry(2, 3, tgMain));
    ASSERT_TRUE(ctl.DeleteEntry(QStringLiteral("1"), tgMain));
    ASSERT_EQ(ctl.GetPlaylist(tgMain, after, err), crOk);
    // One entry added and one deleted leave the count as it was.
    ASSERT_EQ(after.Entries.size(), before.Entries.size());
    EXPECT_EQ(after.Entries.last().FileName, QStringLiteral("D:\\New\\Artist - Song.mp3"));
    EXPECT_EQ(after.Entries.last().CastTitle, QStringLiteral("Artist - Song"));
    // With entries a, b, c at the front, moving 2 to 3 gives a, c, b, and deleting 1 leaves c, b.
    // So the old third entry is now first and the old second one is second again.
    EXPECT_EQ(after.Entries[0].FileName, before.Entries[2].FileName);
    EXPECT_EQ(after.Entries[1].FileName, before.Entries[1].FileName);
    ctl.ClearPlaylist(tgMain);
    ASSERT_EQ(ctl.GetPlaylist(tgMain, after, err), crOk);
    EXPECT_TRUE(after.Entries.isEmpty());
}

TEST_F(PlaylistCommands, GeneralInfoNameLists) {
    // Filled beforehand to show that the call replaces the list instead of adding to it.
    QStringList names{QStringLiteral("stale")};
    ASSERT_TRUE(ctl.GeneralInfo(giGenPresets, &names, tgMain));
    EXPECT_EQ(names, QStringList({QStringLiteral("Morning"), QStringLiteral("Evening"), QStringLiteral("Night Mix")}));
    ASSERT_TRUE(ctl.GeneralInfo(giLibraries, &names, tgMain));
    EXPECT_EQ(names.last(), QStringLiteral("Ads &amp; Promos")); // taken as written
    EXPECT_FALSE(ctl.GeneralInfo(giProfiles, nullptr, tgMain));
}

// A section counts when its plain start tag comes before its end tag. An empty section is a
// success with no names, while a missing one is a failure; empty names are passed over.
TEST(GeneralInfo, SectionRules) {
    const struct {
        const char *Answer;
        bool Ok;
        QStringList Names;
    } cases[] = {
        {"<x><Profiles><P name=\"a\"/><P name=\"\"/><P name=\"b\"/></Profiles></x>", true,
         {QStringLiteral("a"), QStringLiteral("b")}},
        {"<x><Profiles></Profiles></x>", true, {}},
        {"<x></Profiles><Profiles><P name=\"a\"/></Profiles></x>", false, {}}, // end tag first
        {"<x><Profiles v=\"1\"><P name=\"a\"/></Profiles></x>", false, {}},   // attributes in the start tag
        {"<x><Libraries><L name=\"a\"/></Libraries></x>", false, {}},
    };
    for (const auto &c : cases) {
        QStringList names;
        EXPECT_EQ(GeneralInfoNames(QString::fromUtf8(c.Answer), giProfiles, &names), c.Ok) << c.Answer;
        EXPECT_EQ(names, c.Names) << c.Answer;
    }
}
