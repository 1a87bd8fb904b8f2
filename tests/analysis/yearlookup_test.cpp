// The release-year lookup: the three parsers on recorded replies, the order
// of the requests with their pauses and retries (scripted replies), and the
// real HTTPS client against a loopback server with recorded replies,
// a 503 and a closed connection.
#include "audio/audiofixtures.h"
#include "core/texts/texts.h"
#include "library/analysis/yearlookup.h"
#include "support/testsupport.h"
#include "analysis/yearreplies.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <mutex>

namespace {
// Reads a recorded reply from the source tree. A file that cannot be opened gives an empty body,
// which the parsers treat as a reply without a year, so a mistyped name shows up as a failed
// expectation and not as a file error.
QByteArray Reply(const char *Name)
{
    QFile F(QStringLiteral(KV_TEST_SOURCE_DIR "/tests/analysis/replies/") + QLatin1String(Name));
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

// The id the search parser must pick from mb-search-1987.json. The scripted lookup address is
// built from it, and other tests match the same address by its first four characters, 5d8f, so the
// recording, this constant and those texts change together.
const QString OfficialId = QStringLiteral("5d8f0a11-1987-4a7e-9c55-0000000f0f01");
} // namespace

TEST(YearParse, MusicBrainzSearchTakesTheEarliestOfficialRecording) {
    TYearResult R;
    ParseMBSearch(Reply("mb-search-1987.json"), R);
    // 1991, then 1987 (not official), then 1987 (official) wins the tie; 1899
    // and a three-character date are skipped.
    EXPECT_EQ(R.Year, QStringLiteral("1987"));
    // The year alone cannot prove the tie-break, since both recordings of 1987 give the same one;
    // only the id tells which of them was taken.
    EXPECT_EQ(R.RecordingMBID, OfficialId);

    // An empty Year means the parser must leave the result without one. The rows fix the lower
    // limit (1900 counts, 1899 does not), the need for four leading digits, and that a wrong root,
    // an object in place of the array, HTML or an empty body ends quietly.
    const struct { const char *Json; const char *Year; } Rows[] = {
        {R"({"recordings":[{"id":"a","first-release-date":"1899-12-31"}]})", ""},
        {R"({"recordings":[{"id":"a","first-release-date":"198"}]})", ""},
        {R"({"recordings":[{"id":"a","first-release-date":"19x5-01-01"}]})", ""},
        {R"({"recordings":[{"id":"a","first-release-date":"1900"}]})", "1900"},
        {R"({"recordings":[{"first-release-date":"1975"},{"id":"b","first-release-date":"1970"}]})", "1970"},
        {R"({"recordings":{}})", ""},
        {R"([1,2,3])", ""},
        {R"(<html>Service Unavailable</html>)", ""},
        {"", ""},
    };
    for (const auto &Row : Rows) {
        // The parser writes into the caller's result, so each row gets a fresh one; otherwise a
        // year from one row could pass for the next row's.
        TYearResult X;
        ParseMBSearch(QByteArray(Row.Json), X);
        EXPECT_EQ(X.Year, QLatin1String(Row.Year)) << Row.Json;
    }
    // An element without id keeps the id of the earlier choice.
    TYearResult K;
    ParseMBSearch(R"({"recordings":[{"id":"first","first-release-date":"1980"},
                                    {"first-release-date":"1975"}]})",
                  K);
    // Year and id are carried separately: the second element is earlier, so the year moves from
    // 1980 to 1975, but it has no id to replace "first". The two fields may therefore come from
    // different recordings.
    EXPECT_EQ(K.Year, QStringLiteral("1975"));
    EXPECT_EQ(K.RecordingMBID, QStringLiteral("first"));
}

