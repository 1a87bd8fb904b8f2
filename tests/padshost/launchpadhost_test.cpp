// The Launchpad host with the in-process MIDI link, the fake Launchpad, a
// scripted pad engine and the playout simulator: pads, lamps, the playout
// keys' exact requests, a failing tick, unplugging and the message keys.

#include "../padplayer/fakepadengine.h"
#include "../padplayer/tonewav.h"
#include "backend/backendtypes.h"
#include "backend/curltransport.h"
#include "backend/httptransport.h"
#include "core/endjobs.h"
#include "hostfixture.h"
#include "pads/host/lpmsgfetch.h"
#include "pads/padservices.h"
#include "platform/appdirs.h"
#include "simsupport/playoutsim.h"
#include "widgets/programend.h"

#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// A pad engine whose tick can be made to fail.
class TFailingEngine : public TFakePadEngine {
public:
    bool Fail = false;
    void Tick() override {
        TFakePadEngine::Tick();
        if (Fail)
            throw std::runtime_error("engine gone");
    }
};

class LaunchpadHostTest : public testing::Test, public THostFixture {
protected:
    void SetUp() override {
        Engine = std::make_shared<TFailingEngine>();
        TLaunchpadHost::SetEngineFactory([this](const QString &, const QString &) { return Engine; });
        Jingle = Prog.File(QStringLiteral("Tusch.wav"));
        Bed = Prog.File(QStringLiteral("Bett.wav"));
        ASSERT_TRUE(WriteToneWav(Jingle, 0.2, 0.5));
        ASSERT_TRUE(WriteToneWav(Bed, 0.3, 0.5));
        AddPage(QStringLiteral("Jingles"), {{QPoint(1, 1), Jingle}, {QPoint(2, 3), Bed}});
        AddPage(QStringLiteral("Betten"), {{QPoint(1, 1), Bed}});
        Env->Ini.WriteString(QStringLiteral("Launchpad"), QStringLiteral("Startmodus"), QStringLiteral("Live"));
        SetActiveKind(bkRadioBOSS);
    }
    void TearDown() override { SetActiveKind(bkRadioBOSS); }

    // The file the engine plays for a pad file of the store.
    QString StoreFile(const QString &ASource) const {
        for (auto It = Engine->Streams.cbegin(); It != Engine->Streams.cend(); ++It)
            if (QFileInfo(It->File).suffix() == QFileInfo(ASource).suffix() && It->Playing)
                return It->File;
        return QString();
    }
    TLpStyle PadStyle(int ARow, int ACol) const { return Host->Leds()->LampStyle(PadLampOf(ARow, ACol)); }

    std::shared_ptr<TFailingEngine> Engine;
    QString Jingle, Bed;
};

