/*
 * Checks how XML replies become playlist and playback data, first by giving hand-written text to
 * the parsers, then by reading through the control from the simulator. Both parsers return 0 for a
 * good reply and 2 with a reason in err for one they cannot accept; the playback parser also
 * returns 1 when an element it needs is absent. The control reports its own codes, which keep a
 * missing configuration, no answer and a bad answer apart. The last test covers the entry limit
 * and large replies.
 */
#include "simsupport/playoutsim.h"

#include "backend/bossadapter.h"
#include "backend/playlistreplies.h"
#include "backend/radiobossbackend.h"
#include "support/testsupport.h"

// FILE and the four TRACK attributes shown missing in turn are required, and one entry without
// them spoils the whole reply. A document type declaration is refused even where nothing in the
// playlist refers to it, as in the row with SYSTEM.
TEST(PlaylistReply, ParseTable) {
    const struct {
        const char *Xml;
        int Result;
        // Compared just for rows with result 0.
        int Entries;
    } cases[] = {
        {"<Playlist FILE=\"C:\\a.m3u8\"/>", 0, 0},
        {"<Playlist FILE=\"a\">\r\n  <TRACK FILENAME=\"f\" CASTTITLE=\"c\" STARTTIME=\"12:00:00\" INDEX=\"1\"/>\r\n</Playlist>", 0, 1},
        {"<Playlist><TRACK FILENAME=\"f\" CASTTITLE=\"c\" STARTTIME=\"s\" INDEX=\"1\"/></Playlist>", 2, 0},  // no FILE
        {"<Playlist FILE=\"a\"><TRACK FILENAME=\"f\" CASTTITLE=\"c\" STARTTIME=\"s\"/></Playlist>", 2, 0},    // no INDEX
        {"<Playlist FILE=\"a\"><TRACK FILENAME=\"f\" CASTTITLE=\"c\" INDEX=\"1\"/></Playlist>", 2, 0},        // no STARTTIME
        {"<Playlist FILE=\"a\"><TRACK FILENAME=\"f\" STARTTIME=\"s\" INDEX=\"1\"/></Playlist>", 2, 0},        // no CASTTITLE
        // comments and text between entries are no entries
        {"<Playlist FILE=\"a\"><!-- note --><TRACK FILENAME=\"f\" CASTTITLE=\"c\" STARTTIME=\"s\" INDEX=\"1\"/>x</Playlist>", 0, 1},
        {"<Playlist FILE=\"a\"><TRACK FILENAME=\"f\"", 2, 0},  // cut short
        {"", 2, 0},
        {"<!DOCTYPE p [<!ENTITY e \"boom\">]><Playlist FILE=\"&e;\"/>", 2, 0},
        {"<!DOCTYPE p SYSTEM \"file:///etc/passwd\"><Playlist FILE=\"a\"/>", 2, 0},
    };
    for (const auto &c : cases) {
        // Fresh for each row, so that a reason left by an earlier row cannot pass for this one's.
        TPlaylistData d;
        QString err;
        EXPECT_EQ(ParsePlaylistXml(QString::fromUtf8(c.Xml), d, err), c.Result) << c.Xml;
        if (c.Result == 0) {
            EXPECT_EQ(d.Entries.size(), c.Entries) << c.Xml;
            EXPECT_TRUE(err.isEmpty());
        } else {
            // A refusal has to come with a reason, because callers report the text in err.
            EXPECT_FALSE(err.isEmpty()) << c.Xml;
        }
    }
}

TEST(PlaylistReply, FieldsAndItemTypes) {
    TPlaylistData d;
    QString err;
    // The root element is called P here, not Playlist, and is accepted all the same. CASTTITLE may
    // be empty as long as it is present, whereas ITEMTYPE may be absent.
    ASSERT_EQ(ParsePlaylistXml(QStringLiteral(
                                   "<?xml version=\"1.0\"?><P FILE=\"C:\\main.m3u8\">"
                                   "<TRACK FILENAME=\"D:\\a &amp; b.mp3\" CASTTITLE=\"A &quot;B&quot;\" ITEMTYPE=\"SCHEDULE\" STARTTIME=\"10:00:00\" INDEX=\"1\"/>"
                                   "<TRACK FILENAME=\"x\" CASTTITLE=\"\" ITEMTYPE=\"SHEDULE\" STARTTIME=\"10:03:00\" INDEX=\"2\"/>"
                                   "<TRACK FILENAME=\"y\" CASTTITLE=\"\" STARTTIME=\"10:04:00\" INDEX=\"3\"/></P>"),
                               d, err),
              0);
    EXPECT_EQ(d.Name, QStringLiteral("C:\\main.m3u8"));
    ASSERT_EQ(d.Entries.size(), 3);
    // Entities are resolved by the XML reader, so the file name holds a plain "&".
    EXPECT_EQ(d.Entries[0].FileName, QStringLiteral("D:\\a & b.mp3"));
    EXPECT_EQ(d.Entries[0].CastTitle, QStringLiteral("A \"B\""));
    EXPECT_EQ(d.Entries[0].ItemType, QStringLiteral("SCHEDULE"));
    // Both spellings of the item type are passed on as they came; code that compares ItemType has
    // to expect either.
    EXPECT_EQ(d.Entries[1].ItemType, QStringLiteral("SHEDULE"));
    EXPECT_EQ(d.Entries[2].ItemType, QString());
    // Index stays text, as do the times; the parser does not turn them into numbers.
    EXPECT_EQ(d.Entries[2].Index, QStringLiteral("3"));
    EXPECT_EQ(d.Entries[1].StartTime, QStringLiteral("10:03:00"));
}

