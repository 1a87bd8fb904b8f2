// The pre-listening player without a window: server files fetched and
// played with their title line and transport, streams with the reports the
// main window sees, the newest request winning, a stalled server that never
// holds up the main thread, servers that trickle given up in time, and the
// output switch of the settings dialog.
#include "audio/teststreamserver.h"
#include "core/netpool.h"
#include "playerfixture.h"
#include "support/fakeftp.h"
#include "platform/audio/testtone.h"
#include "library/knownlength.h"
#include "library/playtrkloader.h"
#include "platform/audio/decodersource.h"
#include "platform/appdirs.h"
#include "settings/ui/settingslive.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
bool HaveLame()
{
    return HaveTool(QStringLiteral("lame"));
}

TTestStreamServer::TReply IcyReply(const QByteArray &Status, const QByteArray &Name, int Seconds,
                                   const QMap<qint64, QByteArray> &Titles)
{
    TTestStreamServer::TReply R;
    R.Status = Status;
    R.Headers = {"Content-Type: audio/wav", "icy-name: " + Name, "icy-br: 128", "icy-metaint: 16000"};
    R.Body = TTestStreamServer::IcyBody(MakeTestToneWav(1000, Seconds * 1000), 16000, Titles);
    return R;
}
// The largest gap between the ticks of a 10 ms timer on the main thread
// since the watch began: how long the thread was held up at most.
struct TTickWatch {
    QElapsedTimer Clock;
    qint64 Last = 0, MaxGap = 0;
    QTimer Ticker;
    TTickWatch()
    {
        Clock.start();
        QObject::connect(&Ticker, &QTimer::timeout, [this] {
            MaxGap = std::max(MaxGap, Clock.elapsed() - Last);
            Last = Clock.elapsed();
        });
        Ticker.start(10);
    }
};
} // namespace

TEST(PreviewPlayer, ServerFileWithTitleLineAndTransport)
{
    if (!HaveLame())
        GTEST_SKIP() << "lame missing";
    TPlayerFixture F;
    ASSERT_TRUE(F.PutMp3("Song.mp3", 3.0, QStringLiteral(u"Die \x7f\u00c4rzte"), QStringLiteral(u"Schrei nach Liebe")));
    ASSERT_TRUE(F.Player->PlayTrk(F.ServerPath("Song.mp3"), false));
    EXPECT_EQ(F.Player->View().State, TPlayerState::Loading);
    ASSERT_TRUE(WaitFor([&] { return !F.Loaded.isEmpty() || !F.Failed.isEmpty(); }, 20000));
    ASSERT_EQ(F.Loaded, QStringList({"/Song.mp3"}));
    EXPECT_EQ(F.LoadedTitles.value(0), QStringLiteral(u"Die Ärzte - Schrei nach Liebe"));
    TPlayerView V = F.Player->View();
    EXPECT_EQ(V.State, TPlayerState::Playing);
    EXPECT_EQ(V.ServerFile, QStringLiteral("/Song.mp3"));
    EXPECT_EQ(V.LocalCopy, F.FTemp.filePath("playtrack.mp3"));
    EXPECT_TRUE(QFile::exists(V.LocalCopy));
    // The length is measured while it plays; exact: the encoder's delay and
    // padding are not counted.
    ASSERT_TRUE(WaitFor([&] { return F.Player->View().LengthMs >= 0; }, 10000));
    EXPECT_EQ(F.Player->View().LengthMs, 3000);
    EXPECT_EQ(F.Player->LocalCopy(), V.LocalCopy);
    EXPECT_GT(PeakOf(F.Render(4410)), 0.1f);

    // Pause: silence, the position holds; Pause again continues.
    EXPECT_EQ(F.Player->PlayerPause(), QStringLiteral("Play-Btn-Pau-Msg"));
    EXPECT_EQ(F.Player->View().State, TPlayerState::Paused);
    const qint64 At = F.Player->View().PositionMs;
    EXPECT_EQ(PeakOf(F.Render(4410)), 0.0f);
    EXPECT_EQ(F.Player->View().PositionMs, At);
    EXPECT_EQ(F.Player->PlayerPlay(), QStringLiteral("Play-Btn-Play-Msg")); // Play starts it over
    EXPECT_EQ(F.Player->View().PositionMs, 0);
    EXPECT_EQ(F.Player->PlayerPause(), QStringLiteral("Play-Btn-Pau-Msg"));
    EXPECT_EQ(F.Player->PlayerPause(), QStringLiteral("Play-Btn-Con-Msg"));
    EXPECT_EQ(F.Player->View().State, TPlayerState::Playing);

    // The position bar.
    EXPECT_TRUE(F.Player->PlayPosTracking(2000));
    EXPECT_EQ(F.Player->View().PositionMs, 2000);
    EXPECT_NEAR(F.Player->PositionSecs(), 2.0, 0.001);

    // Stop: silence, back at the start, still loaded; Play plays it again.
    EXPECT_EQ(F.Player->PlayerStop(), QStringLiteral("Play-Btn-Stop-Msg"));
    V = F.Player->View();
    EXPECT_EQ(V.State, TPlayerState::Stopped);
    EXPECT_EQ(V.PositionMs, 0);
    EXPECT_EQ(PeakOf(F.Render(4410)), 0.0f);
    EXPECT_EQ(F.Player->PlayerStop(), QString()); // not active: nothing to say
    EXPECT_FALSE(F.Player->PlayPosTracking(1000));
    EXPECT_EQ(F.Player->PlayerPlay(), QStringLiteral("Play-Btn-Play-Msg"));

    // Played to its end: stopped and still loaded, the window hears of it.
    const int Changes = F.StateChanges;
    ASSERT_TRUE(F.RenderUntil([&] { return F.Player->View().State == TPlayerState::Stopped; }));
    EXPECT_TRUE(WaitFor([&] { return F.StateChanges > Changes; }, 2000));
    EXPECT_EQ(F.Player->View().ServerFile, QStringLiteral("/Song.mp3"));
    EXPECT_TRUE(F.Failed.isEmpty());
}

