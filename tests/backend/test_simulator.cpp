// The simulator stands in for the playout system in every client's tests:
// its scheduler, song-request and tag answers must behave as the real ones.
#include "simsupport/playoutsim.h"

#include "backend/bossadapter.h"
#include "core/entrykinds.h"
#include "support/testsupport.h"

#include <QRegularExpression>
#include <gtest/gtest-spi.h>

// Under tools/test a simulator that does not start fails the test: it is
// never skipped quietly there.
TEST(SimulatorHelper, MissingSimulatorFailsUnderTheRig) {
    const QByteArray rig = qgetenv("KV_RIG");
    // Set before the macro runs, since the variable decides between a failure and a skip.
    qputenv("KV_RIG", "1");
    // The expected failure is caught here and does not fail this test; the test fails if the macro
    // skips or passes instead.
    EXPECT_FATAL_FAILURE(KV_REQUIRE_SIM_STARTED(false), "playout simulator did not start");
    qputenv("KV_RIG", rig);
}

namespace {
// Talks to the simulator through the plain request functions, with no playout control between, so
// that the checks see the answers as raw text.
class Simulator : public ::testing::Test {
protected:
    void SetUp() override {
        KV_REQUIRE_SIM(sim);
        sim.Install();
    }
    // Empties the shared instance settings for the tests that follow.
    void TearDown() override { SetBossInstance(false, {}); }
    // For queries without encoded parts. The false selects the remote instance, the one Install()
    // sets up.
    QString Get(const QString &C) { return BOSS_Get(C, false); }
    // For queries whose values have been through URLEncodeUTF8 already, so that an "&" or a quote
    // inside a value does not break up the query.
    QString Enc(const QString &C) { return BOSS_GetEnc(C, false); }

    TProgramDir dir;
    TPlayoutSim sim;
};
} // namespace

// Takes one event through add, update, run and delete. The simulator starts with three events, so
// the added one gets Id 4, which the later requests rely on.
TEST_F(Simulator, SchedulerEvents) {
    const QString list = Get(QStringLiteral("action=schedule&type=list"));
    EXPECT_EQ(list.count(QStringLiteral("<item ")), 3);
    // An event with several files keeps them in one attribute, separated by an escaped line break.
    EXPECT_TRUE(list.contains(QStringLiteral("FileName=\"D:\\Jingles\\News Opener.mp3&#13;&#10;D:\\News\\latest.mp3\"")));
    EXPECT_EQ(Get(QStringLiteral("action=schedule&type=state")), QStringLiteral("on"));
    EXPECT_EQ(Get(QStringLiteral("action=schedule&type=state&set=off")), QStringLiteral("OK"));
    EXPECT_EQ(Get(QStringLiteral("action=schedule&type=state")), QStringLiteral("off"));

    const QString ev = QStringLiteral("<item TaskName=\"A &amp; B\" FileName=\"x.mp3&#13;&#10;y.mp3\" Extra=\"1\" />");
    EXPECT_EQ(Enc(QStringLiteral("action=schedule&type=add&event=") + URLEncodeUTF8(ev)), QStringLiteral("OK"));
    QString after = Get(QStringLiteral("action=schedule&type=list"));
    // The simulator keeps attributes it was sent, the unknown Extra included, in their order and
    // with their escapes, then appends Id and the values it computes.
    EXPECT_TRUE(after.contains(QStringLiteral("<item TaskName=\"A &amp; B\" FileName=\"x.mp3&#13;&#10;y.mp3\" Extra=\"1\" Id=\"4\" NextRunStr=")))
        << after.toStdString();

    const QString upd = QStringLiteral("<item Id=\"4\" TaskName=\"C\" />");
    EXPECT_EQ(Enc(QStringLiteral("action=schedule&type=update&id=4&event=") + URLEncodeUTF8(upd)), QStringLiteral("OK"));
    // The event text still says Id="4", which exists. The error shows that the id in the query
    // decides which event is meant.
    EXPECT_EQ(Enc(QStringLiteral("action=schedule&type=update&id=99&event=") + URLEncodeUTF8(upd)),
              QStringLiteral("Error: event not found"));
    EXPECT_EQ(Enc(QStringLiteral("action=schedule&type=run&id=4&skipnext=1")), QStringLiteral("OK"));
    EXPECT_EQ(Enc(QStringLiteral("action=schedule&type=delete&id=4")), QStringLiteral("OK"));
    // Deleting twice is an error, not a silent success.
    EXPECT_EQ(Enc(QStringLiteral("action=schedule&type=delete&id=4")), QStringLiteral("Error: event not found"));
    after = Get(QStringLiteral("action=schedule&type=list"));
    EXPECT_EQ(after.count(QStringLiteral("<item ")), 3);
}