namespace {
// Builds a reply around the given content of CurrentTrack. The previous track carries LISTENERS
// and DURATION on purpose, to show that they are not taken over. Extra goes behind the Relay
// element, so a second Relay given there comes after the first.
QString Info(const QString &Curr, const QString &Extra = QString(), bool WithRelay = true) {
    return QStringLiteral("<Info><PrevTrack><TRACK CASTTITLE=\"p\" FILENAME=\"pf\" LISTENERS=\"9\" DURATION=\"1:00\"/></PrevTrack>"
                          "<CurrentTrack>") +
           Curr +
           QStringLiteral("</CurrentTrack><NextTrack><TRACK CASTTITLE=\"n\" FILENAME=\"nf\"/></NextTrack>"
                          "<Playback len=\"200000\" pos=\"1000\" playlistpos=\"3\" state=\"play\"/>") +
           (WithRelay ? QStringLiteral("<Relay On=\"1\" Active=\"true\"/>") : QString()) + Extra +
           QStringLiteral("</Info>");
}
// A current track with the optional attributes too: artist, title, duration, intro and outro.
const QString FullCurr = QStringLiteral("<TRACK CASTTITLE=\"c\" ARTIST=\"a\" TITLE=\"t\" FILENAME=\"cf\" LISTENERS=\"7\" "
                                        "DURATION=\"03:20\" INTRO=\"12.5\" OUTRO=\"8\"/>");
} // namespace

TEST(PlaybackReply, CompleteReply) {
    TPlaybackData d;
    QString err;
    ASSERT_EQ(ParsePlaybackInfoXml(Info(FullCurr, QStringLiteral("<NextTrackPreview known=\"1\"><TRACK CASTTITLE=\"b\"/></NextTrackPreview>")), d, err), 0) << err.toStdString();
    EXPECT_TRUE(d.RelayOn);
    // Info() sends Active="true", which therefore reads as false.
    EXPECT_FALSE(d.RelayActive); // only "1" counts
    EXPECT_EQ(d.Curr.CastTitle, QStringLiteral("c"));
    EXPECT_EQ(d.Curr.Artist, QStringLiteral("a"));
    EXPECT_EQ(d.Curr.Listeners, QStringLiteral("7"));
    // The Has flags tell an attribute that was sent from one that was not, which the text alone
    // could not do if it were empty.
    EXPECT_TRUE(d.Curr.HasDuration && d.Curr.HasIntro && d.Curr.HasOutro);
    EXPECT_EQ(d.Curr.Intro, QStringLiteral("12.5"));
    // previous and next never carry the current track's extras
    EXPECT_TRUE(d.Prev.Listeners.isEmpty());
    EXPECT_FALSE(d.Prev.HasDuration);
    EXPECT_EQ(d.Prev.Artist, QString());
    EXPECT_EQ(d.Next.FileName, QStringLiteral("nf"));
    EXPECT_EQ(d.Len, QStringLiteral("200000"));
    EXPECT_EQ(d.PlaylistPos, QStringLiteral("3"));
    EXPECT_TRUE(d.BreakKnown);
    EXPECT_TRUE(d.BreakHasTrack);
    EXPECT_EQ(d.BreakCastTitle, QStringLiteral("b"));
    // The preview's TRACK has no FILENAME here. That leaves the field empty and is no error,
    // unlike a missing attribute of the current track.
    EXPECT_EQ(d.BreakFileName, QString());
}

