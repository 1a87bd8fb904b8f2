// Internet streams over loopback: the two status-line forms, ICY titles
// woven into the audio, an Ogg stream whose comments change, HLS playlists
// with titles, and the servers that misbehave.
#include "audiofixtures.h"
#include "platform/audio/audiomixer.h"
#include "platform/audio/httpstream.h"
#include "platform/audio/streamsource.h"
#include "platform/audio/testtone.h"
#include "core/threadreaper.h"
#include "teststreamserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Plays a stream through a mixer rendered by hand (faster than real time)
// and keeps every title it showed, in order.
struct TPlayed {
    QStringList Titles;
    TStreamSource::TState State;
    int64_t Frames = 0;
};

TPlayed PlayToEnd(TStreamSource *S, TAudioMixer &M, int Ch, int TimeoutMs = 30000)
{
    TPlayed P;
    quint64 Seen = 0;
    std::vector<float> Block(512 * 2);
    WaitFor(
        [&] {
            for (int i = 0; i < 4; ++i)
                M.Render(Block.data(), 512);
            quint64 Serial = 0;
            const QString T = S->Title(&Serial);
            if (Serial != Seen) {
                Seen = Serial;
                P.Titles << T;
            }
            const auto St = S->State();
            return St == TStreamSource::TState::Ended || St == TStreamSource::TState::Failed;
        },
        TimeoutMs);
    P.State = S->State();
    P.Frames = M.Position(Ch);
    return P;
}

THttpStreamLimits QuickLimits()
{
    THttpStreamLimits L;
    L.ConnectMs = 2000;
    L.HeaderMs = 1000;
    L.StallMs = 1000;
    return L;
}

// A stream of Url on a mixer of its own, 300 ms buffered, quick limits.
struct TStreamRun {
    TAudioMixer M{44100};
    TStreamSource *S = nullptr;
    int Ch = 0;
    explicit TStreamRun(const QString &Url)
    {
        auto Owned = std::make_unique<TStreamSource>(Url, 44100, 300, QuickLimits());
        S = Owned.get();
        Ch = M.Add(std::move(Owned));
        M.Play(Ch, true);
    }
    TPlayed Play(int TimeoutMs = 30000) { return PlayToEnd(S, M, Ch, TimeoutMs); }
};

} // namespace

// Titles a second of audio apart (beyond what the decoder reads ahead), so
// each is seen on its own.
TEST(HttpStream, IcyServersOfBothStatusLineForms)
{
    const QByteArray Wav = MakeTestToneWav(1000, 4000); // 352,844 bytes
    QMap<qint64, QByteArray> Titles;
    Titles[16000 * 6] = "StreamUrl='http://radio.example/';StreamTitle='Mötley Crüe - Home';";
    Titles[16000 * 12] = "StreamTitle='Rock;Roll - Part 1; Live';StreamUrl='';";
    Titles[16000 * 18] = "StreamTitle='Guns N\\' Roses';"; // a title with a backslash stays as sent
    for (const QByteArray &Status : {QByteArray("ICY 200 OK"), QByteArray("HTTP/1.1 200 OK")}) {
        TTestStreamServer Server;
        TTestStreamServer::TReply R;
        R.Status = Status;
        R.Headers = {"Content-Type: audio/wav", "icy-name: Test Radio", "icy-br: 128", "icy-metaint: 16000"};
        R.Body = TTestStreamServer::IcyBody(Wav, 16000, Titles);
        Server.Route("/live", R);
        TStreamRun Run(Server.Url("/live"));
        TStreamSource *S = Run.S;
        const TPlayed P = Run.Play();
        SCOPED_TRACE(Status.toStdString());
        EXPECT_EQ(P.State, TStreamSource::TState::Ended) << S->Error().toStdString();
        EXPECT_EQ(S->StatusLine(), Status);
        EXPECT_TRUE(S->Headers().contains("icy-name: Test Radio"));
        EXPECT_TRUE(Server.Requests.value(0).contains("Icy-MetaData: 1"));
        // Every frame arrived once: no metadata byte went into the audio.
        EXPECT_EQ(P.Frames, 176400);
        EXPECT_EQ(P.Titles, QStringList({QStringLiteral(u"Mötley Crüe - Home"), QStringLiteral("Rock;Roll - Part 1; Live"),
                                         QStringLiteral("Guns N\\' Roses")}));
    }
}