// As a real playout system does, the listing fills the attributes it computes
// itself for every event, an added one too, whatever the client sent for them.
TEST_F(Simulator, TheListingComputesNextRunAndLastRunOfEveryEvent) {
    // The computed attributes are sent empty, so that the listing has to replace them and not
    // merely add them.
    const QString ev = QStringLiteral("<item TaskName=\"Added\" EnabledEvent=\"True\" Time=\"2025-01-01 10:00:00\" "
                                      "NextRunStr=\"\" TimeToStart=\"\" LastRun=\"\" />");
    ASSERT_EQ(Enc(QStringLiteral("action=schedule&type=add&event=") + URLEncodeUTF8(ev)), QStringLiteral("OK"));
    // Has to come before the listing, or LastRun of the added event would still be empty.
    ASSERT_EQ(Enc(QStringLiteral("action=schedule&type=run&id=4")), QStringLiteral("OK"));
    const QString list = Get(QStringLiteral("action=schedule&type=list"));
    // Splitting leaves the text ahead of the first item as part 0, which mid(1) drops. Each
    // remaining part starts with an item's attributes.
    const QStringList items = list.split(QStringLiteral("<item "), Qt::SkipEmptyParts).mid(1);
    // Stops the test on a wrong count, as items.at(3) below needs four items.
    ASSERT_EQ(items.size(), 4) << list.toStdString();
    static const QRegularExpression nextRun(QStringLiteral("NextRunStr=\"\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\""));
    static const QRegularExpression toStart(QStringLiteral("TimeToStart=\"\\d\\d:\\d\\d:\\d\\d\""));
    for (const QString &item : items) {
        // "Ad Break & Promo" is off: it has no next run.
        if (item.contains(QStringLiteral("EnabledEvent=\"False\"")))
            continue;
        EXPECT_TRUE(nextRun.match(item).hasMatch()) << item.toStdString();
        EXPECT_TRUE(toStart.match(item).hasMatch()) << item.toStdString();
        // A second NextRunStr would mean that the computed value was put beside the empty one that
        // was sent.
        EXPECT_EQ(item.count(QStringLiteral("NextRunStr=")), 1) << item.toStdString();
    }
    EXPECT_TRUE(items.at(3).contains(QStringLiteral("TaskName=\"Added\"")));
    EXPECT_FALSE(items.at(3).contains(QStringLiteral("LastRun=\"\""))) << "the run is its last run";
    // The first event was not run, so its LastRun stays empty: running one event leaves the others
    // alone.
    EXPECT_TRUE(items.at(0).contains(QStringLiteral("LastRun=\"\""))) << "never run";
}

// Cue points come in milliseconds, as the playout system keeps them.
TEST_F(Simulator, TagsCarryCuePointsInMilliseconds) {
    const QString tags =
        Enc(QStringLiteral("action=readtag&fn=") + URLEncodeUTF8(QStringLiteral("D:\\Music\\Pop\\Anna Blue - Morning Light.mp3")));
    // 203000 is 3 minutes 23 seconds. The intro of 12500 is 12.5 seconds, so a reader that takes
    // these values for seconds is off by a factor of a thousand.
    EXPECT_TRUE(tags.contains(QStringLiteral("End=\"203000\""))) << tags.toStdString();
    EXPECT_TRUE(tags.contains(QStringLiteral("Intro=\"12500\""))) << tags.toStdString();
    EXPECT_TRUE(tags.contains(QStringLiteral("Mix=\"200000\""))) << tags.toStdString();
}