// A missing element gives 1, a missing required attribute or unreadable XML gives 2. Keeping them
// apart matters, since 1 means a well-formed reply that has nothing to show.
TEST(PlaybackReply, OutcomeTable) {
    // The least a current track may carry: title, file name and listeners.
    const QString noOptional = QStringLiteral("<TRACK CASTTITLE=\"c\" FILENAME=\"cf\" LISTENERS=\"0\"/>");
    const struct {
        QString Xml;
        int Result;
    } cases[] = {
        {Info(FullCurr, QString(), false), 1},                                              // no Relay
        {Info(QString()), 1},                                                               // CurrentTrack without TRACK
        {Info(QStringLiteral("<TRACK CASTTITLE=\"c\" FILENAME=\"cf\"/>")), 2},              // no LISTENERS
        {Info(QStringLiteral("<TRACK FILENAME=\"cf\" LISTENERS=\"0\"/>")), 2},              // no CASTTITLE
        {Info(noOptional), 0},
        {Info(FullCurr, QStringLiteral("<!-- c --><NextTrackPreview known=\"0\"/>")), 0},
        {Info(FullCurr).left(60), 2},                                                       // cut short
        {QStringLiteral("<!DOCTYPE i [<!ENTITY x \"y\">]>") + Info(FullCurr), 2},
    };
    for (const auto &c : cases) {
        TPlaybackData d;
        QString err;
        EXPECT_EQ(ParsePlaybackInfoXml(c.Xml, d, err), c.Result) << c.Xml.toStdString();
        // Result 1 must hand over nothing, not even the parts that were there: the row without a
        // TRACK still has Relay On="1" and a len of 200000, yet RelayOn is false and Len is empty.
        if (c.Result == 1) {
            EXPECT_FALSE(d.RelayOn);
            EXPECT_TRUE(d.Curr.CastTitle.isEmpty() && d.Len.isEmpty());
        }
    }
    TPlaybackData d;
    QString err;
    ASSERT_EQ(ParsePlaybackInfoXml(Info(noOptional), d, err), 0);
    EXPECT_FALSE(d.Curr.HasDuration);
    EXPECT_TRUE(d.Curr.Duration.isEmpty());
    // Without a NextTrackPreview element the break counts as unknown, not as an error.
    EXPECT_FALSE(d.BreakKnown);
}

// The reply is read in one pass whatever the order of its children: only the
// first child of a name and its first TRACK count, and of several missing
// attributes the one named is always the same (the relay's before the
// tracks', the tracks' before the playback's).
TEST(PlaybackReply, OrderOfChildrenAndWhichMissingAttributeIsNamed) {
    // The second TRACK and the second CurrentTrack have titles of their own, so a wrong pick shows
    // up as "x" or "later". The second TRACK also lacks FILENAME and LISTENERS, which must not be
    // reported as missing.
    const QString tracks = QStringLiteral(
        "<PrevTrack><TRACK CASTTITLE=\"p\" FILENAME=\"pf\"/></PrevTrack>"
        "<CurrentTrack><TRACK CASTTITLE=\"c\" FILENAME=\"cf\" LISTENERS=\"7\"/><TRACK CASTTITLE=\"x\"/></CurrentTrack>"
        "<CurrentTrack><TRACK CASTTITLE=\"later\" FILENAME=\"lf\" LISTENERS=\"1\"/></CurrentTrack>"
        "<NextTrack><TRACK CASTTITLE=\"n\" FILENAME=\"nf\"/></NextTrack>");
    TPlaybackData d;
    QString err;
    ASSERT_EQ(ParsePlaybackInfoXml(QStringLiteral("<Info><Relay On=\"1\" Active=\"0\"/>"
                                                  "<Playback len=\"9\" pos=\"1\" playlistpos=\"2\" state=\"play\"/>") +
                                       tracks + QStringLiteral("</Info>"),
                                   d, err),
              0)
        << err.toStdString();
    EXPECT_EQ(d.Curr.CastTitle, QStringLiteral("c"));
    EXPECT_EQ(d.Curr.Listeners, QStringLiteral("7"));
    EXPECT_TRUE(d.RelayOn);
    EXPECT_EQ(d.PlaylistPos, QStringLiteral("2"));

    const struct {
        // Missing is the one attribute that err has to name. In the second row both Active and len
        // are absent and Active wins, as the relay is checked first; in the fourth len, pos and
        // playlistpos are absent and len wins.
        const char *Relay, *Playback, *Missing;
    } cases[] = {
        {"<Relay Active=\"0\"/>", "<Playback len=\"9\" pos=\"1\" playlistpos=\"2\"/>", "On"},
        {"<Relay On=\"1\"/>", "<Playback pos=\"1\"/>", "Active"},
        {"<Relay On=\"1\" Active=\"0\"/>", "<Playback pos=\"1\" len=\"9\" state=\"x\"/>", "playlistpos"},
        {"<Relay On=\"1\" Active=\"0\"/>", "<Playback state=\"x\"/>", "len"},
    };
    for (const auto &c : cases) {
        // Playback first, relay last: the order of the reply does not matter.
        const QString xml = QStringLiteral("<Info>") + QString::fromUtf8(c.Playback) + tracks +
                            QString::fromUtf8(c.Relay) + QStringLiteral("</Info>");
        EXPECT_EQ(ParsePlaybackInfoXml(xml, d, err), 2) << xml.toStdString();
        // The full text is compared, and err is shared by the rows, so each call has to replace
        // the reason before it.
        EXPECT_EQ(err, QStringLiteral("attribute \"%1\" missing").arg(QLatin1StringView(c.Missing))) << xml.toStdString();
    }
}