TEST_F(LaunchpadHostTest, APadPlaysAndItsLampFollowsThePlayer)
{
    Start();
    ASSERT_TRUE(Connect()) << Device.Picture().toStdString();
    EXPECT_TRUE(Voice.Said(QStringLiteral("Launchpad verbunden")));
    EXPECT_TRUE(Voice.Said(QStringLiteral("Launchpad bereit")));
    // The two pads of level 1 are lit, the rest dark.
    ASSERT_TRUE(Until([&] { return Device.LampNumber(PadLampOf(1, 1)) != TLpColor(); }));
    const TLpColor Ready = Device.LampNumber(PadLampOf(1, 1));
    EXPECT_NE(Device.LampNumber(PadLampOf(2, 3)), TLpColor());
    EXPECT_EQ(Device.LampNumber(PadLampOf(5, 5)), TLpColor());
    EXPECT_EQ(PadStyle(1, 1), lsSteady);

    Device.PressPad(1, 1, Now());
    ASSERT_TRUE(Until([&] { return Engine->Streams.size() == 1; }));
    Device.ReleasePad(1, 1, Now());
    const TFakePadEngine::TStream St = Engine->Streams.value(1);
    EXPECT_TRUE(St.Playing);
    EXPECT_EQ(St.Output, poLive);
    EXPECT_TRUE(Voice.Said(QStringLiteral("Tusch gestartet")));
    ASSERT_TRUE(Until([&] { return PadStyle(1, 1) == lsPulse; }));

    // It ends by itself: the lamp is steady in its colour again.
    Engine->Streams[1].Ended = true;
    ASSERT_TRUE(Until([&] { return PadStyle(1, 1) == lsSteady; }));
    ASSERT_TRUE(Until([&] { return Device.LampNumber(PadLampOf(1, 1)) == Ready; }));

    // A pad whose copy went missing flashes as defect.
    TLaunchpadStore Store(Root);
    Store.Load();
    TPadDef D;
    ASSERT_NE(Store.FindPage(QStringLiteral("jingles")), nullptr);
    ASSERT_TRUE(Store.FindPage(QStringLiteral("jingles"))->Find(2, 3, D));
    ASSERT_TRUE(QFile::remove(Store.FilePath(D.FileName)));
    Host->RefreshLamps();
    ASSERT_TRUE(Until([&] { return PadStyle(2, 3) == lsFlash; }));

    // Level key 2 shows the second page; pressed again at once it is ignored.
    TapKey(TopKeyLamp(2));
    EXPECT_EQ(Host->Level(), 2);
    EXPECT_TRUE(Voice.Said(QStringLiteral("Ebene 2, Betten")));
    TapKey(TopKeyLamp(2));
    EXPECT_EQ(Voice.Spoken.count(QStringLiteral("Ebene 2, Betten")), 1);
    ASSERT_TRUE(Until([&] { return PadStyle(2, 3) == lsOff; }));
    // Level 3 has no page: nothing changes.
    RunMs(450);
    TapKey(TopKeyLamp(3));
    EXPECT_EQ(Host->Level(), 2);
}