// A file whose length cannot be found is decoded to "playtrack_fixed.wav",
// which takes its place where it was, and names the local copy from then on.
TEST(PreviewPlayer, UnmeasurableFilePlaysOnFromItsDecodedCopy)
{
    if (!HaveLame())
        GTEST_SKIP() << "lame missing";
    TPlayerFixture F;
    ASSERT_TRUE(F.PutMp3("Odd.mp3", 3.0));
    std::atomic<bool> Go{false};
    F.Player->SetLengthMeasure([&](const QString &File) {
        while (!Go) // measured once the test has seen the file play and paused it
            QThread::msleep(1);
        auto R = std::make_shared<TPlayTrkMeasured>();
        QString Fixed = File;
        if (MakeKnownLength(Fixed)) {
            R->Fixed = Fixed;
            R->FixedSource = TDecoderSource::Open(Fixed);
        }
        return R;
    });
    ASSERT_TRUE(F.Player->PlayTrk("/Odd.mp3", false));
    ASSERT_TRUE(WaitFor([&] { return !F.Loaded.isEmpty(); }, 20000));
    EXPECT_EQ(F.Player->View().LengthMs, -1);
    ASSERT_TRUE(F.Player->PlayPosTracking(1234));
    F.Player->PlayerPause();
    Go = true;
    ASSERT_TRUE(WaitFor([&] { return F.Player->View().LengthMs >= 0; }, 20000));
    const TPlayerView V = F.Player->View();
    EXPECT_EQ(V.LocalCopy, F.FTemp.filePath("playtrack_fixed.wav"));
    EXPECT_EQ(V.LengthMs, 3000);
    EXPECT_EQ(V.State, TPlayerState::Paused);
    EXPECT_EQ(V.PositionMs, 1234);
    EXPECT_EQ(F.Player->PlayerPause(), QStringLiteral("Play-Btn-Con-Msg"));
    EXPECT_GT(PeakOf(F.Render(4410)), 0.1f);
    EXPECT_EQ(F.Out->Mixer().ChannelCount(), 1);
}

// A recorded take is measured from its file while the recorder uploads it;
// once uploaded the recorder moves the file out of its pending folder and
// tells the player where it went. A measure that found the file gone is
// made again at its new place: the take gets its length.
TEST(PreviewPlayer, ATakeMovedWhileItsLengthIsMeasuredIsMeasuredAtItsNewPlace)
{
    if (!HaveLame())
        GTEST_SKIP() << "lame missing";
    TPlayerFixture F;
    ASSERT_TRUE(F.PutMp3("Take.mp3", 2.0));
    const QString take = F.ServerFile("Take.mp3");
    QTemporaryDir moved;
    ASSERT_TRUE(moved.isValid());
    std::atomic<bool> go{false};
    F.Player->SetLengthMeasure([&](const QString &File) {
        while (!go) // measured once the take has moved
            QThread::msleep(1);
        return TPlayTrkLoader::Measure(File);
    });
    ASSERT_TRUE(F.Player->LoadTake(take, QStringLiteral("VT")));
    EXPECT_EQ(F.Player->View().LengthMs, -1);
    const QString to = moved.filePath(QStringLiteral("Take.mp3"));
    ASSERT_TRUE(QFile::rename(take, to));
    F.Player->TakeUploaded(take, QStringLiteral("/VT/Take.mp3"), to, {});
    go = true;
    ASSERT_TRUE(WaitFor([&] { return F.Player->View().LengthMs >= 0; }, 20000));
    EXPECT_EQ(F.Player->View().LengthMs, 2000);
    EXPECT_EQ(F.Player->Holding().Kind, TPlayerKind::RecordedTake);
    EXPECT_EQ(F.Player->Holding().ServerFile, QStringLiteral("/VT/Take.mp3"));
    EXPECT_EQ(F.Player->Holding().LocalFile, to);
}