// The track counts only when known is "1": with "0" it is ignored although it is there. A missing
// known attribute reads as not known, and a TRACK without attributes still counts as a track.
TEST(PlaybackReply, BreakPreview) {
    const struct {
        const char *Preview;
        bool Known, HasTrack;
    } cases[] = {{"<NextTrackPreview known=\"0\"><TRACK CASTTITLE=\"b\"/></NextTrackPreview>", false, false},
                 {"<NextTrackPreview known=\"1\"/>", true, false},
                 {"<NextTrackPreview/>", false, false},
                 {"<NextTrackPreview known=\"1\"><TRACK/></NextTrackPreview>", true, true}};
    for (const auto &c : cases) {
        TPlaybackData d;
        QString err;
        ASSERT_EQ(ParsePlaybackInfoXml(Info(FullCurr, QString::fromUtf8(c.Preview)), d, err), 0) << c.Preview;
        EXPECT_EQ(d.BreakKnown, c.Known) << c.Preview;
        EXPECT_EQ(d.BreakHasTrack, c.HasTrack) << c.Preview;
    }
}

// Walks one control through its outcomes in order: not configured, good, malformed, no answer,
// wrong password. The steps build on each other, as the settings and the data objects are shared.
TEST(ControlReads, OutcomesAgainstTheSimulator) {
    TProgramDir dir;
    TPlayoutSim sim;
    KV_REQUIRE_SIM(sim);
    const IPlayoutControlPtr made = CreatePlayout(bkRadioBOSS);
    IPlayoutControl &ctl = *made;
    TPlaylistData pl;
    TPlaybackData pb;
    QString err;
    int reactions = 0;
    SetMissingConfigReaction([&reactions] { ++reactions; });

    // Site and user alone do not make a configured instance; without a password the reads stop
    // before a request is sent.
    SetBossInstance(true, {sim.Site(), QStringLiteral("demo"), QString()});
    EXPECT_EQ(ctl.GetPlaylist(tgLocal, pl, err), crNotConfigured);
    EXPECT_EQ(ctl.GetPlaybackInfo(tgLocal, pb, err), crNotConfigured);
    EXPECT_EQ(reactions, 0); // the caller decides on the reaction
    EXPECT_TRUE(sim.Requests().isEmpty());

    // True selects the local instance, which is the one the tgLocal calls below read from.
    sim.Install(true);
    ASSERT_EQ(ctl.GetPlaylist(tgLocal, pl, err), crOk) << err.toStdString();
    EXPECT_EQ(pl.Entries.size(), 7);
    // A title outside ASCII shows that the reply is decoded as UTF-8 on its way from the simulator
    // to the entry.
    EXPECT_EQ(pl.Entries[2].CastTitle, QStringLiteral("The Rivets - Über den Dächern"));
    ASSERT_EQ(ctl.GetPlaybackInfo(tgLocal, pb, err), crOk) << err.toStdString();
    EXPECT_EQ(pb.PlaylistPos, QStringLiteral("1"));
    EXPECT_EQ(pb.State, QStringLiteral("play"));

    // Playback advances with the simulator's clock.
    sim.Control(QStringLiteral("advance=210000"));
    ASSERT_EQ(ctl.GetPlaybackInfo(tgLocal, pb, err), crOk);
    EXPECT_EQ(pb.PlaylistPos, QStringLiteral("2"));
    // Playback went from position 1 to 2. Positions count from 1 and Entries from 0, so the title
    // just ended is Entries[0].
    EXPECT_EQ(pb.Prev.FileName, pl.Entries[0].FileName);

    // Covers the two reads below, one malformed reply each, and is used up before the failure is
    // set.
    sim.Control(QStringLiteral("malformed=2"));
    EXPECT_EQ(ctl.GetPlaylist(tgLocal, pl, err), crBadAnswer);
    EXPECT_FALSE(err.isEmpty());
    EXPECT_EQ(ctl.GetPlaybackInfo(tgLocal, pb, err), crBadAnswer);
    sim.Control(QStringLiteral("fail=1"));
    EXPECT_EQ(ctl.GetPlaylist(tgLocal, pl, err), crNoAnswer);
    EXPECT_FALSE(err.isEmpty()); // the transport's reason, for the caller's one report
    // A failed read must not leave the entries of an earlier one behind.
    EXPECT_TRUE(pl.Entries.isEmpty());
    EXPECT_EQ(reactions, 0);

    // A refused password, as HTTP status and as the peer's own answer, is told apart.
    sim.NextAnswer(QStringLiteral("Wrong password"));
    EXPECT_EQ(ctl.GetPlaylist(tgLocal, pl, err), crBadAnswer);
    EXPECT_EQ(err, WrongPasswordError());
    // Now the simulator itself refuses the login, where the answer before was a prepared text.
    // This comes last because the changed settings would make further reads fail too.
    SetBossInstance(true, {sim.Site(), sim.User(), QStringLiteral("not-the-password")});
    EXPECT_EQ(ctl.GetPlaybackInfo(tgLocal, pb, err), crBadAnswer);
    EXPECT_EQ(err, WrongPasswordError());
    SetMissingConfigReaction(nullptr);
    SetBossInstance(true, {});
}