TEST_F(LaunchpadHostTest, TheKeysSendTheExactPlayoutRequests)
{
    TPlayoutSim Sim;
    KV_REQUIRE_SIM(Sim);
    Sim.Install();
    Start();
    ASSERT_TRUE(Connect());
    auto Commands = [&] {
        QStringList R;
        for (const QString &Req : Sim.Requests()) {
            if (Req.contains(QLatin1String("getplaylist")) || Req.contains(QLatin1String("playbackinfo")))
                continue;
            const qsizetype At = Req.indexOf(QLatin1String("&pass=pw&"));
            R << QUrl::fromPercentEncoding((At >= 0 ? Req.mid(At + 9) : Req).toUtf8());
        }
        return R;
    };
    auto Answered = [&] { return UntilAnswered([&] { return Host->PendingCommands() == 0; }); };
    struct TCase {
        int Key;
        QString Marked;
        QString Request;
        int Ticks; // the refresh countdown afterwards
    };
    // With a countdown of 50 before each key.
    const QList<TCase> Cases = {
        {3, QString(), QStringLiteral("cmd=play"), 5},
        {4, QString(), QStringLiteral("cmd=pause"), 5},
        {7, QString(), QStringLiteral("cmd=fadeout 3000"), 35},
        {6, QString(), QStringLiteral("cmd=set break on"), 5},
        {6, QString(), QStringLiteral("cmd=set break off"), 5},
    };
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.Request.toStdString());
        Sim.ClearRequests();
        Env->Ticks = 50;
        Env->Marked = C.Marked;
        TapKey(RightKeyLamp(C.Key));
        ASSERT_TRUE(Answered());
        EXPECT_EQ(Commands(), QStringList{C.Request});
        EXPECT_EQ(Env->Ticks, C.Ticks);
        EXPECT_TRUE(Env->Marked.isEmpty()) << "the mark is cleared";
    }
    // A marked title starts as the window's on-air change, not as a command of the pad's.
    Sim.ClearRequests();
    Env->Calls.clear();
    Env->Ticks = 50;
    Env->Marked = QStringLiteral("7");
    TapKey(RightKeyLamp(3));
    EXPECT_EQ(Env->Calls, QStringList{QStringLiteral("start marked 7")});
    EXPECT_TRUE(Commands().isEmpty());
    EXPECT_EQ(Env->Ticks, 5);
    EXPECT_TRUE(Host->SingleKnown());
    EXPECT_FALSE(Host->SingleOn());
    EXPECT_TRUE(Voice.Said(QStringLiteral("Pause nach jedem Titel an")));

    // Keys 1 and 2 move the cue mark and send nothing.
    Sim.ClearRequests();
    Env->Calls.clear();
    TapKey(RightKeyLamp(1));
    TapKey(RightKeyLamp(2));
    EXPECT_EQ(Env->Calls, (QStringList{QStringLiteral("mark -1 said"), QStringLiteral("mark 1 said")}));

    // Key 5: a stop entry after the playing title, or away with it when there is one.
    Env->Calls.clear();
    TapKey(RightKeyLamp(5));
    EXPECT_EQ(Env->Calls, (QStringList{QStringLiteral("refresh"), QStringLiteral("insert stop after the playing title")}));
    EXPECT_TRUE(Voice.Said(QStringLiteral("Stopp nach dem Titel")));
    // The stop entry goes through the window's on-air changes, as the insert does.
    Env->StopNext = true;
    Env->Calls.clear();
    TapKey(RightKeyLamp(5));
    EXPECT_EQ(Env->Calls, (QStringList{QStringLiteral("refresh"), QStringLiteral("delete stop 4")}));

    // Key 8 with no pad running does nothing; held for the tap time it stops the playout.
    // The playout answers slowly, as on a loaded machine: the stop is still
    // awaited after the answer.
    Sim.ClearRequests();
    Sim.Control(QStringLiteral("delay=300"));
    PressKey(RightKeyLamp(8));
    Tick();
    EXPECT_TRUE(Commands().isEmpty());
    RunMs(400);
    ReleaseKey(RightKeyLamp(8));
    ASSERT_TRUE(Answered());
    EXPECT_EQ(Commands(), QStringList{QStringLiteral("cmd=stop")});
    Sim.Control(QStringLiteral("delay=0"));
    EXPECT_TRUE(Voice.Said(QStringLiteral("Playout wird gestoppt")));
    EXPECT_EQ(Env->Ticks, 35);
    // While the playout still plays, the header is read soon.
    Env->Ticks = 150;
    Tick();
    EXPECT_EQ(Env->Ticks, 10);

    // A refused command is said; a playout known to be silent is told first and still asked.
    Sim.ClearRequests();
    Sim.Control(QStringLiteral("fail=1"));
    TapKey(RightKeyLamp(4));
    ASSERT_TRUE(Answered());
    EXPECT_TRUE(Voice.Said(QStringLiteral("Das Playout hat den Befehl nicht angenommen")));
    Sim.Control(QStringLiteral("fail=0"));
    Env->Answered = false;
    Sim.ClearRequests();
    TapKey(RightKeyLamp(3));
    ASSERT_TRUE(Answered());
    EXPECT_TRUE(Voice.Said(QStringLiteral("Keine Antwort vom Playout, der Befehl wird trotzdem gesendet")) ||
                Voice.Said(QStringLiteral("Keine Antwort vom Playout, Befehl wird trotzdem gesendet")));
    EXPECT_EQ(Commands(), QStringList{QStringLiteral("cmd=play")});

    // The second playout kind: keys 1 and 2 go to the playout, 5 and 6 do nothing.
    Env->Ini.WriteBool(QStringLiteral("Experimental"), QStringLiteral("QuorvelOnair"), true);
    Env->Ini.UpdateFile();
    ASSERT_EQ(SetActiveKind(bkQuorvel), bkQuorvel);
    Env->Calls.clear();
    TapKey(RightKeyLamp(5));
    TapKey(RightKeyLamp(6));
    EXPECT_TRUE(Env->Calls.isEmpty());
    EXPECT_EQ(Host->PendingCommands(), 0);
    Sim.ClearRequests();
    TapKey(RightKeyLamp(1));
    ASSERT_TRUE(Answered());
    TapKey(RightKeyLamp(2));
    ASSERT_TRUE(Answered());
    EXPECT_EQ(Commands(), (QStringList{QStringLiteral("cmd=prev"), QStringLiteral("cmd=next")}));
    EXPECT_TRUE(Env->Calls.isEmpty()) << "the cue mark is the first kind's";
}

