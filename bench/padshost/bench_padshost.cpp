// The Launchpad host's 15 ms tick with 8 pages of 64 pads in the store, the
// current page's pads pulsing (playing), flashing (paused) and flashing as
// defect, the device connected over the in-process link: the time of one
// tick, and the MIDI messages that reach the device per second. A steady
// picture (nothing plays) sends nothing but the lamp model's resend every 3 s.

#include "core/clock.h"
#include "core/settings/standortini.h"
#include "pads/host/launchpadhost.h"
#include "pads/host/launchpadhostenv.h"
#include "pads/ipadengine.h"
#include "pads/midi/inprocesslink.h"
#include "pads/padstore.h"
#include "platform/inifile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>

namespace {

// Measures the cost of a host tick, and how much it sends, with no hardware, audio output or real
// playout. TBenchHost writes a pad store into a temporary folder, then builds the host on top of
// it with a simulated clock, a stub audio engine, a stub environment and an in-process link that
// counts what is sent. Its constructor returns only after the connection attempt, the pad presses
// and a settling period, so BM_HostTick times nothing but ticks. The clock, link factory and
// engine factory are set globally, so they are installed before the host is created and cleared
// after it is destroyed.
class TBenchClock : public IClock {
public:
    qint64 MonotonicMs() const override { return Ms; }
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
    // Moves only when the fixture's Tick adds to it, so simulated time stands still between ticks.
    qint64 Ms = 1000000;
};

// Every stream plays (or pauses) until stopped.
class TBenchEngine : public IPadEngine {
public:
    bool HasOutput(TPadOutput) override { return true; }
    // Handles count up from 1 and the path is ignored, so no sound file is ever opened or decoded.
    int Open(const QString &, TPadOutput) override { return ++FNext; }
    TOpenFailure OpenError(int) override { return TOpenFailure::None; }
    void Start(int H, bool, double, bool) override { FPaused.remove(H); }
    void Pause(int H) override { FPaused.insert(H, true); }
    void Stop(int H, int) override { FPaused.remove(H); }
    void SetVolume(int, double) override {}
    // Only paused handles are recorded; any other handle reads as playing. With Position fixed at
    // 1 of 60 seconds, no stream comes to its end during a run.
    TEngineState State(int H) override { return FPaused.contains(H) ? esPaused : esPlaying; }
    double Duration(int) override { return 60; }
    double Position(int) override { return 1; }
    double FileDuration(const QString &) override { return 60; }
    void Release(int) override {}
    void Tick() override {}

private:
    int FNext = 0;
    QHash<int, bool> FPaused;
};

// Answers the host with constants and with two INI files in the fixture's folder. The calls that
// take a callback run it before they return, so nothing is left pending between ticks.
class TBenchEnv : public ILaunchpadHostEnv {
public:
    explicit TBenchEnv(const QString &ADir)
        : Ini(ADir + QStringLiteral("/Kalvora.ini"), ADir + QStringLiteral("/Standorte.ini")),
          Servers(ADir + QStringLiteral("/Servers.ini")) {}
    TStandortIni Ini;
    TIniFile Servers;
    TStandortIni *MainIni() override { return &Ini; }
    TIniFile *ServersIni() override { return &Servers; }
    QString ProfileSection() override { return QStringLiteral("Server:Bench"); }
    int OnAirPos() override { return 2; }
    // Playing, the playout's play key pulses; stopped, it is steady.
    QString PlayState() override { return Playing ? QStringLiteral("play") : QStringLiteral("stop"); }
    bool Playing = false;
    int RefreshTicks() override { return 50; }
    void SetRefreshTicks(int) override {}
    bool PlaybackAnswered() override { return true; }
    bool HeaderShown() override { return true; }
    bool StopFollowsPlaying() override { return false; }
    void RefreshOnAirList(std::function<void(bool)> Then) override { Then(true); }
    void InsertStopEntry(std::function<void()> Done) override { Done(); }
    void DeleteStopEntry(int, std::function<void()> Done) override { Done(); }
    void MoveMark(int, bool) override {}
    void SpeakPending() override {}
    bool StartMarkedEntry() override { return false; }
    void FieldEnter(QObject *, const QString &) override {}
};

const QString Port = QStringLiteral("Launchpad Mini MK3:Launchpad Mini MK3 LPMiniMK3 MI");

// Member order matters: Dir comes first and is therefore removed last, after the objects whose
// files lie in it. The host holds a plain pointer to Env, which must outlive it.
struct TBenchHost {
    QTemporaryDir Dir;
    TBenchClock Clock;
    std::shared_ptr<TInProcessMidiLink> Link = std::make_shared<TInProcessMidiLink>();
    std::unique_ptr<TBenchEnv> Env;
    std::unique_ptr<TLaunchpadHost> Host;
    std::atomic<quint64> Messages{0};