TEST(YearParse, RecordingOffersTheEarliestOfficialAlbum) {
    TYearResult R;
    ParseMBRecording(Reply("mb-recording.json"), R);
    // Not the compilation of 1980, not the bootleg or the single, not the later album.
    EXPECT_EQ(R.FoundAlbum, QStringLiteral("First Light"));
    // The recording reply supplies only the album. The year belongs to the search, and the full
    // lookup below still expects the search's 1987 after this parser has run.
    EXPECT_TRUE(R.Year.isEmpty());

    // The lower year limit of the search does not apply here: a release dated 1899 still offers
    // its album. A release-group that is text instead of an object has no primary type to check,
    // so that release is passed over.
    const struct { const char *Json; const char *Album; } Rows[] = {
        // Only undated albums: the first of them.
        {R"({"releases":[{"title":"U1","status":"Official","release-group":{"primary-type":"Album"}},
                         {"title":"U2","status":"Official","release-group":{"primary-type":"Album"}}]})", "U1"},
        // A compilation is never offered.
        {R"({"releases":[{"title":"C","status":"Official","date":"1970",
                          "release-group":{"primary-type":"Album","secondary-types":["Compilation"]}}]})", ""},
        {R"({"releases":[{"title":"Old","status":"Official","date":"1899-01-01","release-group":{"primary-type":"Album"}}]})", "Old"},
        {R"({"releases":[]})", ""},
        {R"({"releases":[{"title":"X","status":"Official","release-group":"Album"}]})", ""},
        {"garbage", ""},
    };
    for (const auto &Row : Rows) {
        TYearResult X;
        ParseMBRecording(QByteArray(Row.Json), X);
        EXPECT_EQ(X.FoundAlbum, QLatin1String(Row.Album)) << Row.Json;
    }
}

TEST(YearParse, ITunesReadsTheFirstResult) {
    TYearResult R;
    ParseITunesSearch(Reply("itunes.json"), R);
    EXPECT_EQ(R.Year, QStringLiteral("1989")); // of a full date and time
    EXPECT_EQ(R.FoundAlbum, QStringLiteral("Postcards"));
    // Four digits are enough and three are not. A results entry that is a bare string is not read
    // as a date, even when it looks like a year, and a reply without the results array counts as
    // empty.
    const struct { const char *Json; const char *Year; } Rows[] = {
        {R"({"results":[{"releaseDate":"2011"}]})", "2011"},
        {R"({"results":[{"releaseDate":"201"}]})", ""},
        {R"({"results":[{"releaseDate":"<b>x</b>"}]})", ""}, // not a year
        {R"({"results":[]})", ""},
        {R"({"results":["1999"]})", ""},
        {R"({"resultCount":0})", ""},
    };
    for (const auto &Row : Rows) {
        TYearResult X;
        ParseITunesSearch(QByteArray(Row.Json), X);
        EXPECT_EQ(X.Year, QLatin1String(Row.Year)) << Row.Json;
    }
}