namespace {
// Builds a valid playlist of N entries, numbered from 1. The required attributes are all there, so
// the number of entries is the only ground for refusing it.
QByteArray ManyEntries(int N) {
    QByteArray s = "<Playlist FILE=\"a\">";
    for (int i = 1; i <= N; ++i)
        s += "<TRACK FILENAME=\"D:\\m\\" + QByteArray::number(i) +
             ".mp3\" CASTTITLE=\"c\" STARTTIME=\"s\" INDEX=\"" + QByteArray::number(i) + "\"/>";
    return s + "</Playlist>";
}
} // namespace

// A reply may be as large as the peer likes; what is kept stays bounded.
TEST(RepliesBounded, EntryLimitAndFirstElementOfEachName) {
    TPlaylistData d;
    QString err;
    ASSERT_EQ(ParsePlaylistXml(ManyEntries(PlaylistEntryLimit), d, err), 0) << err.toStdString();
    EXPECT_EQ(d.Entries.size(), PlaylistEntryLimit);
    // One entry too many refuses the whole reply; it is not cut down to the limit. The reason
    // names the limit and the list ends up empty.
    EXPECT_EQ(ParsePlaylistXml(ManyEntries(PlaylistEntryLimit + 1), d, err), 2);
    EXPECT_TRUE(err.contains(QString::number(PlaylistEntryLimit))) << err.toStdString();
    EXPECT_TRUE(d.Entries.isEmpty());

    // Bytes and text read alike.
    const QString text = Info(FullCurr);
    TPlaybackData a, b;
    ASSERT_EQ(ParsePlaybackInfoXml(text, a, err), 0);
    // The parser takes bytes as well as text, and both ways must give the same data.
    ASSERT_EQ(ParsePlaybackInfoXml(text.toUtf8(), b, err), 0);
    EXPECT_EQ(a.Curr.FileName, b.Curr.FileName);
    EXPECT_EQ(a.Len, b.Len);

    // Thousands of elements nobody reads, and a second Relay: the first counts.
    QString noise;
    // Each Output holds a TRACK of its own, which must not be mistaken for one of the tracks that
    // are read.
    for (int i = 0; i < 5000; ++i)
        noise += QStringLiteral("<Output current=\"x\"><TRACK CASTTITLE=\"n\"/></Output>");
    QString twice = Info(FullCurr, noise + QStringLiteral("<Relay On=\"1\" Active=\"1\"/>"));
    ASSERT_EQ(ParsePlaybackInfoXml(twice.toUtf8(), b, err), 0) << err.toStdString();
    // The Relay from Info() has Active="true" and reads as false, while the added one has "1" and
    // would read as true. Equal values therefore mean that the second was ignored.
    EXPECT_EQ(b.RelayActive, a.RelayActive);

    EXPECT_TRUE(IsWrongPasswordAnswer(QStringLiteral(" Wrong password\r\n")));
    // An ordinary reply must not be taken for a refused login.
    EXPECT_FALSE(IsWrongPasswordAnswer(QStringLiteral("<Info/>")));
}