    explicit TBenchHost(bool APlaying) {
        SetClockForTests(&Clock);
        const QString Root = Dir.filePath(QStringLiteral("Launchpad"));
        QDir().mkpath(Root + QStringLiteral("/Geraete"));
        QFile::copy(QStringLiteral(KV_SOURCE_DIR_PATH "/data/Launchpad/Geraete/Novation-Mini-MK3.ini"),
                    Root + QStringLiteral("/Geraete/Novation-Mini-MK3.ini"));
        const QString Sound = Dir.filePath(QStringLiteral("pad.wav"));
        QFile F(Sound);
        F.open(QIODevice::WriteOnly);
        // Filler bytes are enough for playback here, since TBenchEngine never reads the file.
        F.write(QByteArray(64, 'x'));
        F.close();
        {
            // This store lives only in the inner block. The host is given just the folder, so
            // pages and set must be saved before it is constructed.
            TLaunchpadStore Store(Root);
            Store.Load();
            // One stored copy serves all the pads that have a sound, instead of one file per pad.
            const QString Copy = Store.CopyIntoStore(Sound);
            QStringList Ids;
            for (int p = 1; p <= 8; ++p) {
                TPadPage *Page = Store.CreatePage(QStringLiteral("Seite %1").arg(p));
                for (int r = 1; r <= 8; ++r)
                    for (int c = 1; c <= 8; ++c) {
                        TPadDef D;
                        D.Used = true;
                        D.Row = r;
                        D.Col = c;
                        D.Name = QStringLiteral("Pad %1/%2").arg(r).arg(c);
                        // Every eighth pad's copy is gone: it flashes as defect.
                        D.FileName = (APlaying && r == 8) ? QStringLiteral("0000000000000000.wav") : Copy;
                        D.Mode = pmLoopResume;
                        // Red follows the row and green the column, blue stays at 5a: row 1,
                        // column 2 gives #1e3c5a. The largest value is 8 * 30 = 240 (f0), so each
                        // part keeps to two hex digits.
                        D.Color = QStringLiteral("#%1%2%3").arg(r * 30, 2, 16, QLatin1Char('0')).arg(c * 30, 2, 16, QLatin1Char('0')).arg(90, 2, 16);
                        Page->SetPad(D);
                    }
                Store.SavePage(Page);
                Ids << Page->Id;
            }
            const int Set = Store.AddSet(QStringLiteral("Bench"));
            TLevelSet S = Store.Sets()[Set];
            // The set takes the first five of the eight pages; the other three are in the store
            // but not in this set.
            S.PageIds = Ids.mid(0, 5);
            Store.UpdateSet(Set, S);
        }
        Env = std::make_unique<TBenchEnv>(Dir.path());
        Env->Playing = APlaying;
        // Live: the logo is steady (in preview it pulses).
        Env->Ini.WriteString(QStringLiteral("Launchpad"), QStringLiteral("Startmodus"), QStringLiteral("Live"));
        Link->Plug(Port, Port);
        // Counts from the first connection message on, so a reader of the rate must subtract a
        // starting value.
        Link->SetOnSent([this](const TInProcessMidiLink::TSent &) { ++Messages; });
        TLaunchpadHost::SetLinkFactory([this] { return Link; });
        TLaunchpadHost::SetEngineFactory(
            [](const QString &, const QString &) { return std::make_shared<TBenchEngine>(); });
        Host = std::make_unique<TLaunchpadHost>(Env.get(), Root);
        // The limit is 5 seconds of real time, while each pass moves the simulated clock by one
        // tick. When it expires, construction still goes on, so the caller has to check
        // DeviceReady itself.
        QDeadlineTimer Deadline(5000);
        while (!Host->DeviceReady() && !Deadline.hasExpired()) {
            Tick();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        if (APlaying) {
            // 16 pads play (pulse), 8 are paused (flash), the bottom row is defect (flash).
            for (int r = 1; r <= 3; ++r)
                for (int c = 1; c <= 8; ++c)
                    Host->InputPad(r, c, true, false);
            for (int c = 1; c <= 8; ++c)
                Host->InputPad(3, c, true, false);
        }
        // 100 ticks of 15 ms are 1.5 simulated seconds, in which the messages caused by connecting
        // and pressing pads can go out before counting starts.
        for (int i = 0; i < 100; ++i)
            Tick();
    }
    ~TBenchHost() {
        // The host goes first, while its clock, environment and link still exist. The globals are
        // cleared next, because the link factory captures this object and the clock is one of its
        // members.
        Host.reset();
        TLaunchpadHost::SetLinkFactory(nullptr);
        TLaunchpadHost::SetEngineFactory(nullptr);
        SetClockForTests(nullptr);
    }
    void Tick() {
        // Time advances before the handler runs, so the host sees exactly one period pass per
        // call, however long the previous tick really took.
        Clock.Ms += TLaunchpadHost::TickMs;
        Host->TimerTick();
    }
};

// The fixture is built outside the timed loop. The message rate is taken over simulated time: 4000
// ticks * 15 ms = 60 s, so 1200 messages would give 20 per second on a fast or a slow machine
// alike.
void BM_HostTick(benchmark::State &State) {
    TBenchHost B(State.range(0) != 0);
    if (!B.Host->DeviceReady()) {
        State.SkipWithError("the device did not connect");
        return;
    }
    const quint64 Before = B.Messages.load();
    const qint64 From = B.Clock.Ms;
    for (auto _ : State)
        B.Tick();
    const double Seconds = double(B.Clock.Ms - From) / 1000.0;
    State.counters["midi_msgs_per_s"] = Seconds > 0 ? double(B.Messages.load() - Before) / Seconds : 0;
    // A total since the host was created, so failures during connecting and settling count as
    // well.
    State.counters["tick_fails"] = B.Host->TickFails();
}
// 0: a steady picture (the playout stopped, no pad playing); 1: the play key and
// 16 pads pulsing, 16 pads flashing. 4000 ticks: a minute of the timer.
BENCHMARK(BM_HostTick)->Arg(0)->Arg(1)->Iterations(4000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    // Must be set before QGuiApplication is constructed, which is when Qt picks its platform
    // plugin; offscreen lets the benchmark run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication App(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