// A chained Ogg stream, as a radio server sends one: each part brings its
// own comments (in any letter case).
TEST(HttpStream, OggCommentsThatChange)
{
    if (!HaveTool(QStringLiteral("ffmpeg")))
        GTEST_SKIP() << "ffmpeg missing";
    QTemporaryDir Dir;
    struct TPart {
        QString Artist, Title;
        int Hz;
    } Parts[] = {{"artist=A1", "title=One", 440}, {"ARTIST=A2", "TITLE=Two", 660}, {"", "Title=Three", 880}};
    QByteArray Chain;
    for (const TPart &P : Parts) {
        const QString Out = Dir.filePath(QStringLiteral("p%1.ogg").arg(P.Hz));
        QStringList Args{"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                         QStringLiteral("sine=f=%1:d=2.5").arg(P.Hz), "-c:a", "libvorbis"};
        for (const QString &M : {P.Artist, P.Title})
            if (!M.isEmpty())
                Args << "-metadata" << M;
        Args << Out;
        ASSERT_TRUE(RunTool(QStringLiteral("ffmpeg"), Args));
        QFile F(Out);
        ASSERT_TRUE(F.open(QIODevice::ReadOnly));
        Chain += F.readAll();
    }
    TTestStreamServer Server;
    TTestStreamServer::TReply R;
    R.Headers = {"Content-Type: application/ogg"};
    R.Body = Chain;
    Server.Route("/stream.ogg", R);
    TStreamRun Run(Server.Url("/stream.ogg"));
    TStreamSource *S = Run.S;
    const TPlayed P = Run.Play();
    EXPECT_EQ(P.State, TStreamSource::TState::Ended) << S->Error().toStdString();
    EXPECT_EQ(P.Titles, QStringList({QStringLiteral("A1 - One"), QStringLiteral("A2 - Two"), QStringLiteral("Three")}));
    EXPECT_NEAR(double(P.Frames), 3 * 2.5 * 44100, 44100 * 0.1);
}

// HLS: a master playlist, a media playlist whose segments carry titles, the
// segments made by ffmpeg.
TEST(HttpStream, HlsTitlesFromTheSegments)
{
    if (!HaveTool(QStringLiteral("ffmpeg")))
        GTEST_SKIP() << "ffmpeg missing";
    QTemporaryDir Dir;
    ASSERT_TRUE(RunTool(QStringLiteral("ffmpeg"),
                        {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", "sine=f=500:d=8", "-c:a", "aac",
                         "-f", "hls", "-hls_time", "2", "-hls_list_size", "0", "-hls_segment_filename",
                         Dir.filePath("seg%d.ts"), Dir.filePath("orig.m3u8")}));
    QFile Orig(Dir.filePath("orig.m3u8"));
    ASSERT_TRUE(Orig.open(QIODevice::ReadOnly));
    const QList<QByteArray> Lines = Orig.readAll().split('\n');
    TTestStreamServer Server;
    QByteArray Media;
    int Seg = 0;
    const QByteArray Names[] = {"Alpha - One", "Alpha - One", "Beta - Zwei ä", "Gamma - Three; Live"};
    for (const QByteArray &L : Lines) {
        if (L.startsWith("#EXTINF:")) {
            Media += L.left(L.indexOf(',') + 1) + Names[std::min(Seg, 3)] + "\n";
        } else if (L.startsWith("seg")) {
            QFile F(Dir.filePath(QString::fromLatin1(L.trimmed())));
            EXPECT_TRUE(F.open(QIODevice::ReadOnly));
            TTestStreamServer::TReply S;
            S.Headers = {"Content-Type: video/mp2t"};
            S.Body = F.readAll();
            Server.Route("/hls/" + L.trimmed(), S);
            Media += L + "\n";
            ++Seg;
        } else {
            Media += L + "\n";
        }
    }
    ASSERT_GE(Seg, 4);
    TTestStreamServer::TReply MediaReply;
    MediaReply.Headers = {"Content-Type: application/vnd.apple.mpegurl"};
    MediaReply.Body = Media;
    Server.Route("/hls/media.m3u8", MediaReply);
    TTestStreamServer::TReply MasterReply;
    MasterReply.Headers = {"Content-Type: audio/mpegurl"};
    MasterReply.Body = "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=128000\nhls/media.m3u8\n";
    Server.Route("/master.m3u8", MasterReply);

    TStreamRun Run(Server.Url("/master.m3u8"));
    TStreamSource *S = Run.S;
    const TPlayed P = Run.Play();
    EXPECT_EQ(P.State, TStreamSource::TState::Ended) << S->Error().toStdString();
    EXPECT_EQ(P.Titles, QStringList({QStringLiteral("Alpha - One"), QStringLiteral(u"Beta - Zwei ä"),
                                     QStringLiteral("Gamma - Three; Live")}));
    EXPECT_NEAR(double(P.Frames), 8 * 44100, 44100 * 0.3);
    EXPECT_EQ(S->StatusLine(), QByteArray("HTTP/1.0 200 OK"));
}

// Servers that fail, stall or talk without end: each is cut off within the
// limits with a reason of its own, and freeing the stream never waits.
TEST(HttpStream, FaultyServersEndWithAClearReason)
{
    const QByteArray Wav = MakeTestToneWav(1000, 1000);
    struct TCase {
        const char *Name;
        TTestStreamServer::TReply Reply;
        TStreamFailure Failure;
        const char *Says;
    };
    auto Reply = [](QByteArray Status, QList<QByteArray> Headers, QByteArray Body = {}) {
        TTestStreamServer::TReply R;
        R.Status = Status;
        R.Headers = Headers;
        R.Body = Body;
        return R;
    };
    TTestStreamServer::TReply Stall = Reply("ICY 200 OK", {"icy-metaint: 8192"}, Wav.left(20000));
    Stall.Stall = true;
    TTestStreamServer::TReply Mute;
    Mute.NoAnswer = true;
    TTestStreamServer::TReply Flood;
    Flood.EndlessHeaders = true;
    TTestStreamServer::TReply Slow;
    Slow.EndlessHeaders = true;
    Slow.HeaderLineMs = 20;
    TTestStreamServer::TReply Playlist = Reply("HTTP/1.0 200 OK", {"Content-Type: text/plain"},
                                               "#EXTM3U\n#EXTINF:1,Secret\nfile:///etc/passwd\n");
    const TCase Cases[] = {
        {"not found", Reply("HTTP/1.1 404 Not Found", {}), TStreamFailure::Refused, "404 Not Found"},
        {"ICY refusal", Reply("ICY 401 Service Unavailable", {}), TStreamFailure::Refused, "ICY 401"},
        {"stall after the header", Stall, TStreamFailure::Stalled, "sent nothing for 1 s"},
        {"no answer", Mute, TStreamFailure::Stalled, "no complete answer"},
        {"header flood", Flood, TStreamFailure::HeaderFlood, "answer header goes on"},
        {"header without end", Slow, TStreamFailure::Stalled, "no complete answer"},
        {"negative metaint", Reply("ICY 200 OK", {"icy-metaint: -16"}, Wav), TStreamFailure::BadData, "-16"},
        {"huge metaint", Reply("ICY 200 OK", {"icy-metaint: 99999999999"}, Wav), TStreamFailure::BadData,
         "99999999999"},
        // A title block after every 16 bytes of audio is refused with its reason.
        {"tiny metaint", Reply("ICY 200 OK", {"icy-metaint: 16"}, Wav), TStreamFailure::BadData, "too small: 16"},
        // A playlist that names a local file: nothing but http is fetched.
        {"local file in a playlist", Playlist, TStreamFailure::BadData, "not an http address"},
        {"not audio", Reply("HTTP/1.0 200 OK", {"Content-Type: audio/mpeg"}, QByteArray(50000, 'z')),
         TStreamFailure::NotAudio, "not playable"},
    };
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.Name);
        TTestStreamServer Server;
        Server.Route("/s", C.Reply);
        TStreamRun Run(Server.Url("/s"));
        TStreamSource *S = Run.S;
        const TPlayed P = Run.Play(10000);
        EXPECT_EQ(P.State, TStreamSource::TState::Failed);
        EXPECT_EQ(S->Failure(), C.Failure) << S->Error().toStdString();
        EXPECT_TRUE(S->Error().contains(QLatin1String(C.Says))) << S->Error().toStdString();
    }
    // Address and connection failures need no server.
    for (const auto &[Url, Failure] : {std::pair{QStringLiteral("ftp://127.0.0.1/x"), TStreamFailure::BadAddress},
                                       std::pair{QStringLiteral("http://127.0.0.1:9/none"), TStreamFailure::Connect}}) {
        TStreamSource S(Url, 44100, 300, QuickLimits());
        ASSERT_TRUE(WaitFor([&] { return S.State() == TStreamSource::TState::Failed; }, 10000));
        EXPECT_EQ(S.Failure(), Failure) << S.Error().toStdString();
    }
}