TEST(YearParse, RequestTexts) {
    // Quotes inside a title are dropped, because they would close the quoted phrase early and
    // change the query. An empty album leaves out its whole release clause, while an empty title
    // keeps its clause.
    EXPECT_EQ(MBSearchQuery(QStringLiteral("Queen"), QStringLiteral("Bohemian \"Rhapsody\""), QStringLiteral("A Night")),
              QStringLiteral("artist:\"Queen\" AND recording:\"Bohemian Rhapsody\" AND release:\"A Night\""));
    // Only an artist: the title stays empty in the query.
    EXPECT_EQ(MBSearchQuery(QStringLiteral("Queen"), QString(), QString()),
              QStringLiteral("artist:\"Queen\" AND recording:\"\""));
    // The query is percent-encoded as UTF-8, so Ä becomes %C3%84. A bare ampersand would end the
    // query parameter in the middle of the artist, hence %26.
    EXPECT_EQ(MBSearchUrl(QStringLiteral("https://mb.example"), QStringLiteral("artist:\"Ä & B\"")),
              QStringLiteral("https://mb.example/ws/2/recording/?query=artist%3A%22%C3%84%20%26%20B%22&fmt=json&limit=100"));
    EXPECT_EQ(MBLookupUrl(QStringLiteral("https://mb.example"), OfficialId),
              QStringLiteral("https://mb.example/ws/2/recording/") + OfficialId +
                  QStringLiteral("?inc=releases+release-groups&fmt=json"));
    EXPECT_EQ(ITunesSearchUrl(QStringLiteral("https://it.example"), QStringLiteral("A B?&")),
              QStringLiteral("https://it.example/search?term=A%20B%3F%26&entity=song&limit=5"));
    // Base addresses: https only, nothing that could carry credentials or a query.
    const QString Def = QStringLiteral("https://musicbrainz.org");
    EXPECT_EQ(ServiceBase(QString(), Def), Def);
    // Spaces around the address and the final slash are cut, because the request paths are
    // appended with their own leading slash. A path such as /mb in the next case is kept. Each
    // refused address falls back to the default passed in.
    EXPECT_EQ(ServiceBase(QStringLiteral(" https://127.0.0.1:4443/ "), Def), QStringLiteral("https://127.0.0.1:4443"));
    EXPECT_EQ(ServiceBase(QStringLiteral("https://mirror.example/mb"), Def), QStringLiteral("https://mirror.example/mb"));
    EXPECT_EQ(ServiceBase(QStringLiteral("http://127.0.0.1:8080"), Def), Def);
    EXPECT_EQ(ServiceBase(QStringLiteral("https://user:pw@host"), Def), Def);
    EXPECT_EQ(ServiceBase(QStringLiteral("https://host/?x=1"), Def), Def);
    EXPECT_EQ(ServiceBase(QStringLiteral("file:///etc/passwd"), Def), Def);
    // Fields are trimmed before they are judged. An artist alone makes a query usable; an album
    // does not, as the next case shows with blank artist and title beside album X.
    EXPECT_TRUE(YearQueryUsable(MakeYearQuery(QStringLiteral(" A "), QString(), QString(), QString())));
    EXPECT_FALSE(YearQueryUsable(MakeYearQuery(QStringLiteral("  "), QStringLiteral(" "), QStringLiteral("X"), QString())));
    EXPECT_EQ(MakeYearQuery(QStringLiteral(" A "), QStringLiteral(" T"), QStringLiteral("B "), QString()).Album,
              QStringLiteral("B"));
}

namespace {
// Replies by request, in the order the requests come; records the requests
// and when they came.
struct TScript {
    // One scripted answer. Contains is compared with the finished, percent-encoded address, so a
    // clause must be written as release%3A and not with a colon.
    struct TStep {
        QString Contains;
        TServiceReply Reply;
    };
    QList<TStep> Steps;
    QStringList Urls;
    // Milliseconds since Get() was called, one entry per entry in Urls. The tests use only
    // differences between neighbours, so work done before the first request does not count.
    QList<qint64> Times;
    QElapsedTimer Clock;
    std::mutex Lock;