TEST_F(Simulator, RunInsertsScheduledEntries) {
    EXPECT_EQ(Enc(QStringLiteral("action=schedule&type=run&id=1")), QStringLiteral("OK"));
    const QString list = Get(QStringLiteral("action=getplaylist2"));
    // The inserted entries are found by their item type, so the check does not depend on where in
    // the playlist they land.
    EXPECT_EQ(list.count(QStringLiteral("ITEMTYPE=\"SCHEDULE\"")), 2);
}

// Two requests are there at the start, so the new one gets id 3.
TEST_F(Simulator, SongRequests) {
    QString list = Get(QStringLiteral("action=songrequestlist"));
    EXPECT_TRUE(list.contains(QStringLiteral("<SongRequest>")));
    EXPECT_EQ(list.count(QStringLiteral("<Request ")), 2);
    // File name and message are encoded one by one; the "&" between the parameters has to stay
    // bare, while the one in the file name must not split the query.
    EXPECT_EQ(Enc(QStringLiteral("action=songrequest&filename=") + URLEncodeUTF8(QStringLiteral("D:\\a & b.mp3")) +
                  QStringLiteral("&message=") + URLEncodeUTF8(QStringLiteral("Grüße \"x\""))),
              QStringLiteral("OK"));
    list = Get(QStringLiteral("action=songrequestlist"));
    // In the listing the same values are escaped for XML, and a new request starts as not played
    // with age 0.
    EXPECT_TRUE(list.contains(QStringLiteral("<Request id=\"3\" filename=\"D:\\a &amp; b.mp3\" message=\"Grüße &quot;x&quot;\" played=\"False\" age=\"0\"/>")))
        << list.toStdString();
    EXPECT_EQ(Enc(QStringLiteral("action=songrequestdelete&id=3")), QStringLiteral("OK"));
    EXPECT_TRUE(Enc(QStringLiteral("action=songrequestdelete&id=3")).startsWith(QStringLiteral("Error")));
    EXPECT_EQ(Get(QStringLiteral("action=songrequestclear")), QStringLiteral("OK"));
    // The two requests from the start are gone as well, so clearing does not stop at the added
    // ones.
    EXPECT_EQ(Get(QStringLiteral("action=songrequestlist")).count(QStringLiteral("<Request ")), 0);
}

TEST_F(Simulator, TagsRoundTrip) {
    const QString fn = URLEncodeUTF8(QStringLiteral("D:\\Music\\Pop\\Sunny Days - Summer.mp3"));
    QString tags = Enc(QStringLiteral("action=readtag&fn=") + fn);
    EXPECT_TRUE(tags.contains(QStringLiteral("<TagInfo><File Artist=\"Sunny Days\" Title=\"Summer\"")));
    // Changes a known tag, writes a comment with a line break and adds a name the simulator has
    // not seen. Reading back must give the same escaped text.
    const QString data = QStringLiteral("<TagInfo><File Title=\"Winter &amp; Co\" Comment=\"a&#13;&#10;b\" NewOne=\"x\" /></TagInfo>");
    EXPECT_EQ(Enc(QStringLiteral("action=writetag&fn=") + fn + QStringLiteral("&data=") + URLEncodeUTF8(data)),
              QStringLiteral("OK"));
    tags = Enc(QStringLiteral("action=readtag&fn=") + fn);
    EXPECT_TRUE(tags.contains(QStringLiteral("Title=\"Winter &amp; Co\"")));
    EXPECT_TRUE(tags.contains(QStringLiteral("Comment=\"a&#13;&#10;b\"")));
    EXPECT_TRUE(tags.contains(QStringLiteral("NewOne=\"x\"")));
    EXPECT_TRUE(Enc(QStringLiteral("action=readtag&fn=nothing.mp3")).contains(QStringLiteral("Error")));
    // Text that is no tag document is refused, even for a file that exists.
    EXPECT_TRUE(Enc(QStringLiteral("action=writetag&fn=") + fn + QStringLiteral("&data=junk")).contains(QStringLiteral("Error")));
}