// A server that sends a new title with every block of the smallest interval
// taken, while the reader lags: the titles waiting for it stay a few, however
// many came; the one current at the end is the newest read up to.
TEST(HttpStream, ATitleInEverySmallBlockKeepsTheBacklogBounded)
{
    const int Block = MinIcyMetaInt;
    const QByteArray Audio = MakeTestToneWav(1000, 3000); // about 260 KB
    QMap<qint64, QByteArray> Titles;
    const qint64 Last = Audio.size() / Block * Block;
    for (qint64 At = Block; At <= Last; At += Block)
        Titles[At] = "StreamTitle='" + QByteArray(3900, char('a' + At / Block % 26)) + QByteArray::number(At) + "';";
    TTestStreamServer::TReply R;
    R.Status = "ICY 200 OK";
    R.Headers = {"Content-Type: audio/wav", QByteArray("icy-metaint: ") + QByteArray::number(Block)};
    R.Body = TTestStreamServer::IcyBody(Audio, Block, Titles);
    TTestStreamServer Server;
    Server.Route("/flood", R);
    THttpStreamLimits L = QuickLimits();
    L.RingBytes = 64 * 1024;
    THttpStream S(Server.Url("/flood"), L);
    ASSERT_TRUE(WaitFor([&] { return S.WaitForHeader(0); }, 10000));
    // Nothing is read until the ring is full: 256 titles have come by then.
    ASSERT_TRUE(WaitFor([&] { return S.Backlog().AudioBytes >= L.RingBytes; }, 20000));
    const THttpStreamBacklog B = S.Backlog();
    EXPECT_LE(B.Titles, 8);
    EXPECT_LE(B.TitleBytes, 8 * 3 * 4100);
    // Reading on (only what is there: the server answers on this thread):
    // the backlog stays small, and the newest title becomes current.
    std::vector<uint8_t> Buf(4096);
    int MaxTitles = 0;
    const QString Newest = QString::number(Last);
    ASSERT_TRUE(WaitFor([&] {
        if (S.Backlog().AudioBytes > 0 && S.Read(Buf.data(), int(Buf.size())) < 0)
            return true;
        MaxTitles = std::max(MaxTitles, S.Backlog().Titles);
        return S.Title().endsWith(Newest);
    }, 20000)) << S.Title().right(12).toStdString();
    EXPECT_LE(MaxTitles, 8);
    EXPECT_TRUE(S.Title().endsWith(Newest)) << S.FailureText().toStdString();
}