    // The returned function holds a pointer to this script, so the script must outlive the lookup.
    // It ignores the abort flag it is handed; a test of aborting therefore depends on the pauses
    // between requests.
    TServiceGet Get()
    {
        Clock.start();
        return [this](const QString &Url, const std::atomic<bool> *) {
            std::lock_guard<std::mutex> L(Lock);
            Urls << Url;
            Times << Clock.elapsed();
            // The first step in list order that matches is used up and removed. Listing the same
            // text twice thus scripts a try and its retry, and a narrow text must stand before a
            // broader one: the album search contains both release%3A and ?query=.
            for (int i = 0; i < Steps.size(); ++i)
                if (Url.contains(Steps[i].Contains))
                    return Steps.takeAt(i).Reply;
            // A request that no step covers looks like one without an answer, but its address is
            // already recorded, so a surplus request shows in the count of Urls.
            TServiceReply R;
            R.Error = QStringLiteral("unexpected request");
            return R;
        };
    }
};

TServiceReply Ok200(const QByteArray &Body)
{
    TServiceReply R;
    R.Replied = true;
    R.Status = 200;
    R.Body = Body;
    return R;
}
// The server did answer, only not with 200. Replied separates this from NoAnswer(), and the lookup
// repeats a request only in the latter case.
TServiceReply Status(long S)
{
    TServiceReply R;
    R.Replied = true;
    R.Status = S;
    R.Error = QStringLiteral("HTTP status %1").arg(S);
    return R;
}
// Replied and Status keep their defaults here: nothing came back at all, which is the one case
// that leads to a retry.
TServiceReply NoAnswer()
{
    TServiceReply R;
    R.Error = QStringLiteral("Empty reply from server");
    return R;
}

// The retry wait is longer than the normal pause, so a measured gap of at least 250 ms proves the
// retry wait and not just the pause of 150 ms. The addresses serve only to build request texts for
// the script; the loopback test replaces them.
TYearServices Fast()
{
    TYearServices S;
    S.MusicBrainz = QStringLiteral("https://mb.test");
    S.ITunes = QStringLiteral("https://it.test");
    S.PauseMs = 150;
    S.RetryMs = 250;
    return S;
}

class YearLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The status texts are compared in English, so the language files must be in place before
        // the table is loaded. The same directory later holds the log that a test reads.
        Dir.InstallLanguageFiles();
        ASSERT_TRUE(LoadTransTable(QStringLiteral("en")));
    }
    void TearDown() override { ResetTextsForTests(); }
    TProgramDir Dir;
    // The album is filled in, so a lookup starts with the search limited to it and goes on to the
    // wider search only if that finds no year.
    const TYearQuery Q = MakeYearQuery(QStringLiteral("The Lighthouse Family"), QStringLiteral("Ocean Drive"),
                                       QStringLiteral("Ocean Drive"), QStringLiteral("/music/ocean.mp3"));
};
} // namespace

TEST_F(YearLookupTest, AlbumSearchThenWithoutThenLookup) {
    TScript S;
    // The album search finds nothing, the search without the album gives 1987 and the id, and the
    // lookup of that id gives the album. No iTunes step is listed, since a year from MusicBrainz
    // makes that request needless.
    S.Steps = {{QStringLiteral("release%3A"), Ok200(Reply("mb-search-empty.json"))},
               {QStringLiteral("/ws/2/recording/?query="), Ok200(Reply("mb-search-1987.json"))},
               {QStringLiteral("/ws/2/recording/") + OfficialId, Ok200(Reply("mb-recording.json"))}};
    const TYearResult R = RunYearLookup(Q, Fast(), S.Get());
    EXPECT_EQ(R.Year, QStringLiteral("1987"));
    EXPECT_EQ(R.FoundAlbum, QStringLiteral("First Light"));
    EXPECT_FALSE(R.NetError);
    ASSERT_EQ(S.Urls.size(), 3) << S.Urls.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(S.Urls[0].contains(QStringLiteral("%20AND%20release%3A%22Ocean%20Drive%22")));
    EXPECT_FALSE(S.Urls[1].contains(QStringLiteral("release%3A")));
    // The services' pace: a pause before the second search and before the lookup.
    EXPECT_GE(S.Times[1] - S.Times[0], 150);
    EXPECT_GE(S.Times[2] - S.Times[1], 150);
    EXPECT_EQ(YearStatusText(R), QStringLiteral("Release year: 1987"));
    EXPECT_TRUE(YearOffersAlbum(R, QStringLiteral("Ocean Drive")));
    EXPECT_FALSE(YearOffersAlbum(R, QStringLiteral("First Light")));
    EXPECT_TRUE(YearOffersAlbum(R, QStringLiteral("first light"))); // another case is another album
    EXPECT_EQ(AlbumOfferText(R.FoundAlbum), QStringLiteral("Album found: First Light. Take it as the album?"));
}