// Right key 5 decides once its list read answered: presses meanwhile change
// nothing; a read dropped unanswered leaves the key free again.
TEST_F(LaunchpadHostTest, StopAfterTitleDecidesOnceItsReadAnswered)
{
    Start();
    ASSERT_TRUE(Connect());
    Env->HoldReads = true;
    TapKey(RightKeyLamp(5));
    TapKey(RightKeyLamp(5));
    EXPECT_EQ(Env->Calls, QStringList{QStringLiteral("refresh")});
    ASSERT_EQ(Env->HeldReads.size(), 1);
    // Dropped unanswered (a profile switch): nothing decided, the key free.
    Env->HeldReads.clear();
    EXPECT_EQ(Env->Calls, QStringList{QStringLiteral("refresh")});
    TapKey(RightKeyLamp(5));
    ASSERT_EQ(Env->HeldReads.size(), 1);
    // Answered: decided on what it read.
    Env->StopNext = true;
    std::exchange(Env->HeldReads, {}).first()(true);
    EXPECT_EQ(Env->Calls, (QStringList{QStringLiteral("refresh"), QStringLiteral("refresh"), QStringLiteral("delete stop 4")}));
    EXPECT_TRUE(Voice.Said(QStringLiteral("Stopp nach dem Titel aufgehoben")));
    // A read that could not be made decides nothing.
    Env->Calls.clear();
    TapKey(RightKeyLamp(5));
    std::exchange(Env->HeldReads, {}).first()(false);
    EXPECT_EQ(Env->Calls, QStringList{QStringLiteral("refresh")});
    TapKey(RightKeyLamp(5));
    EXPECT_EQ(Env->Calls, (QStringList{QStringLiteral("refresh"), QStringLiteral("refresh")}));
}

TEST_F(LaunchpadHostTest, FiftyFailedTicksStopTheTick)
{
    Start();
    ASSERT_TRUE(Host->TickRunning());
    // Ticked by hand, without the event loop: the timer's own ticks stay out.
    Engine->Fail = true;
    for (int i = 0; i < 49; ++i)
        Host->TimerTick();
    EXPECT_EQ(Host->TickFails(), 49);
    Engine->Fail = false;
    Host->TimerTick();
    EXPECT_EQ(Host->TickFails(), 0) << "a good tick starts the count anew";
    EXPECT_TRUE(Host->TickRunning());

    Engine->Fail = true;
    for (int i = 0; i < 50; ++i)
        Host->TimerTick();
    EXPECT_FALSE(Host->TickRunning());
    EXPECT_TRUE(Voice.Said(QStringLiteral("Launchpad angehalten nach 50 Fehlern in Folge: std::runtime_error: engine gone")))
        << Voice.Spoken.join(QLatin1Char('\n')).toStdString();
    const QString Log = Prog.ReadText(QStringLiteral("Kalvora.log"));
    EXPECT_EQ(Log.count(QStringLiteral("LaunchpadHost.TimerTick: std::runtime_error: engine gone")), 10)
        << "five of each run of failures are logged";
    EXPECT_TRUE(Log.contains(QStringLiteral("stopped after 50 errors in a row")));
}