// Two running instances of one user, with one temporary root: each player
// keeps its copy of the file it fetched in a folder of its own, so the
// second instance's fetch (its copy has the same name) never replaces or
// removes the first one's while both run.
TEST(PreviewPlayer, TwoRunningInstancesNeverShareTheirCopies)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    struct TRoot {
        explicit TRoot(const QString &Dir) { AppDirs::SetTempRootForTests(Dir); }
        ~TRoot() { AppDirs::SetTempRootForTests(QString()); }
    } shared(root.path());
    TPlayerFixture F;
    F.Player->SetTempDir(QString()); // where the player puts it of itself
    // A copy holds just what the server's file holds.
    auto same = [](const QString &Copy, const QString &Server) {
        QFile c(Copy), s(Server);
        return c.open(QIODevice::ReadOnly) && s.open(QIODevice::ReadOnly) && c.readAll() == s.readAll();
    };
    ASSERT_TRUE(WriteSignalWav(F.ServerFile("Mine.wav"), 44100, 44100, 2));
    ASSERT_TRUE(WriteSignalWav(F.ServerFile("Theirs.wav"), 44100, 2 * 44100, 2));
    ASSERT_TRUE(F.Player->PlayTrk(F.ServerPath("Mine.wav"), false));
    ASSERT_TRUE(WaitFor([&] { return !F.Loaded.isEmpty() || !F.Failed.isEmpty(); }, 20000));
    ASSERT_EQ(F.Loaded, QStringList({"/Mine.wav"}));
    const QString mine = F.Player->View().LocalCopy;
    ASSERT_TRUE(mine.startsWith(root.path() + QLatin1Char('/'))) << mine.toStdString();
    ASSERT_TRUE(same(mine, F.ServerFile("Mine.wav")));

    QProcess second;
    second.start(qEnvironmentVariable("KV_PLAYTRK_SECOND_INSTANCE"),
                 {root.path(), F.FServer.path(), F.ServerPath("Theirs.wav")});
    ASSERT_TRUE(second.waitForStarted(10000)) << second.errorString().toStdString();
    QString theirs;
    ASSERT_TRUE(WaitFor([&] {
        theirs += QString::fromLocal8Bit(second.readAllStandardOutput());
        return theirs.endsWith(QLatin1Char('\n')) || second.state() == QProcess::NotRunning;
    }, 20000));
    theirs = theirs.trimmed();
    ASSERT_FALSE(theirs.isEmpty()) << second.readAllStandardError().toStdString();
    // Both copies have the player's one name, each in its instance's folder.
    EXPECT_EQ(QFileInfo(theirs).fileName(), QFileInfo(mine).fileName());
    EXPECT_NE(QFileInfo(theirs).absolutePath().toStdString(), QFileInfo(mine).absolutePath().toStdString());
    EXPECT_TRUE(same(theirs, F.ServerFile("Theirs.wav"))) << theirs.toStdString();
    // Mine is still the file this instance fetched, whole.
    EXPECT_TRUE(same(mine, F.ServerFile("Mine.wav"))) << mine.toStdString();

    // The second one ends; the first one's copy stays.
    second.closeWriteChannel();
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_TRUE(same(mine, F.ServerFile("Mine.wav"))) << mine.toStdString();
}