TEST_F(YearLookupTest, RetriesOnlyWithoutAnswerAndOnlyAtMusicBrainz) {
    // No answer, then an answer: one retry after the pause.
    TScript S;
    // The third step refuses the lookup by id with 404. That costs only the album offer: the year
    // from the search stays and no network error is reported.
    S.Steps = {{QStringLiteral("release%3A"), NoAnswer()},
               {QStringLiteral("release%3A"), Ok200(Reply("mb-search-1987.json"))},
               {QStringLiteral("/ws/2/recording/5d8f"), Status(404)}};
    TYearResult R = RunYearLookup(Q, Fast(), S.Get());
    EXPECT_EQ(R.Year, QStringLiteral("1987"));
    EXPECT_FALSE(R.NetError);
    EXPECT_TRUE(R.FoundAlbum.isEmpty());
    ASSERT_EQ(S.Urls.size(), 3);
    EXPECT_GE(S.Times[1] - S.Times[0], 250);

    // Two tries without answer at each MusicBrainz search, iTunes asked once
    // with and once without the album: the presenter hears that the services
    // cannot be reached, and the log names each step.
    TScript N;
    N.Steps = {{QStringLiteral("/ws/2/"), NoAnswer()}, {QStringLiteral("/ws/2/"), NoAnswer()},
               {QStringLiteral("/ws/2/"), NoAnswer()}, {QStringLiteral("/ws/2/"), NoAnswer()},
               {QStringLiteral("/search?"), NoAnswer()}, {QStringLiteral("/search?"), NoAnswer()}};
    R = RunYearLookup(Q, Fast(), N.Get());
    EXPECT_TRUE(R.Year.isEmpty());
    EXPECT_TRUE(R.NetError);
    EXPECT_EQ(N.Urls.size(), 6);
    EXPECT_EQ(YearStatusText(R), QStringLiteral("The release year could not be looked up: the services cannot be reached."));
    const QString Log = Dir.ReadText(QStringLiteral("Kalvora.log"));
    for (const char *Step : {"MusicBrainz 1a: ", "MusicBrainz 1b: ", "iTunes: ", "iTunes retry: "})
        EXPECT_TRUE(Log.contains(QLatin1String(Step))) << Step;

    // A reply of another status than 200 is not read and not retried; a
    // missing year is then "not found", a 503 is a service that failed.
    TScript F;
    F.Steps = {{QStringLiteral("/ws/2/"), Status(400)}, {QStringLiteral("/ws/2/"), Status(400)},
               {QStringLiteral("/search?"), Ok200(Reply("itunes-empty.json"))},
               {QStringLiteral("/search?"), Status(404)}};
    R = RunYearLookup(Q, Fast(), F.Get());
    // Two MusicBrainz searches and two iTunes searches, each sent once. A retry after status 400
    // would raise the count above four.
    EXPECT_EQ(F.Urls.size(), 4);
    EXPECT_FALSE(R.NetError);
    EXPECT_EQ(YearStatusText(R), QStringLiteral("No release year found."));
    TScript U;
    // iTunes gives a year at the first request, so its second search is skipped: two searches at
    // MusicBrainz plus one here make three.
    U.Steps = {{QStringLiteral("/ws/2/"), Status(503)}, {QStringLiteral("/ws/2/"), Status(503)},
               {QStringLiteral("/search?"), Ok200(Reply("itunes.json"))}};
    R = RunYearLookup(Q, Fast(), U.Get());
    EXPECT_EQ(U.Urls.size(), 3);
    EXPECT_EQ(R.Year, QStringLiteral("1989"));
    EXPECT_EQ(R.FoundAlbum, QStringLiteral("Postcards"));
}