TEST_F(LaunchpadHostTest, UnplugAndReplugRepaintTheDevice)
{
    Start();
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Until([&] { return Device.LampNumber(PadLampOf(1, 1)) != TLpColor(); }));
    const QString Picture = Device.Picture();

    Device.Unplug();
    ASSERT_TRUE(Until([&] { return !Host->DeviceReady(); }));
    EXPECT_TRUE(Voice.Said(QStringLiteral("Launchpad getrennt")));
    EXPECT_EQ(Device.LampNumber(PadLampOf(1, 1)), TLpColor());
    // Pads pressed on the window meanwhile keep playing; the tick goes on.
    RunMs(300);
    EXPECT_TRUE(Host->TickRunning());

    Voice.Spoken.clear();
    ASSERT_TRUE(Connect());
    EXPECT_TRUE(Voice.Said(QStringLiteral("Launchpad verbunden")));
    ASSERT_TRUE(Until([&] { return Device.Picture() == Picture; })) << Device.Picture().toStdString();
}

TEST_F(LaunchpadHostTest, WithoutDeviceProfileThePlayerStillRuns)
{
    Env->Ini.WriteString(QStringLiteral("Launchpad"), QStringLiteral("Geraet"), QStringLiteral("Gibt-es-nicht"));
    Start();
    EXPECT_EQ(Host->Midi(), nullptr);
    EXPECT_NE(Host->Player(), nullptr);
    RunMs(100);
    EXPECT_GT(Engine->Ticks, 0);
    EXPECT_EQ(Link->ListCalls(), 0) << "no port is looked at";
    EXPECT_TRUE(Prog.ReadText(QStringLiteral("Kalvora.log")).contains(QStringLiteral("Geraeteprofil nicht lesbar: ")));
}

TEST_F(LaunchpadHostTest, ShowsSwitchByNameAndCtrlAltL)
{
    Start();
    QString Canonical;
    EXPECT_EQ(Host->CurrentShowName(), QStringLiteral("Morgenshow"));
    EXPECT_TRUE(Host->SwitchToShow(QStringLiteral("MORGENSHOW"), Canonical));
    EXPECT_EQ(Canonical, QStringLiteral("Morgenshow"));
    EXPECT_FALSE(Voice.Said(QStringLiteral("Sendung Morgenshow"))) << "the current show again says nothing";
    EXPECT_FALSE(Host->SwitchToShow(QStringLiteral("Abendshow"), Canonical));

    // The host's entry points: only Ctrl+Alt+L toggles, and only with a host.
    SetLaunchpadHostEnv(Env.get());
    SetLaunchpadRoot(Root);
    SetLaunchpadOn(true);
    Host.reset();
    EXPECT_FALSE(LaunchpadShortCut('L', true, true)) << "no host before the start";
    LaunchpadStart();
    ASSERT_NE(LaunchpadHost(), nullptr);
    EXPECT_FALSE(LaunchpadShortCut('L', false, true));
    EXPECT_FALSE(LaunchpadShortCut('K', true, true));
    EXPECT_TRUE(LaunchpadShortCut('L', true, true));
    SetLaunchpadOn(false);
    LaunchpadServerChanged();
    EXPECT_EQ(LaunchpadHost(), nullptr) << "a profile without the Launchpad frees the host";
    SetLaunchpadOn(true);
    LaunchpadServerChanged();
    EXPECT_NE(LaunchpadHost(), nullptr);
    LaunchpadStop();
    EXPECT_EQ(LaunchpadHost(), nullptr);
    LaunchpadServerChanged();
    EXPECT_EQ(LaunchpadHost(), nullptr) << "not started: nothing is created";
    SetLaunchpadOn(false);
    SetLaunchpadHostEnv(nullptr);
    SetLaunchpadRoot(QString());
}