TEST(PreviewPlayer, FilesThatFailAndTheNewestRequest)
{
    if (!HaveLame())
        GTEST_SKIP() << "lame missing";
    TPlayerFixture F;
    ASSERT_TRUE(F.PutMp3("Jingle.Intro.mp3", 1.0));
    ASSERT_TRUE(F.PutMp3("Second.mp3", 1.0, QStringLiteral("B"), QStringLiteral("Second")));
    QFile Junk(F.ServerFile("Junk.mp3"));
    ASSERT_TRUE(Junk.open(QIODevice::WriteOnly));
    Junk.write(QByteArray(5000, 'j'));
    Junk.close();

    // Missing and unplayable files: reported, the player stays empty.
    for (const QString &Name : {QStringLiteral("/Missing.mp3"), QStringLiteral("/Junk.mp3")}) {
        ASSERT_TRUE(F.Player->PlayTrk(Name, false));
        ASSERT_TRUE(WaitFor([&] { return F.Failed.contains(Name); }, 20000)) << Name.toStdString();
        EXPECT_EQ(F.Player->View().State, TPlayerState::Empty);
    }
    EXPECT_TRUE(F.Loaded.isEmpty());

    // A file without tags: its name without the extension.
    ASSERT_TRUE(F.Player->PlayTrk("/Jingle.Intro.mp3", false));
    ASSERT_TRUE(WaitFor([&] { return F.Loaded.size() == 1; }, 20000));
    EXPECT_EQ(F.LoadedTitles.value(0), QStringLiteral("Jingle.Intro"));

    // Three requests at once: the first file stops at once, only the last plays.
    F.Loaded.clear();
    F.LoadedTitles.clear();
    ASSERT_TRUE(F.Player->PlayTrk("/Jingle.Intro.mp3", false));
    EXPECT_EQ(F.Player->View().State, TPlayerState::Loading);
    EXPECT_EQ(PeakOf(F.Render(2048)), 0.0f);
    ASSERT_TRUE(F.Player->PlayTrk("/Missing.mp3", false));
    ASSERT_TRUE(F.Player->PlayTrk("/Second.mp3", false));
    // Jobs run one after another: what was overtaken came back (and was
    // dropped) before the newest.
    ASSERT_TRUE(WaitFor([&] { return !F.Loaded.isEmpty(); }, 20000));
    EXPECT_EQ(F.Loaded, QStringList({"/Second.mp3"}));
    EXPECT_EQ(F.Failed.count("/Missing.mp3"), 1); // from before; the overtaken one never ran
    EXPECT_EQ(F.Out->Mixer().ChannelCount(), 1);
}

TEST(PreviewPlayer, StreamReportsForEachKindOfStream)
{
    TTestStreamServer Server;
    QMap<qint64, QByteArray> Titles;
    Titles[16000 * 6] = "StreamUrl='';StreamTitle='Die Ärzte - Westerland';";
    Titles[16000 * 12] = "StreamTitle='Rock;Roll - B';StreamUrl='';";
    Server.Route("/icy", IcyReply("ICY 200 OK", "Radio Eins", 3, Titles));
    Server.Route("/http", IcyReply("HTTP/1.1 200 OK", "Radio Zwei", 3, Titles));
    for (const char *Path : {"/icy", "/http"}) {
        SCOPED_TRACE(Path);
        TPlayerFixture F;
        ASSERT_TRUE(F.Player->PlayTrk(Server.Url(Path), true));
        EXPECT_TRUE(F.Player->StreamWorkerRunning());
        EXPECT_EQ(F.Player->View().State, TPlayerState::Connecting);
        EXPECT_EQ(F.Player->StatusTimerInterval(), 25);
        ASSERT_TRUE(F.RenderUntil([&] { return F.Last(1) != nullptr; }));
        const QString Status = QString::fromLatin1(Path == QByteArray("/icy") ? "ICY 200 OK" : "HTTP/1.1 200 OK");
        const QString Name = Path == QByteArray("/icy") ? QStringLiteral("Radio Eins") : QStringLiteral("Radio Zwei");
        EXPECT_EQ(F.Codes(), QList<int>({0, 8, 3, 4, 7, 7, 1}));
        EXPECT_EQ(F.Last(8)->Text, Status);
        EXPECT_EQ(F.Last(3)->Text, Name);
        EXPECT_EQ(F.Last(4)->Text, QStringLiteral("bitrate: 128"));
        EXPECT_EQ(F.Titles(), QStringList({QStringLiteral(u"Die Ärzte - Westerland"), QStringLiteral("Rock;Roll - B")}));
        // A stream that ends by itself is no error: code 1 with 0.
        EXPECT_EQ(F.Last(1)->Number, 0);
        EXPECT_EQ(F.Player->View().State, TPlayerState::Empty);
        EXPECT_FALSE(F.Player->StreamWorkerRunning());
        EXPECT_EQ(F.Player->StatusTimerInterval(), 0);
        // Buffering (when a tick saw it: loopback is fast) rose up to the start.
        QList<qint64> Pct;
        for (const TReport &R : F.Reports)
            if (R.Code == 2)
                Pct << R.Number;
        EXPECT_TRUE(std::is_sorted(Pct.begin(), Pct.end()));
    }
}

