// The player's rules without any player: buttons per state, the title line
// of a file, the decoding of a file without a known length and the wait for
// a file another program still writes.
#include "audio/audiofixtures.h"
#include "library/knownlength.h"
#include "library/playerrules.h"
#include "platform/audio/audiodecoder.h"

#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

TEST(PlayerRules, ButtonsFollowWhatThePlayerHolds)
{
    using S = TPlayerState;
    struct TCase {
        S State;
        bool Stream;
        TPlayerUi Ui;
        // Play, Pause, Stop, Live, Tags, Bar
        bool Want[6];
    } Cases[] = {
        {S::Empty, false, {true, false}, {false, false, false, true, false, false}},
        {S::Empty, false, {false, false}, {false, false, false, false, false, false}},
        {S::Loading, false, {true, false}, {false, false, false, true, false, false}},
        {S::Playing, false, {true, false}, {false, true, true, true, true, true}},
        {S::Paused, false, {true, false}, {true, true, true, true, true, true}},
        {S::Stopped, false, {true, false}, {true, false, false, true, true, false}},
        // The tags panel takes Live away and keeps its own button.
        {S::Stopped, false, {true, true}, {true, false, false, false, true, false}},
        {S::Empty, false, {true, true}, {false, false, false, false, true, false}},
        // A stream, from the request on: Stop only.
        {S::Connecting, true, {true, false}, {false, false, true, false, false, false}},
        {S::Buffering, true, {true, false}, {false, false, true, false, false, false}},
        {S::Playing, true, {true, false}, {false, false, true, false, false, false}},
        {S::Stalled, true, {true, false}, {false, false, true, false, false, false}},
    };
    for (const TCase &C : Cases) {
        TPlayerView V;
        V.State = C.State;
        V.IsStream = C.Stream;
        const TPlayerButtons B = PlayerButtonsFor(V, C.Ui);
        const bool Got[6] = {B.Play, B.Pause, B.Stop, B.Live, B.Tags, B.PositionBar};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(Got[i], C.Want[i]) << "state " << int(C.State) << " stream " << C.Stream << " live "
                                         << C.Ui.StationLive << " tags " << C.Ui.TagsShown << " button " << i;
        EXPECT_EQ(B.Paused, C.State == S::Paused && !C.Stream);
    }
}

TEST(PlayerRules, TitleLine)
{
    EXPECT_EQ(PlayerTitleLine("AC\x7f/DC\x7f", "Thunder", "/Musik/x.mp3"), QStringLiteral("AC/DC - Thunder"));
    EXPECT_EQ(PlayerTitleLine("  ", "Only Title", "/Musik/x.mp3"), QStringLiteral("Only Title"));
    EXPECT_EQ(PlayerTitleLine("", "", "/Jingles/Jingle.Intro.mp3"), QStringLiteral("Jingle.Intro"));
    EXPECT_EQ(PlayerTitleLine("", " ", "E:\\Jingles\\Station.MP3"), QStringLiteral("Station"));
    EXPECT_EQ(PlayerTitleLine("", "", "/Drops/no-extension"), QStringLiteral("no-extension"));
    // An artist without a title still names the file's artist.
    EXPECT_EQ(PlayerTitleLine("Artist", "", "/a.mp3"), QStringLiteral("Artist - "));
}

TEST(KnownLength, DecodesToWavBesideTheFile)
{
    if (!HaveTool(QStringLiteral("lame")))
        GTEST_SKIP() << "lame missing";
    QTemporaryDir Dir;
    const QString Wav = Dir.filePath("src.wav"), Mp3 = Dir.filePath("playtrack.mp3");
    ASSERT_TRUE(WriteSignalWav(Wav, 44100, 44100 * 2, 2));
    ASSERT_TRUE(EncodeFixture(Wav, Mp3));
    QString Name = Mp3;
    ASSERT_TRUE(MakeKnownLength(Name));
    EXPECT_EQ(Name, Dir.filePath("playtrack_fixed.wav"));
    TAudioDecoder D;
    ASSERT_TRUE(D.Open(Name));
    EXPECT_EQ(D.Length(), 44100 * 2); // the MP3's exact length, its encoder delay left out
    EXPECT_EQ(D.Channels(), 2);

    QString Broken = Dir.filePath("broken.mp3");
    QFile F(Broken);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write(QByteArray(1000, 'x'));
    F.close();
    QString Error;
    EXPECT_FALSE(MakeKnownLength(Broken, &Error));
    EXPECT_EQ(Broken, Dir.filePath("broken.mp3"));
    EXPECT_FALSE(Error.isEmpty());
}

TEST(KnownLength, WaitsForAFileThatIsLocked)
{
    QTemporaryDir Dir;
    const QString Name = Dir.filePath("rec.mp3");
    QFile F(Name);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write("x");
    F.flush();
    int Tries = 0;
    auto Count = [&](int Ms) {
        EXPECT_EQ(Ms, 25);
        ++Tries;
    };
    EXPECT_TRUE(WaitFileUnlocked(Name, 3000, Count));
    EXPECT_EQ(Tries, 0);

    // Another writer holds the file: 120 tries 25 ms apart, then false.
    ASSERT_EQ(::flock(F.handle(), LOCK_EX), 0);
    EXPECT_FALSE(WaitFileUnlocked(Name, 3000, Count));
    EXPECT_EQ(Tries + 1, 120);
    // Released while it waits: true at the next try.
    Tries = 0;
    EXPECT_TRUE(WaitFileUnlocked(Name, 3000, [&](int) {
        if (++Tries == 3)
            ::flock(F.handle(), LOCK_UN);
    }));
    EXPECT_EQ(Tries, 3);
    EXPECT_FALSE(WaitFileUnlocked(Dir.filePath("missing"), 100, [](int) {}));
}