// The message folder on a local file server, watched by the program's watcher.
class TLocalMsgHost : public IMsgWatchHost {
public:
    explicit TLocalMsgHost(const QString &ARoot) : FRoot(ARoot) {}
    QString ReadSetting(const QString &, const QString &Key, const QString &Default) override {
        return Key == QLatin1String("Msg-Folder") ? QStringLiteral("/msgs") : Default;
    }
    void WriteSetting(const QString &, const QString &, const QString &) override {}
    TFileServerSettings BgSettings() override {
        TFileServerSettings S;
        S.Mode = fmLocal;
        S.Host = FRoot;
        S.Roots = {{QStringLiteral("/"), QStringLiteral("E:\\"), FRoot + QLatin1Char('/')}};
        return S;
    }
    bool SaveBusy() override { return false; }

private:
    QString FRoot;
};

TEST_F(LaunchpadHostTest, MessageKeysFetchInTheBackgroundAndPlayAsAPad)
{
    const QString Server = Prog.File(QStringLiteral("server"));
    QDir().mkpath(Server + QStringLiteral("/msgs"));
    const QString Older = QStringLiteral("A_2024-05-17__10-00-00.mp3"), Newest = QStringLiteral("B_2024-05-17__11-00-00.mp3");
    for (const QString &N : {Older, Newest})
        ASSERT_TRUE(WriteToneWav(Server + QStringLiteral("/msgs/") + N, 0.2, 0.5));
    TLocalMsgHost MsgHost(Server);
    MsgWatch().SetHost(&MsgHost);
    MsgWatch().Setup(QStringLiteral("Server:Test"));
    MsgWatch().MergeListing({Older, Newest});
    struct TEnd {
        ~TEnd() {
            MsgWatch().Done();
            MsgWatch().SetHost(nullptr);
        }
    } End;
    const QString Dir = TLpMsgFetch::LocalDir();
    QFile::remove(Dir + QLatin1Char('/') + Newest);
    QFile::remove(Dir + QLatin1Char('/') + Older);
    Start();
    ASSERT_TRUE(Connect());

    // Key 6 without a chosen message.
    TapKey(TopKeyLamp(6));
    EXPECT_TRUE(Voice.Said(QStringLiteral("No message chosen in the message window")));
    RunMs(450);

    // Key 7: the newest message, fetched off the tick, then played as a pad.
    TapKey(TopKeyLamp(7));
    EXPECT_TRUE(Voice.Said(QStringLiteral("Loading message")));
    ASSERT_TRUE(Until([&] { return Host->Player()->Running(QStringLiteral("voice-message")); }));
    EXPECT_EQ(Engine->Streams.value(Engine->NextHandle - 1).File, Dir + QLatin1Char('/') + Newest);
    EXPECT_TRUE(Voice.Spoken.last().startsWith(QStringLiteral("Message from "))) << Voice.Spoken.last().toStdString();

    // Pressed while it plays: it stops; pressed again 300 ms later: ignored.
    RunMs(450);
    TapKey(TopKeyLamp(7));
    EXPECT_FALSE(Host->Player()->Running(QStringLiteral("voice-message")));
    EXPECT_TRUE(Voice.Said(QStringLiteral("Message stopped")));
    RunMs(300);
    Voice.Spoken.clear();
    TapKey(TopKeyLamp(7));
    RunMs(30);
    EXPECT_FALSE(Host->Player()->Running(QStringLiteral("voice-message")));
    EXPECT_TRUE(Voice.Spoken.isEmpty()) << Voice.Spoken.join(QLatin1Char('\n')).toStdString();
    // Played again later: the copy is there, nothing is fetched.
    RunMs(450);
    TapKey(TopKeyLamp(7));
    EXPECT_TRUE(Host->Player()->Running(QStringLiteral("voice-message")));
    EXPECT_FALSE(Voice.Said(QStringLiteral("Loading message")));
    RunMs(450);
    TapKey(TopKeyLamp(7));
    EXPECT_FALSE(Host->Player()->Running(QStringLiteral("voice-message")));

    // The chosen older message: the folder keeps only the last one fetched.
    MsgWatch().SetSelected(Older);
    RunMs(450);
    TapKey(TopKeyLamp(6));
    ASSERT_TRUE(Until([&] { return Host->Player()->Running(QStringLiteral("voice-message")); }));
    EXPECT_EQ(QDir(Dir).entryList(QDir::Files), QStringList{Older});

    // A message that is gone from the server is said and logged.
    RunMs(450);
    TapKey(TopKeyLamp(6)); // stops it
    ASSERT_TRUE(QFile::remove(Server + QStringLiteral("/msgs/") + Newest));
    RunMs(450);
    Voice.Spoken.clear();
    TapKey(TopKeyLamp(7));
    ASSERT_TRUE(Until([&] { return Voice.Said(QStringLiteral("The message could not be loaded")); }));
    EXPECT_TRUE(Prog.ReadText(QStringLiteral("Kalvora.log")).contains(QStringLiteral("message could not be loaded")));
}

} // namespace