TEST(PreviewPlayer, OggAndHlsTitles)
{
    if (!HaveTool(QStringLiteral("ffmpeg")))
        GTEST_SKIP() << "ffmpeg missing";
    QTemporaryDir Dir;
    TTestStreamServer Server;
    // Ogg: two chained parts with their own comments.
    QByteArray Chain;
    for (const auto &[Hz, Meta] : {std::pair{440, QStringLiteral("title=Eins")}, std::pair{880, QStringLiteral("TITLE=Zwei")}}) {
        const QString Out = Dir.filePath(QStringLiteral("%1.ogg").arg(Hz));
        ASSERT_TRUE(RunTool("ffmpeg", {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                       QStringLiteral("sine=f=%1:d=1.5").arg(Hz), "-c:a", "libvorbis", "-metadata",
                                       "ARTIST=Kraftwerk", "-metadata", Meta, Out}));
        QFile In(Out);
        ASSERT_TRUE(In.open(QIODevice::ReadOnly));
        Chain += In.readAll();
    }
    TTestStreamServer::TReply Ogg;
    Ogg.Headers = {"Content-Type: audio/ogg"};
    Ogg.Body = Chain;
    Server.Route("/ogg", Ogg);
    // HLS: three one-second segments with titles.
    ASSERT_TRUE(RunTool("ffmpeg", {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", "sine=f=500:d=3", "-c:a",
                                   "aac", "-f", "hls", "-hls_time", "1", "-hls_list_size", "0",
                                   "-hls_segment_filename", Dir.filePath("s%d.ts"), Dir.filePath("x.m3u8")}));
    QByteArray List = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n";
    for (int i = 0; i < 3; ++i) {
        QFile Seg(Dir.filePath(QStringLiteral("s%1.ts").arg(i)));
        ASSERT_TRUE(Seg.open(QIODevice::ReadOnly));
        TTestStreamServer::TReply R;
        R.Body = Seg.readAll();
        Server.Route("/hls/s" + QByteArray::number(i) + ".ts", R);
        List += "#EXTINF:1.0,Segment " + QByteArray::number(i / 2) + "\ns" + QByteArray::number(i) + ".ts\n";
    }
    List += "#EXT-X-ENDLIST\n";
    TTestStreamServer::TReply Hls;
    Hls.Headers = {"Content-Type: application/vnd.apple.mpegurl"};
    Hls.Body = List;
    Server.Route("/hls/list.m3u8", Hls);

    struct TCase {
        const char *Path;
        QStringList Titles;
    } Cases[] = {{"/ogg", {"Kraftwerk - Eins", "Kraftwerk - Zwei"}}, {"/hls/list.m3u8", {"Segment 0", "Segment 1"}}};
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.Path);
        TPlayerFixture F;
        ASSERT_TRUE(F.Player->PlayTrk(Server.Url(C.Path), true));
        ASSERT_TRUE(F.RenderUntil([&] { return F.Last(1) != nullptr; }));
        EXPECT_EQ(F.Titles(), C.Titles);
        EXPECT_EQ(F.Last(1)->Number, 0) << F.Last(1)->Text.toStdString();
    }
}

TEST(PreviewPlayer, TheNewestStreamRequestWins)
{
    TTestStreamServer A, B;
    QMap<qint64, QByteArray> TitleA, TitleB;
    TitleA[16000] = "StreamTitle='From A';";
    TitleB[16000] = "StreamTitle='From B';";
    A.Route("/a", IcyReply("HTTP/1.0 200 Station A", "A", 2, TitleA));
    B.Route("/b", IcyReply("HTTP/1.0 200 Station B", "B", 2, TitleB));
    if (!HaveLame())
        GTEST_SKIP() << "lame missing";
    TPlayerFixture F;
    ASSERT_TRUE(F.PutMp3("Song.mp3", 2.0));
    // A file request, then two stream requests in quick succession.
    ASSERT_TRUE(F.Player->PlayTrk("/Song.mp3", false));
    ASSERT_TRUE(F.Player->PlayTrk(A.Url("/a"), true));
    ASSERT_TRUE(F.Player->PlayTrk(B.Url("/b"), true));
    EXPECT_TRUE(F.Player->View().LocalCopy.isEmpty());
    ASSERT_TRUE(F.RenderUntil([&] { return F.Last(1) != nullptr; }));
    EXPECT_TRUE(F.Loaded.isEmpty());
    QStringList Status;
    for (const TReport &R : F.Reports)
        if (R.Code == 8 || R.Code == 3)
            Status << R.Text;
    EXPECT_EQ(Status, QStringList({"HTTP/1.0 200 Station B", "B"}));
    EXPECT_EQ(F.Titles(), QStringList({"From B"}));
    // A's connection was let go.
    EXPECT_TRUE(WaitFor([&] { return A.Open() == 0; }, 5000));
    EXPECT_EQ(F.Out->Mixer().ChannelCount(), 0);
}