// Servers that answer at once and then trickle, one byte well within the
// stall limit: a playlist (HLS, an m3u or pls file) or the start of the
// audio never becomes sound, and the request is given up when the overall
// limit has passed since it began (never earlier), without ever playing.
// Once the sound plays, that limit is over: a server that then falls
// silent is cut off by the stall limit.
TEST(HttpStream, TrickledStartsAreGivenUpAtTheOverallLimit)
{
    const QByteArray Wav = MakeTestToneWav(1000, 6000);
    QByteArray Hls = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n";
    QByteArray M3u = "#EXTM3U\n", Pls = "[playlist]\nNumberOfEntries=100\n";
    for (int i = 0; i < 100; ++i) {
        Hls += "#EXTINF:2.0,Title " + QByteArray::number(i) + "\nseg" + QByteArray::number(i) + ".ts\n";
        M3u += "#EXTINF:-1,Radio " + QByteArray::number(i) + "\nhttp://127.0.0.1:9/live" + QByteArray::number(i) + "\n";
        Pls += "File" + QByteArray::number(i + 1) + "=http://127.0.0.1:9/live\nTitle" + QByteArray::number(i + 1) +
               "=Radio\n";
    }
    struct TCase {
        const char *Name;
        QByteArray Type, Body;
        int AtOnce;       // bytes of Body sent before the trickle (-1: 5 of its 6 s, then silence)
        bool Opens;       // the decoder gets through the start of the audio
        bool Plays;       // the sound starts before the server lets it down
        const char *Says; // the reason
    };
    const TCase Cases[] = {
        {"an HLS playlist", "application/vnd.apple.mpegurl", Hls, 0, false, false, "no playable audio within 1.5 s"},
        {"an m3u playlist file", "audio/x-mpegurl", M3u, 0, false, false, "no playable audio within 1.5 s"},
        // Taken for audio (its first bytes are no HLS playlist): the decoder probes it.
        {"a pls playlist file", "audio/x-scpls", Pls, 16, false, false, "no playable audio within 1.5 s"},
        {"the head of an audio file", "audio/wav", Wav, 16, false, false, "no playable audio within 1.5 s"},
        // Enough for the decoder to open, too little to start (4 s are gathered first).
        {"audio that never fills the buffer", "audio/wav", Wav, 150000, true, false,
         "no playable audio within 1.5 s"},
        {"audio that plays and then stops", "audio/wav", Wav, -1, true, true, "sent nothing for 3 s"},
    };
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.Name);
        TTestStreamServer Server;
        TTestStreamServer::TReply R;
        R.Headers = {"Content-Type: " + C.Type};
        R.Body = C.Body;
        if (C.AtOnce < 0) {
            R.Body = C.Body.left(C.Body.size() * 5 / 6);
            R.Stall = true;
        } else {
            R.TrickleMs = 100;
            R.TrickleAfter = C.AtOnce;
        }
        Server.Route("/s", R);
        THttpStreamLimits L = QuickLimits();
        L.StallMs = 3000; // far more than a trickled byte's interval
        L.StartMs = 1500;
        TAudioMixer M{44100};
        QElapsedTimer Clock;
        Clock.start();
        auto Owned = std::make_unique<TStreamSource>(Server.Url("/s"), 44100, 4000, L);
        TStreamSource *S = Owned.get();
        const int Ch = M.Add(std::move(Owned));
        M.Play(Ch, true);
        bool Played = false, Opened = false;
        std::vector<float> Block(512 * 2);
        const bool Failed = WaitFor(
            [&] {
                M.Render(Block.data(), 512);
                Played = Played || S->State() == TStreamSource::TState::Playing;
                const TStreamSource::TState St = S->State();
                Opened = Opened || (St != TStreamSource::TState::Connecting && St != TStreamSource::TState::Failed);
                return S->State() == TStreamSource::TState::Failed;
            },
            L.StartMs + (C.Plays ? L.StallMs : 0) + 5000);
        EXPECT_TRUE(Failed) << "still " << int(S->State()) << " after " << Clock.elapsed() << " ms";
        if (!Failed)
            continue;
        EXPECT_GE(Clock.elapsed(), L.StartMs);
        EXPECT_EQ(S->Failure(), TStreamFailure::Stalled) << S->Error().toStdString();
        EXPECT_TRUE(S->Error().contains(QLatin1String(C.Says))) << S->Error().toStdString();
        EXPECT_EQ(Opened, C.Opens);
        EXPECT_EQ(Played, C.Plays);
    }
}