// The playout keys with RadioBOSS silent: a command says its waiting within a
// second, and its end as no answer (named), not as a command refused; the
// break mode is not said as set before the playout took it; the long press
// of stop says its outcome too.
TEST_F(LaunchpadHostTest, APlayoutKeyWithRadioBossSilentSaysItsWaitingThenNoAnswer)
{
    TPlayoutSim Sim;
    KV_REQUIRE_SIM(Sim);
    Sim.Install();
    TCurlTransport Quick{2000, 1500};
    SetHttpTransportForTests(&Quick);
    struct TReset {
        ~TReset() { SetHttpTransportForTests(nullptr); }
    } reset;
    Start();
    ASSERT_TRUE(Connect());
    auto Has = [&](const QString &Part) {
        return std::any_of(Voice.Spoken.begin(), Voice.Spoken.end(), [&](const QString &S) { return S.contains(Part); });
    };
    // Silent from now on, for every request (the host's own reads too).
    Sim.Control(QStringLiteral("stall=1000"));
    Voice.Spoken.clear();
    TapKey(RightKeyLamp(4));
    EXPECT_TRUE(UntilAnswered([&] { return Has(QStringLiteral("Warte auf das Playout")); }, 1500))
        << Voice.Spoken.join(QStringLiteral(" / ")).toStdString();
    ASSERT_TRUE(UntilAnswered([&] { return Host->PendingCommands() == 0; }, 10000));
    EXPECT_TRUE(Has(QStringLiteral("Das Playout antwortet nicht"))) << Voice.Spoken.join(QStringLiteral(" / ")).toStdString();
    EXPECT_FALSE(Has(QStringLiteral("nicht angenommen"))) << Voice.Spoken.join(QStringLiteral(" / ")).toStdString();

    // The break mode is said as set only once the playout took it.
    Voice.Spoken.clear();
    TapKey(RightKeyLamp(6));
    ASSERT_TRUE(UntilAnswered([&] { return Host->PendingCommands() == 0; }, 10000));
    EXPECT_FALSE(Has(QStringLiteral("Pause nach jedem Titel"))) << Voice.Spoken.join(QStringLiteral(" / ")).toStdString();
    EXPECT_TRUE(Has(QStringLiteral("Das Playout antwortet nicht"))) << Voice.Spoken.join(QStringLiteral(" / ")).toStdString();
    EXPECT_FALSE(Host->SingleOn());

    // The long press of stop: said at once, its end said as well.
    Voice.Spoken.clear();
    PressKey(RightKeyLamp(8));
    Tick();
    RunMs(400);
    ReleaseKey(RightKeyLamp(8));
    EXPECT_TRUE(Voice.Said(QStringLiteral("Playout wird gestoppt")));
    ASSERT_TRUE(UntilAnswered([&] { return Host->PendingCommands() == 0; }, 10000));
    EXPECT_TRUE(Has(QStringLiteral("Das Playout antwortet nicht"))) << Voice.Spoken.join(QStringLiteral(" / ")).toStdString();
    Sim.Control(QStringLiteral("unstall"));

    // Answered: the stop's outcome is said.
    Voice.Spoken.clear();
    PressKey(RightKeyLamp(8));
    Tick();
    RunMs(400);
    ReleaseKey(RightKeyLamp(8));
    ASSERT_TRUE(UntilAnswered([&] { return Host->PendingCommands() == 0; }, 10000));
    EXPECT_TRUE(Has(QStringLiteral("Playout gestoppt"))) << Voice.Spoken.join(QStringLiteral(" / ")).toStdString();
}