// A server that answers nothing, one that stalls after its header and one
// whose header never ends: the main thread ticks on undisturbed, each ends
// with a clear reason, and Stop frees a stream at once.
TEST(PreviewPlayer, StalledServersNeverHoldUpTheMainThread)
{
    TTestStreamServer Server;
    TTestStreamServer::TReply Mute;
    Mute.NoAnswer = true;
    TTestStreamServer::TReply Stall = IcyReply("ICY 200 OK", "S", 2, {});
    Stall.Stall = true;
    TTestStreamServer::TReply Flood;
    Flood.EndlessHeaders = true;
    Flood.HeaderLineMs = 20;
    Server.Route("/mute", Mute);
    Server.Route("/stall", Stall);
    Server.Route("/flood", Flood);
    struct TCase {
        const char *Path;
        TStreamFailure Failure;
    } Cases[] = {{"/mute", TStreamFailure::Stalled}, {"/stall", TStreamFailure::Stalled},
                 {"/flood", TStreamFailure::Stalled}};
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.Path);
        TPlayerFixture F;
        if (QByteArray(C.Path) == "/stall") {
            // Time to play what came and run dry before the cut.
            THttpStreamLimits L;
            L.HeaderMs = 1000;
            L.StallMs = 4000;
            F.Player->SetStreamOptions(300, L);
        }
        TTickWatch Ticks;
        ASSERT_TRUE(F.Player->PlayTrk(Server.Url(C.Path), true));
        ASSERT_TRUE(F.RenderUntil([&] { return F.Last(1) != nullptr; }, 10000));
        EXPECT_EQ(F.Last(1)->Number, qint64(C.Failure)) << F.Last(1)->Text.toStdString();
        EXPECT_FALSE(F.Last(1)->Text.isEmpty());
        if (QByteArray(C.Path) == "/stall") {
            // It played, ran dry and said so (buffering again) until it was cut off.
            const QList<int> Codes = F.Codes();
            EXPECT_EQ(Codes.mid(0, 3), QList<int>({0, 8, 3}));
            EXPECT_EQ(Codes.last(), 1);
            qsizetype Played = 0;
            while (Played < F.Reports.size() && F.Reports[Played].Code != 3)
                ++Played;
            EXPECT_TRUE(std::any_of(F.Reports.begin() + Played, F.Reports.end(),
                                    [](const TReport &R) { return R.Code == 2; }));
            EXPECT_TRUE(F.Last(1)->Text.contains("sent nothing for 4 s")) << F.Last(1)->Text.toStdString();
        }
        EXPECT_LT(Ticks.MaxGap, 200);
        EXPECT_GE(Ticks.Clock.elapsed(), 900); // it waited for the limit, not less
    }
    // Stop during the wait frees the stream at once.
    TPlayerFixture F;
    const qsizetype Before = Server.Requests.size();
    ASSERT_TRUE(F.Player->PlayTrk(Server.Url("/mute"), true));
    ASSERT_TRUE(WaitFor([&] { return Server.Requests.size() > Before; }, 5000));
    QElapsedTimer T;
    T.start();
    EXPECT_EQ(F.Player->PlayerStop(), QStringLiteral("Play-Btn-Stop-Msg"));
    EXPECT_LT(T.elapsed(), 50);
    EXPECT_EQ(F.Player->View().State, TPlayerState::Empty);
    EXPECT_FALSE(F.Player->StreamWorkerRunning());
    EXPECT_EQ(F.Last(1), nullptr); // a stop is no failure
    EXPECT_EQ(F.Player->StatusTimerInterval(), 0);
}

TEST(PreviewPlayer, FailedStreamsReportTheirReason)
{
    TTestStreamServer Server;
    TTestStreamServer::TReply NotFound;
    NotFound.Status = "HTTP/1.1 404 Not Found";
    Server.Route("/gone", NotFound);
    TPlayerFixture F;
    ASSERT_TRUE(F.Player->PlayTrk(Server.Url("/gone"), true));
    ASSERT_TRUE(F.RenderUntil([&] { return F.Last(1) != nullptr; }, 10000));
    EXPECT_EQ(F.Last(1)->Number, qint64(TStreamFailure::Refused));
    EXPECT_TRUE(F.Last(1)->Text.contains("404 Not Found")) << F.Last(1)->Text.toStdString();
    EXPECT_EQ(F.Codes(), QList<int>({0, 1}));

    // Live: the profile's stream, unless the tags panel is open.
    bool LiveOn = true;
    EXPECT_EQ(F.Player->PlayerLive(Server.Url("/gone"), true, &LiveOn), QStringLiteral("Play-Btn-Live-Msg"));
    EXPECT_FALSE(LiveOn);
    EXPECT_FALSE(F.Player->StreamWorkerRunning());
    EXPECT_EQ(F.Player->PlayerLive(Server.Url("/gone"), false, &LiveOn), QStringLiteral("Play-Btn-Live-Msg"));
    EXPECT_TRUE(F.Player->StreamWorkerRunning());
    EXPECT_EQ(F.Player->PlayerLive(QString(), false, &LiveOn), QString());
    EXPECT_FALSE(LiveOn);
}

