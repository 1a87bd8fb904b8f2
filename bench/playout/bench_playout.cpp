// Parse cost of the two replies the main window reads all day: a 5,000-entry
// on-air list and a playback info, each against a bare QXmlStreamReader pass
// over the same text (the floor). The ratio is reported as a counter.
#include "backend/playlistreplies.h"

#include <QElapsedTimer>
#include <QXmlStreamReader>
#include <benchmark/benchmark.h>

namespace {
QString PlaylistReply(int N) {
    QString s = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Playlist FILE=\"C:\\RadioBOSS\\main.m3u8\">\r\n");
    for (int i = 1; i <= N; ++i)
        s += QStringLiteral("<TRACK ARTIST=\"Artist %1\" TITLE=\"Title &amp; more %1\" CASTTITLE=\"Artist %1 - Title %1\" "
                            "FILENAME=\"D:\\Music\\Pop\\Artist %1 - Title %1.mp3\" DURATION=\"03:25\" "
                            "STARTTIME=\"12:%2:00\" ITEMTYPE=\"normal\" INDEX=\"%1\"/>\r\n")
                 .arg(i)
                 .arg(i % 60, 2, 10, QLatin1Char('0'));
    return s + QStringLiteral("</Playlist>\r\n");
}

QString PlaybackReply() {
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Info>\r\n"
        "<CurrentTrack><TRACK ARTIST=\"Anna\" TITLE=\"Light\" ALBUM=\"A\" YEAR=\"2021\" GENRE=\"Pop\" FILENAME=\"D:\\a.mp3\" "
        "CASTTITLE=\"Anna - Light\" DURATION=\"03:23\" LISTENERS=\"7\" INTRO=\"12.5\" OUTRO=\"8.2\"/></CurrentTrack>\r\n"
        "<PrevTrack><TRACK ARTIST=\"P\" TITLE=\"Q\" FILENAME=\"D:\\p.mp3\" CASTTITLE=\"P - Q\"/></PrevTrack>\r\n"
        "<NextTrack><TRACK ARTIST=\"N\" TITLE=\"M\" FILENAME=\"D:\\n.mp3\" CASTTITLE=\"N - M\"/></NextTrack>\r\n"
        "<Playback pos=\"643\" len=\"203000\" state=\"play\" playlistpos=\"1\" streams=\"1\" netstream=\"0\"/>\r\n"
        "<Output current=\"Speakers\"/>\r\n<Relay On=\"0\" Active=\"0\"/>\r\n"
        "<NextTrackPreview known=\"1\"><TRACK CASTTITLE=\"N - M\" FILENAME=\"D:\\n.mp3\"/></NextTrackPreview>\r\n</Info>\r\n");
}

// The floor: tokenise the same text and touch every attribute once.
qint64 BarePass(const QString &Text) {
    QXmlStreamReader r(Text);
    qint64 n = 0;
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement)
            n += r.attributes().size();
    return n;
}

// Mean time of one call, measured over about 200 ms.
template <typename F> double MeanNs(const F &Call) {
    QElapsedTimer t;
    int runs = 0;
    t.start();
    do {
        Call();
        ++runs;
    } while (t.nsecsElapsed() < 200000000LL);
    return double(t.nsecsElapsed()) / runs;
}

void Report(benchmark::State &State, double ParseNs, double FloorNs) {
    State.counters["parse_us"] = ParseNs / 1000.0;
    State.counters["floor_us"] = FloorNs / 1000.0;
    State.counters["ratio_to_floor"] = ParseNs / FloorNs;
}
} // namespace

static void BM_ParsePlaylist5000(benchmark::State &State) {
    const QString text = PlaylistReply(5000);
    auto parse = [&text] {
        TPlaylistData d;
        QString err;
        benchmark::DoNotOptimize(ParsePlaylistXml(text, d, err));
    };
    for (auto _ : State)
        parse();
    Report(State, MeanNs(parse), MeanNs([&text] { benchmark::DoNotOptimize(BarePass(text)); }));
}
BENCHMARK(BM_ParsePlaylist5000)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_ParsePlaybackInfo(benchmark::State &State) {
    const QString text = PlaybackReply();
    auto parse = [&text] {
        TPlaybackData d;
        QString err;
        benchmark::DoNotOptimize(ParsePlaybackInfoXml(text, d, err));
    };
    for (auto _ : State)
        parse();
    Report(State, MeanNs(parse), MeanNs([&text] { benchmark::DoNotOptimize(BarePass(text)); }));
}
BENCHMARK(BM_ParsePlaybackInfo)->Unit(benchmark::kMicrosecond)->UseRealTime();

static void BM_BareReaderPlaylist5000(benchmark::State &State) {
    const QString text = PlaylistReply(5000);
    for (auto _ : State)
        benchmark::DoNotOptimize(BarePass(text));
}
BENCHMARK(BM_BareReaderPlaylist5000)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_BareReaderPlaybackInfo(benchmark::State &State) {
    const QString text = PlaybackReply();
    for (auto _ : State)
        benchmark::DoNotOptimize(BarePass(text));
}
BENCHMARK(BM_BareReaderPlaybackInfo)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