// A playout key's command on its way is one of the end's jobs, with its
// words; given up at the end's bound, it is no longer pending and nothing
// of it is said.
TEST_F(LaunchpadHostTest, APlayoutCommandOnItsWayIsWaitedForAtTheEndAndGivenUp)
{
    TPlayoutSim Sim;
    KV_REQUIRE_SIM(Sim);
    Sim.Install();
    Start();
    ASSERT_TRUE(Connect());
    Sim.Control(QStringLiteral("stall=1000"));
    struct TUnstall {
        TPlayoutSim &S;
        ~TUnstall() { S.Control(QStringLiteral("unstall")); }
    } Unstall{Sim};
    const int Before = TEndJobs::Running();
    TapKey(RightKeyLamp(4));
    ASSERT_EQ(Host->PendingCommands(), 1);
    bool Waited = false;
    for (const TEndJobCaption &C : TEndJobs::RunningCaptions())
        Waited = Waited || (C.Key() == QLatin1String("Lp-Cmd-Close-Wait-Spk") && C.Args() == QVariantList{QStringLiteral("pause")});
    EXPECT_TRUE(Waited) << "the command is not one of the end's jobs";
    EXPECT_EQ(TEndJobs::Running(), Before + 1);
    Voice.Spoken.clear();
    TEndJobs::GiveUpAll();
    EXPECT_EQ(Host->PendingCommands(), 0);
    EXPECT_TRUE(Voice.Spoken.isEmpty()) << Voice.Spoken.join(QStringLiteral(" / ")).toStdString();
}

// Once the program's end has begun, the controller's keys do nothing: a pad
// pressed plays nothing, a playout key sends nothing, a level key changes
// no level.
TEST_F(LaunchpadHostTest, OnceTheProgramEndsTheControllersKeysDoNothing)
{
    TPlayoutSim Sim;
    KV_REQUIRE_SIM(Sim);
    Sim.Install();
    Start();
    ASSERT_TRUE(Connect());
    // A main window whose end stays under way (nobody asked, nothing closes it).
    QWidget Main;
    InstallProgramEnd(&Main, {});
    struct TUninstall {
        QWidget &M;
        ~TUninstall() { UninstallProgramEnd(&M); }
    } Uninstall{Main};
    Main.show();
    RequestProgramEnd(TEndKind::Unattended);
    ASSERT_TRUE(ProgramEnding());
    Sim.ClearRequests();
    const int Level = Host->Level();
    Device.PressPad(1, 1, Now());
    Device.ReleasePad(1, 1, Now());
    TapKey(RightKeyLamp(3));
    TapKey(TopKeyLamp(2));
    RunMs(300);
    EXPECT_TRUE(Engine->Streams.isEmpty()) << "a pad played during the end";
    EXPECT_EQ(Host->PendingCommands(), 0);
    EXPECT_EQ(Host->Level(), Level);
    EXPECT_TRUE(Sim.Requests().filter(QStringLiteral("cmd=")).isEmpty()) << Sim.Requests().join('|').toStdString();
}