// Servers that answer and then trickle, a byte well within their stall
// limits: a stream's playlist, a stream's first audio bytes, a file's
// download. Each request is given up once the player's overall limit has
// passed since it began, reported as such, and the player is empty again;
// the main thread goes on ticking all the while.
TEST(PreviewPlayer, TrickledStartsFailInTimeWithoutHoldingTheMainThread)
{
    QByteArray Hls = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n";
    for (int i = 0; i < 100; ++i)
        Hls += "#EXTINF:2.0,Title\nseg" + QByteArray::number(i) + ".ts\n";
    const QByteArray Wav = MakeTestToneWav(1000, 2000);
    TTestStreamServer Server;
    auto Trickled = [](const QByteArray &Type, const QByteArray &Body, int AtOnce) {
        TTestStreamServer::TReply R;
        R.Headers = {"Content-Type: " + Type};
        R.Body = Body;
        R.TrickleMs = 100;
        R.TrickleAfter = AtOnce;
        return R;
    };
    Server.Route("/hls.m3u8", Trickled("application/vnd.apple.mpegurl", Hls, 0));
    Server.Route("/live.wav", Trickled("audio/wav", Wav, 16));
    TFakeFtp Ftp({}, {}, {Wav.toStdString(), 100});
    struct TCase {
        const char *Name;
        QString Request;
        bool IsUrl;
    } Cases[] = {
        {"a stream's playlist", Server.Url("/hls.m3u8"), true},
        {"a stream's first audio bytes", Server.Url("/live.wav"), true},
        {"a file's download", QStringLiteral("/Music/slow.wav"), false},
    };
    const int LimitMs = 1500;
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.Name);
        TPlayerFixture F;
        THttpStreamLimits L;
        L.StallMs = 3000;
        L.StartMs = LimitMs;
        F.Player->SetStreamOptions(300, L);
        F.Player->SetFileLimit(LimitMs);
        F.Player->SetServerSettings([S = Ftp.Settings()] { return S; });
        QString Reason;
        QObject::connect(F.Player.get(), &TPreviewPlayer::FileFailed,
                         [&](const QString &, const QString &Why) { Reason = Why; });
        TTickWatch Ticks;
        ASSERT_TRUE(F.Player->PlayTrk(C.Request, C.IsUrl));
        const bool Ended = F.RenderUntil([&] { return F.Last(1) != nullptr || !F.Failed.isEmpty(); }, LimitMs + 5000);
        EXPECT_TRUE(Ended) << "still " << int(F.Player->View().State) << " after " << Ticks.Clock.elapsed() << " ms";
        if (!Ended)
            continue;
        EXPECT_GE(Ticks.Clock.elapsed(), LimitMs);
        if (C.IsUrl) {
            EXPECT_EQ(F.Last(1)->Number, qint64(TStreamFailure::Stalled)) << F.Last(1)->Text.toStdString();
            EXPECT_TRUE(F.Last(1)->Text.contains("no playable audio within 1.5 s")) << F.Last(1)->Text.toStdString();
            EXPECT_EQ(F.Codes(), QList<int>({0, 8, 1}));
        } else {
            EXPECT_EQ(F.Failed, QStringList{C.Request});
            EXPECT_TRUE(Reason.contains("no playable file within 1.5 s")) << Reason.toStdString();
            EXPECT_GT(Ftp.Trickled.load(), 0); // it was the slow download that was given up
        }
        EXPECT_EQ(F.Player->View().State, TPlayerState::Empty);
        // Never held for the wait (a busy machine's scheduling aside).
        EXPECT_LT(Ticks.MaxGap, LimitMs / 2);
    }
}