TEST_F(YearLookupTest, OnlyAnArtistAndIdsThatAreNoIds) {
    TScript S;
    // The id would become part of the path of the lookup address, so one of the wrong form must
    // not be used. The year of the same element is still good and is kept.
    S.Steps = {{QStringLiteral("/ws/2/recording/?query="),
                Ok200(R"({"recordings":[{"id":"../../admin?x=","first-release-date":"1999"}]})")}};
    const TYearResult R = RunYearLookup(MakeYearQuery(QStringLiteral("Solo"), QString(), QString(), QString()), Fast(),
                                        S.Get());
    EXPECT_EQ(R.Year, QStringLiteral("1999"));
    // One request: no album (no second search), no lookup for an id that is
    // not one, and a year found (no iTunes).
    ASSERT_EQ(S.Urls.size(), 1);
    EXPECT_TRUE(S.Urls[0].contains(QStringLiteral("recording%3A%22%22")));
}

TEST_F(YearLookupTest, AbortEndsAPause) {
    TScript S;
    S.Steps = {{QStringLiteral("/ws/2/"), NoAnswer()}};
    TYearServices Slow = Fast();
    // A wait of a minute against the limit of ten seconds below: the test can pass only if the
    // abort cuts the pause short.
    Slow.RetryMs = 60000;
    std::atomic<bool> Abort{false};
    // Waits for the first request to be recorded before it raises the flag, so the abort does not
    // come before the lookup has asked anything.
    std::thread Stopper([&] {
        while (S.Urls.isEmpty())
            std::this_thread::yield();
        Abort = true;
    });
    QElapsedTimer T;
    T.start();
    const TYearResult R = RunYearLookup(Q, Slow, S.Get(), &Abort);
    // A std::thread destroyed while still joinable ends the program, and the lambda refers to
    // locals of this test, so the join comes before the results are checked.
    Stopper.join();
    EXPECT_TRUE(R.Aborted);
    EXPECT_LT(T.elapsed(), 10000);
}