TEST_F(Simulator, PostFormAndCastTitle) {
    // Fields are given as plain name=value text. BOSS_Post puts the login in front and encodes the
    // values, so "Live & Direct" becomes Live%20%26%20Direct.
    const QStringList fields{QStringLiteral("action=setcasttitle"), QStringLiteral("title=Live & Direct")};
    EXPECT_EQ(BOSS_Post(&fields, false), QStringLiteral("OK"));
    EXPECT_EQ(sim.Control(QStringLiteral("casttitle")), QStringLiteral("Live & Direct"));
    EXPECT_EQ(sim.Requests(), QStringList{QStringLiteral("POST / user=demo&pass=pw&action=setcasttitle&title=Live%20%26%20Direct")});
}

TEST_F(Simulator, DelayedAnswerStillArrives) {
    sim.Control(QStringLiteral("delay=300"));
    // A late answer must arrive complete, not end as a failed request.
    EXPECT_TRUE(Get(QStringLiteral("action=playbackinfo")).contains(QStringLiteral("<Playback ")));
    sim.Control(QStringLiteral("delay=0"));
}

// A comment in the list only stands there, as on a station: it has no
// length, playback passes over it, and "play" on it starts the title after.
TEST_F(Simulator, ACommentEntryHasNoLengthAndIsNeverPlayed) {
    // After the playing title: a comment, then a song.
    ASSERT_EQ(Enc(QStringLiteral("action=inserttrack&filename=") + URLEncodeUTF8(QStringLiteral("Moderation.comment")) +
                  QStringLiteral("&pos=-2")),
              QStringLiteral("OK"));
    const QString list = Get(QStringLiteral("action=getplaylist2"));
    // Excluding ">" keeps the match inside one element, so the duration found belongs to the
    // comment and not to a later row.
    const QRegularExpression row(QStringLiteral("FILENAME=\"Moderation.comment\"[^>]*DURATION=\"([^\"]*)\""));
    const QRegularExpressionMatch m = row.match(list);
    ASSERT_TRUE(m.hasMatch()) << list.toStdString();
    EXPECT_EQ(m.captured(1), QStringLiteral("00:00"));
    // Asks for a fresh playback reply on each call and reads one number from it. A field that is
    // not found gives 0.
    auto field = [this](const char *Name) {
        const QRegularExpression re(QStringLiteral("%1=\"(\\d+)\"").arg(QLatin1String(Name)));
        return re.match(Get(QStringLiteral("action=playbackinfo"))).captured(1).toLongLong();
    };
    auto playing = [&field] { return int(field("playlistpos")); };
    sim.Control(QStringLiteral("hold=1"));
    const int before = playing();
    // Rules out that 0, which would make the positions below meaningless.
    ASSERT_GT(before, 0);
    // The title that plays ends: the next one is the song after the comment.
    sim.Control(QStringLiteral("advance=") + QString::number(field("len") - field("pos") + 1000));
    // From position 1, the comment is at 2 and the song at 3, so one step forward in playback is
    // two positions in the list.
    EXPECT_EQ(playing(), before + 2);
    // Started by hand, the comment gives way to the title after it.
    ASSERT_EQ(Get(QStringLiteral("action=command&cmd=play ") + QString::number(before + 1)), QStringLiteral("OK"));
    EXPECT_EQ(playing(), before + 2);
    sim.Control(QStringLiteral("hold=0"));
}