// The settings dialog re-opens the output: a file goes on where it was on
// the new device; a URL stream makes way for the profile's live stream.
// A length measured for a file the player has let go of is dropped, though
// the new file has the same local copy and, on a fresh output, the same
// channel number.
TEST(PreviewPlayer, ALengthMeasuredForAnEarlierFileIsDropped)
{
    if (!HaveLame())
        GTEST_SKIP() << "lame missing";
    TPlayerFixture F;
    F.Backend.OutputList << FakeDevice(QStringLiteral("Kopfhörer"), "kh");
    std::shared_ptr<TAudioOutput> Opened;
    F.Player->SetOutputOpener([&](const QString &Device) -> std::shared_ptr<TAudioOutput> {
        Opened = std::make_shared<TAudioOutput>(&F.Backend, F.Backend.OutputList.value(0));
        return Device == QStringLiteral("Kopfhörer") ? Opened : nullptr;
    });
    ASSERT_TRUE(F.PutMp3("First.mp3", 3.0));
    ASSERT_TRUE(F.PutMp3("Second.mp3", 2.0));
    std::atomic<int> Calls{0};
    std::atomic<bool> Go{false};
    F.Player->SetLengthMeasure([&](const QString &) {
        auto R = std::make_shared<TPlayTrkMeasured>();
        if (++Calls == 1) {
            while (!Go) // the first file's count comes once the second one plays
                QThread::msleep(1);
            R->Frames = 7 * 44100;
        }
        return R;
    });
    ASSERT_TRUE(F.Player->PlayTrk("/First.mp3", false));
    ASSERT_TRUE(WaitFor([&] { return F.Loaded.size() == 1 && Calls == 1; }, 20000));
    ASSERT_TRUE(F.Player->OpenOutput(QStringLiteral("Kopfhörer")));
    ASSERT_TRUE(F.Player->PlayTrk("/Second.mp3", false));
    ASSERT_TRUE(WaitFor([&] { return F.Loaded.size() == 2 && Calls == 2; }, 20000));
    Go = true;
    // Both counts answered: the pool is idle and their answers delivered.
    ASSERT_TRUE(WaitFor([&] { return TNetPool::Active() == 0; }, 20000));
    QCoreApplication::processEvents();
    EXPECT_EQ(F.Player->View().LengthMs, -1);
    EXPECT_EQ(F.Player->View().Title, F.LoadedTitles.value(1));
}

TEST(PreviewPlayer, OutputSwitchCarriesThePreviewOn)
{
    if (!HaveLame())
        GTEST_SKIP() << "lame missing";
    TPlayerFixture F;
    F.Backend.OutputList << FakeDevice(QStringLiteral("Kopfhörer"), "kh");
    QList<std::shared_ptr<TAudioOutput>> Opened;
    F.Player->SetOutputOpener([&](const QString &Device) -> std::shared_ptr<TAudioOutput> {
        for (const TAudioDeviceInfo &D : F.Backend.OutputList)
            if (D.Name == Device) {
                Opened << std::make_shared<TAudioOutput>(&F.Backend, D);
                return Opened.last();
            }
        return nullptr;
    });
    ASSERT_TRUE(F.PutMp3("Song.mp3", 3.0));
    ASSERT_TRUE(F.Player->PlayTrk("/Song.mp3", false));
    ASSERT_TRUE(WaitFor([&] { return !F.Loaded.isEmpty(); }, 20000));
    ASSERT_TRUE(F.Player->PlayPosTracking(1500));
    bool LiveWanted = false;
    QObject::connect(F.Player.get(), &TPreviewPlayer::LiveEnabledWanted, [&](bool On) { LiveWanted = On; });
    const TOutputSwitchResult R = ReopenOutput(*F.Player, QStringLiteral("Kopfhörer"), QStringLiteral("http://x/"), false);
    EXPECT_TRUE(R.Ok);
    EXPECT_EQ(F.Player->Output(), Opened.value(0));
    const TPlayerView V = F.Player->View();
    EXPECT_EQ(V.State, TPlayerState::Playing);
    EXPECT_NEAR(double(V.PositionMs), 1500.0, 2.0);
    EXPECT_TRUE(LiveWanted);
    EXPECT_GT(PeakOf(F.Backend.Pull("kh", 4410)), 0.1f);
    EXPECT_EQ(PeakOf(F.Render(4410)), 0.0f); // nothing left on the old device
    // A device that is not there cannot be opened (the switch then falls back).
    EXPECT_FALSE(F.Player->OpenOutput(QStringLiteral("Gone")));
}

TEST(PreviewPlayer, TestTone)
{
    TPlayerFixture F;
    const int Ch = F.Player->MakeTestTone(1000, 200);
    ASSERT_NE(Ch, 0);
    EXPECT_EQ(F.Player->TestToneWav().size(), 17684);
    EXPECT_EQ(F.Out->Mixer().State(Ch), TChannelState::Stopped); // made, not started
    F.Out->Mixer().Play(Ch, true);
    EXPECT_GT(PeakOf(F.Render(2205)), 0.9f);
    // A refused tone still frees the one before.
    EXPECT_EQ(F.Player->MakeTestTone(19, 200), 0);
    EXPECT_FALSE(F.Out->Mixer().Exists(Ch));
    EXPECT_TRUE(F.Player->TestToneWav().isEmpty());
    EXPECT_EQ(F.Player->MakeTestTone(1000, 49), 0);
}