TEST(HttpStream, FreeingNeverWaitsForTheServer)
{
    TTestStreamServer Server;
    TTestStreamServer::TReply Mute;
    Mute.NoAnswer = true;
    Server.Route("/s", Mute);
    QElapsedTimer T;
    {
        TStreamSource S(Server.Url("/s"));
        ASSERT_TRUE(WaitFor([&] { return !Server.Requests.isEmpty(); }, 5000));
        EXPECT_EQ(S.State(), TStreamSource::TState::Connecting);
        T.start();
    }
    EXPECT_LT(T.elapsed(), 100);
    // The reader lets go of the connection by itself soon after.
    EXPECT_TRUE(WaitFor([&] { return Server.Closed == 1; }, 5000));
    EXPECT_TRUE(WaitFor([&] { return ThreadsToReap() == 0; }, 5000));
}

// A redirect is followed to another http address, never to anything else.
TEST(HttpStream, RedirectsLeadToHttpOnly)
{
    TTestStreamServer Server;
    TTestStreamServer::TReply Moved, Away, Live;
    Moved.Status = "HTTP/1.1 302 Found";
    Moved.Headers = {"Location: /live"};
    Away.Status = "HTTP/1.1 302 Found";
    Away.Headers = {"Location: file:///etc/passwd"};
    Live.Status = "ICY 200 OK";
    Live.Headers = {"icy-name: Moved Radio"};
    Live.Body = MakeTestToneWav(1000, 1000);
    Server.Route("/moved", Moved);
    Server.Route("/away", Away);
    Server.Route("/live", Live);
    {
        TStreamRun Run(Server.Url("/moved"));
        EXPECT_EQ(Run.Play().State, TStreamSource::TState::Ended) << Run.S->Error().toStdString();
        EXPECT_EQ(Run.S->StatusLine(), QByteArray("ICY 200 OK")); // the answer that came with the sound
        EXPECT_TRUE(Run.S->Headers().contains("icy-name: Moved Radio"));
    }
    TStreamRun Run(Server.Url("/away"));
    EXPECT_EQ(Run.Play(10000).State, TStreamSource::TState::Failed);
    EXPECT_EQ(Run.S->Failure(), TStreamFailure::Connect) << Run.S->Error().toStdString();
}