TEST_F(YearLookupTest, RecordedRepliesOverHttpsOnLoopback) {
    KV_REQUIRE_RIG("KV_TEST_CA");
    QTemporaryDir Tmp;
    TYearServer Server;
    // The album search matches both of the first two rules, so the narrower one is listed first.
    // Unlike the steps of TScript, a rule is not used up: below, a single one answers both
    // MusicBrainz searches.
    ASSERT_TRUE(Server.Start(Tmp.path(), {Rule(QStringLiteral("release%3A"), 200, QStringLiteral("mb-search-empty.json")),
                                          Rule(QStringLiteral("/ws/2/recording/?query="), 200,
                                               QStringLiteral("mb-search-1987.json")),
                                          Rule(QStringLiteral("/ws/2/recording/5d8f"), 200,
                                               QStringLiteral("mb-recording.json")),
                                          Rule(QStringLiteral("/search?"), 200, QStringLiteral("itunes.json"))}));
    TYearServices S = Fast();
    S.MusicBrainz = ServiceBase(Server.Base(), QString());
    // The slash added here checks that ServiceBase removes it before the search path is appended.
    S.ITunes = ServiceBase(Server.Base() + QStringLiteral("/"), QString());
    TYearResult R = RunYearLookup(Q, S, &CurlServiceGet);
    EXPECT_EQ(R.Year, QStringLiteral("1987"));
    EXPECT_EQ(R.FoundAlbum, QStringLiteral("First Light"));
    // The server's record runs on through SetRules, so the counts below are totals: 3, then 6,
    // then 12, and 14 after the two direct requests.
    QStringList Reqs = Server.Requests();
    ASSERT_EQ(Reqs.size(), 3);
    for (const QString &L : Reqs)
        EXPECT_TRUE(L.endsWith(QStringLiteral("\tKalvora/1.0 (radio-automation)"))) << L.toStdString();

    // MusicBrainz answers 503: not retried, iTunes gives the year.
    Server.SetRules({Rule(QStringLiteral("/ws/2/"), 503), Rule(QStringLiteral("/search?"), 200, QStringLiteral("itunes.json"))});
    R = RunYearLookup(Q, S, &CurlServiceGet);
    EXPECT_EQ(R.Year, QStringLiteral("1989"));
    EXPECT_EQ(Server.Requests().size(), 3 + 3);

    // MusicBrainz closes the connection without a reply, iTunes answers 503:
    // said, not a crash, and no year.
    Server.SetRules({Close(QStringLiteral("/ws/2/")), Rule(QStringLiteral("/search?"), 503)});
    R = RunYearLookup(Q, S, &CurlServiceGet);
    EXPECT_TRUE(R.Year.isEmpty());
    EXPECT_TRUE(R.NetError);
    EXPECT_EQ(YearStatusText(R), Tr(QStringLiteral("Tags-FetchYear-NetErr")));
    // Two tries per MusicBrainz search, two iTunes requests.
    EXPECT_EQ(Server.Requests().size(), 6 + 4 + 2);

    // A reply beyond the size cap, and a server that never answers, end as
    // failures within the limits.
    QFile Big(Tmp.filePath(QStringLiteral("big.json")));
    ASSERT_TRUE(Big.open(QIODevice::WriteOnly));
    // Leading spaces are valid JSON, so only the size can be the reason for refusal: a little over
    // 3 MiB against the cap of 1 MiB set below.
    Big.write(QByteArray(3 * 1024 * 1024, ' ') + "{}");
    Big.close();
    Server.SetRules({Rule(QStringLiteral("/big"), 200, Big.fileName()),
                     QJsonObject{{QStringLiteral("contains"), QStringLiteral("/stall")}, {QStringLiteral("stall"), true}}});
    TServiceLimits Small;
    Small.MaxBytes = 1024 * 1024;
    Small.ReadMs = 1000;
    // Called directly and not through RunYearLookup, so no retry is added and each call counts as
    // one request.
    TServiceReply Cap = CurlServiceGetWithin(Server.Base() + QStringLiteral("/big"), nullptr, Small);
    EXPECT_FALSE(Cap.Replied);
    EXPECT_TRUE(Cap.Error.contains(QStringLiteral("larger than"))) << Cap.Error.toStdString();
    QElapsedTimer T;
    T.start();
    TServiceReply Stalled = CurlServiceGetWithin(Server.Base() + QStringLiteral("/stall"), nullptr, Small);
    EXPECT_FALSE(Stalled.Replied);
    // The bound is far above the read limit of one second to leave room for a slow machine; it
    // only has to show that the call ends.
    EXPECT_LT(T.elapsed(), 20000);
    EXPECT_EQ(Server.Requests().size(), 14);

    // Plain http is never spoken.
    EXPECT_FALSE(CurlServiceGet(QStringLiteral("http://127.0.0.1:%1/search?term=x").arg(Server.Port), nullptr).Replied);
    EXPECT_EQ(Server.Requests().size(), 14);

    // A server whose certificate nobody vouches for is not asked anything.
    const QString Key = Tmp.filePath(QStringLiteral("self.key")), Crt = Tmp.filePath(QStringLiteral("self.crt"));
    ASSERT_TRUE(RunTool(QStringLiteral("openssl"),
                        {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                         "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", Key, "-out", Crt}));
    QTemporaryDir Tmp2;
    TYearServer Untrusted;
    // The rule matches whatever path is asked for, so a request that got through would be answered
    // and recorded. The second directory keeps this server's files apart from those of the first.
    ASSERT_TRUE(Untrusted.Start(Tmp2.path(), {Rule(QStringLiteral("/"), 200, QStringLiteral("itunes.json"))}, Crt, Key));
    const TServiceReply Refused =
        CurlServiceGet(Untrusted.Base() + QStringLiteral("/search?term=x&entity=song&limit=5"), nullptr);
    EXPECT_FALSE(Refused.Replied);
    EXPECT_FALSE(Refused.Error.isEmpty());
    // The refusal falls in the TLS handshake, before the HTTP request is sent, so the search text
    // never reaches the server.
    EXPECT_TRUE(Untrusted.Requests().isEmpty());
}
