// Parse cost of the two replies the main window reads all day: a 5,000-entry
// on-air list and a playback info, each against a bare QXmlStreamReader pass
// over the same text (the floor). The ratio is reported as a counter.
#include "backend/bossinstances.h"
#include "backend/httptransport.h"
#include "backend/playlistreplies.h"
#include "backend/radiobossbackend.h"
#include "core/endjobs.h"
#include "core/netpool.h"

#include <QElapsedTimer>
#include <QFile>
#include <QXmlStreamReader>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <functional>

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

// The time of one call of Parse and of Floor, each the best of batches that
// alternate over about 400 ms: other work on the machine slows a batch of
// either kind alike, and the best batch is the least disturbed one.
void Report(benchmark::State &State, const std::function<void()> &Parse, const std::function<void()> &Floor) {
    auto batch = [](const std::function<void()> &Call, int Runs) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < Runs; ++i)
            Call();
        return double(t.nsecsElapsed()) / Runs;
    };
    // Batches of about 10 ms.
    const double once = batch(Parse, 1);
    const int runs = std::max(1, int(1e7 / std::max(once, 1.0)));
    double parseNs = 1e300, floorNs = 1e300;
    QElapsedTimer all;
    all.start();
    do {
        parseNs = std::min(parseNs, batch(Parse, runs));
        floorNs = std::min(floorNs, batch(Floor, runs));
    } while (all.nsecsElapsed() < 400000000LL);
    State.counters["parse_us"] = parseNs / 1000.0;
    State.counters["floor_us"] = floorNs / 1000.0;
    State.counters["ratio_to_floor"] = parseNs / floorNs;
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
    Report(State, parse, [&text] { benchmark::DoNotOptimize(BarePass(text)); });
}
BENCHMARK(BM_ParsePlaylist5000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The form the on-air read uses: the reply's bytes as they came.
static void BM_ParsePlaylist5000Bytes(benchmark::State &State) {
    const QByteArray bytes = PlaylistReply(5000).toUtf8();
    auto parse = [&bytes] {
        TPlaylistData d;
        QString err;
        benchmark::DoNotOptimize(ParsePlaylistXml(bytes, d, err));
    };
    for (auto _ : State)
        parse();
    const QString text = PlaylistReply(5000);
    Report(State, parse, [&text] { benchmark::DoNotOptimize(BarePass(text)); });
}
BENCHMARK(BM_ParsePlaylist5000Bytes)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_ParsePlaybackInfo(benchmark::State &State) {
    const QString text = PlaybackReply();
    auto parse = [&text] {
        TPlaybackData d;
        QString err;
        benchmark::DoNotOptimize(ParsePlaybackInfoXml(text, d, err));
    };
    for (auto _ : State)
        parse();
    Report(State, parse, [&text] { benchmark::DoNotOptimize(BarePass(text)); });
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

namespace {
// Resident and peak memory of this process in KiB.
long StatusKb(const char *Key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(Key))
            return line.mid(qstrlen(Key)).trimmed().split(' ').first().toLong();
    return -1;
}

void ResetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// A peer whose every answer is a 50 MB reply, made anew per request as a
// network buffer would be: a playback info padded with 900,000 elements
// nobody reads, or an on-air list far beyond any real one.
class TLargeReplies : public IHttpTransport {
public:
    static constexpr qsizetype Size = 50 * 1024 * 1024;
    THttpResult Get(const QByteArray &Url) override {
        THttpResult r;
        r.Ok = true;
        r.Status = 200;
        QByteArray &b = r.Body;
        b.reserve(Size + 4096);
        if (Url.contains("playbackinfo")) {
            b += "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Info>"
                 "<CurrentTrack><TRACK CASTTITLE=\"A - B\" FILENAME=\"D:\\a.mp3\" LISTENERS=\"1\"/></CurrentTrack>"
                 "<PrevTrack><TRACK CASTTITLE=\"P\" FILENAME=\"D:\\p.mp3\"/></PrevTrack>"
                 "<NextTrack><TRACK CASTTITLE=\"N\" FILENAME=\"D:\\n.mp3\"/></NextTrack>"
                 "<Playback pos=\"1\" len=\"2\" state=\"play\" playlistpos=\"1\"/><Relay On=\"0\" Active=\"0\"/>";
            const QByteArray pad = "<Output current=\"Speakers (High Definition Audio)\" id=\"0\"/>\r\n";
            while (b.size() + pad.size() < Size - 16)
                b += pad;
            b += "</Info>";
        } else {
            b += "<Playlist FILE=\"C:\\big.m3u8\">";
            for (int i = 1; b.size() < Size - 256; ++i)
                b += "<TRACK FILENAME=\"D:\\Music\\Artist " + QByteArray::number(i) + " - Title.mp3\" CASTTITLE=\"Artist " +
                     QByteArray::number(i) + " - Title\" STARTTIME=\"12:00:00\" ITEMTYPE=\"normal\" INDEX=\"" +
                     QByteArray::number(i) + "\"/>\r\n";
            b += "</Playlist>";
        }
        return r;
    }
    THttpResult Post(const QByteArray &, const QByteArray &, const QByteArray &) override { return {}; }
};

// One read of a 50 MB reply on the network pool, as the on-air refresh does
// it: peak memory above the start as a multiple of the reply's size, and
// what stays afterwards as a share of the start.
template <class TRead> void LargeReply(benchmark::State &State, TRead Read) {
    TLargeReplies peer;
    SetHttpTransportForTests(&peer);
    SetBossInstance(false, {QStringLiteral("http://peer"), QString(), QStringLiteral("pw")});
    // Warm up threads and libraries so the start is the program's resting state.
    TEndJobs::StartShort([&] { Read(); });
    TNetPool::Idle(600000);
    ReleaseFreeMemory();
    const long start = StatusKb("VmRSS:");
    long worstPeak = 0, worstAfter = 0;
    for (auto _ : State) {
        ResetPeak();
        TEndJobs::StartShort([&] { benchmark::DoNotOptimize(Read()); });
        TNetPool::Idle(600000);
        worstPeak = qMax(worstPeak, StatusKb("VmHWM:"));
        worstAfter = qMax(worstAfter, StatusKb("VmRSS:"));
    }
    const double sizeKb = double(TLargeReplies::Size) / 1024.0;
    State.counters["reply_mb"] = double(TLargeReplies::Size) / (1024.0 * 1024.0);
    State.counters["start_mb"] = start / 1024.0;
    State.counters["peak_mb"] = worstPeak / 1024.0;
    State.counters["peak_growth_x_reply"] = (worstPeak - start) / sizeKb;   // goal: under 10
    State.counters["after_x_start"] = double(worstAfter) / double(start);   // goal: at most 1.2
    SetBossInstance(false, {});
    SetHttpTransportForTests(nullptr);
}
} // namespace

static void BM_PlaybackInfoReply50MB(benchmark::State &State) {
    LargeReply(State, [] {
        const IPlayoutControlPtr ctl = CreatePlayout(bkRadioBOSS);
        TPlaybackData d;
        QString err;
        return int(ctl->GetPlaybackInfo(tgMain, d, err));
    });
}
BENCHMARK(BM_PlaybackInfoReply50MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

static void BM_PlaylistReply50MB(benchmark::State &State) {
    LargeReply(State, [] {
        const IPlayoutControlPtr ctl = CreatePlayout(bkRadioBOSS);
        TPlaylistData d;
        QString err;
        return int(ctl->GetPlaylist(tgMain, d, err)); // refused: far more entries than the limit
    });
}
BENCHMARK(BM_PlaylistReply50MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
