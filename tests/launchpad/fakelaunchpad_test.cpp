/*
 * Checks the whole way between host code and device. Lamp states set on Leds leave as SysEx
 * through Midi and end up in the fake's picture, while presses made on the fake come back through
 * Midi and Input as lines in Gestures. Time is the fixture's Now, which Run moves, so flashing,
 * reconnecting and long presses do not depend on the real clock. A test plugs the device in, runs
 * until a poll has connected, and then compares picture or gestures.
 */
#include "launchpad/fakelaunchpad.h"
#include "pads/launchpadinput.h"
#include "pads/launchpadleds.h"
#include "pads/midi/launchpadmidi.h"
#include "support/qtprint.h"

#include <gtest/gtest.h>

namespace {

// The MIDI layer, lamps and input wired together as the host wires them,
// driven by a 15 ms tick on a test clock, with the fake device at the far end.
class FakeLaunchpadTest : public testing::Test {
protected:
    FakeLaunchpadTest()
        : Link(std::make_shared<TInProcessMidiLink>()), Device(Link),
          Midi(Link, TFakeLaunchpad::PortName, TFakeLaunchpad::PortName),
          Leds(&Prof, [this](const TLamps &L) { return Midi.SendRgb(L); }), Input(&Prof) {
        // KV_SOURCE_DIR must name the source tree: the SysEx id and the layout message used below
        // come from the profile file stored there.
        const QString path = qEnvironmentVariable("KV_SOURCE_DIR") + "/data/Launchpad/Geraete/Novation-Mini-MK3.ini";
        EXPECT_TRUE(Prof.LoadFromFile(path)) << Prof.Error().toStdString();
        Midi.SetSysexId(Prof.SysexId());
        Midi.SetClock([this] { return Now; });
        Midi.OnMessage = [this](TLaunchpadMidi *, const TMidiMsg &M) { Input.HandleMessage(M); };
        // Keys held before the change may never see their release, so Input is reset both ways. On
        // connecting, the layout goes out first, and ForgetSent then makes the next tick send the
        // full picture, because a newly plugged device is dark whatever was sent before.
        Midi.OnConnection = [this](TLaunchpadMidi *, bool AConnected) {
            Input.Reset();
            if (!AConnected)
                return;
            Midi.SendSysex(Prof.LayoutSysex());
            Leds.ForgetSent();
        };
        Input.OnPad = [this](TLaunchpadInput *, int R, int C, bool P, bool V) {
            Gestures << QStringLiteral("pad %1,%2 %3%4").arg(R).arg(C).arg(P ? "down" : "up").arg(V ? " preview" : "");
        };
        Input.OnFunction = [this](TLaunchpadInput *, int N) { Gestures << QStringLiteral("function %1").arg(N); };
        Input.OnPreview = [this](TLaunchpadInput *, bool A) { Gestures << QStringLiteral("preview %1").arg(A ? "on" : "off"); };
    }
    void Run(quint64 AMs) {
        const quint64 until = Now + AMs;
        while (Now < until) {
            // The last step is cut short so that the clock lands exactly on the target: Run(100)
            // makes six steps of 15 ms and one of 10.
            Now = qMin(Now + 15, until);
            Midi.Poll();
            Input.Poll(Now);
            Leds.Tick(Now);
        }
    }
    // Runs until the clock stands at AMod within the second (for flashing lamps).
    void RunToPhase(quint64 AMod) { Run((AMod + 1000 - Now % 1000) % 1000); }
    void ShowScene() {
        Leds.SetPadState(1, 1, psReady, LpColor(127, 0, 0));
        Leds.SetPadState(8, 8, psLocked, LpColor(100, 100, 0));
        Leds.SetPadState(4, 5, psPaused, LpColor(100, 50, 0));
        TLpPlayerState s;
        s.Playing = true;
        Leds.ShowPlayerState(s);
        Leds.ShowLevels(1, 2, 0);
        Leds.SetLogo(lkConnected);
    }
    // The scene as the device must show it, written out lamp by lamp.
    QString Expected(bool AFlashOn) const {
        TLpColor pic[10][10] = {};
        const auto at = [&](int ALamp, TLpColor C) { pic[ALamp / 10][ALamp % 10] = C; };
        at(81, LpColor(127, 0, 0));
        // A locked pad is shown at 15 percent, so 100,100,0 becomes 15,15,0.
        at(18, LpColor(15, 15, 0));
        // The dark half of the flash is 20 percent of the pad colour.
        at(55, AFlashOn ? LpColor(100, 50, 0) : LpColor(20, 10, 0));
        at(89, LpColor(20, 35, 64));
        at(79, LpColor(20, 35, 64));
        at(69, LpColor(0, 127, 0));
        at(59, LpColor(12, 7, 0));
        at(49, LpColor(12, 9, 0));
        at(39, LpColor(0, 9, 12));
        at(29, LpColor(20, 35, 64));
        at(19, LpColor(127, 0, 0));
        // Level 1 is selected and full white, level 2 is in use and grey 24, and levels 3 to 5 are
        // unused at 3.
        at(91, LpColor(127, 127, 127));
        at(92, LpColor(24, 24, 24));
        at(93, LpColor(3, 3, 3));
        at(94, LpColor(3, 3, 3));
        at(95, LpColor(3, 3, 3));
        at(96, LpColor(20, 20, 20));
        at(97, LpColor(20, 20, 20));
        at(98, LpColor(0, 127, 60));
        at(99, LpColor(0, 127, 0));
        QString s;
        // Must build the text exactly as TFakeLaunchpad::Picture does, as the two strings are
        // compared whole.
        for (int r = 9; r >= 0; --r) {
            for (int c = 0; c < 10; ++c) {
                const TLpColor &l = pic[r][c];
                s += l == TLpColor() ? QStringLiteral("      .     ")
                                     : QStringLiteral("%1,%2,%3").arg(l.R, 3).arg(l.G, 3).arg(l.B, 3) + QLatin1Char(' ');
            }
            s += QLatin1Char('\n');
        }
        return s;
    }

    quint64 Now = 7'000'000;
    // Members are built in this order and destroyed in reverse: Device and Midi need the link at
    // construction, and Leds and Input need Prof.
    std::shared_ptr<TInProcessMidiLink> Link;
    TFakeLaunchpad Device;
    TLaunchpadProfile Prof;
    TLaunchpadMidi Midi;
    TLaunchpadLeds Leds;
    TLaunchpadInput Input;
    QStringList Gestures;
};

} // namespace

TEST_F(FakeLaunchpadTest, TheDeviceShowsTheSceneAndASteadySceneCostsNothing) {
    Device.PlugIn();
    ShowScene();
    Run(100);
    ASSERT_TRUE(Midi.Connected());
    EXPECT_TRUE(Device.ProgrammerMode());

    // The clock already stands at 100 ms within the second, so this call runs nothing; 600 then
    // lies in the other half of the 1000 ms flash.
    RunToPhase(100);
    EXPECT_EQ(Device.Picture(), Expected(true));
    RunToPhase(600);
    EXPECT_EQ(Device.Picture(), Expected(false));
    EXPECT_EQ(Device.BadMessages(), 0);
    EXPECT_LE(Device.LongestSysex(), 128) << "at most 24 lamps per SysEx";

    // Without the flashing pad the picture is steady: no traffic until the
    // periodic resend, which sends the lit lamps again (and changes nothing).
    Leds.SetPadState(4, 5, psReady, LpColor(100, 50, 0));
    Run(15);
    const int sysex = Device.SysexCount();
    // The first tick came at 15 ms, so the 3000 ms resend falls due at 3015. This run ends at 2915
    // and the next at 3115.
    Run(2300);
    EXPECT_EQ(Device.SysexCount(), sysex);
    Run(200);
    // The scene lights 20 lamps (3 pads, 8 right keys, 8 top keys and the logo), which fit into
    // one SysEx of up to 24.
    EXPECT_EQ(Device.SysexCount(), sysex + 1);
    const QString steady = Device.Picture();
    EXPECT_NE(steady.indexOf("100, 50,  0"), -1);
}

TEST_F(FakeLaunchpadTest, PulledAndPluggedBackTheSceneReturns) {
    Device.PlugIn(20);
    ShowScene();
    // A steady look replaces the flashing one, as otherwise the two pictures could differ just by
    // the flash phase.
    Leds.SetPadState(4, 5, psReady, LpColor(100, 50, 0));
    Run(100);
    const QString before = Device.Picture();
    ASSERT_NE(before.indexOf("127,  0,  0"), -1);

    Device.Unplug();
    Run(500);
    Device.PlugIn(24); // ALSA hands out new client numbers
    // Each dark lamp prints one dot and colours print none, so 100 dots mean a wholly dark device.
    EXPECT_EQ(Device.Picture().count('.'), 100);
    // The port check due one second after connecting finds the old client number gone. The new
    // port is opened a second after that, hence the two runs.
    Run(1000);
    EXPECT_FALSE(Midi.Connected()) << "the old port is gone";
    Run(1000);
    ASSERT_TRUE(Midi.Connected());
    Run(15);
    EXPECT_TRUE(Device.ProgrammerMode());
    EXPECT_EQ(Device.Picture(), before);
}

TEST_F(FakeLaunchpadTest, PressesOnTheDeviceBecomeGestures) {
    Device.PlugIn();
    Run(100);
    Device.PressPad(1, 1, Now);
    Device.ReleasePad(1, 1, Now + 5);
    Run(15);
    Device.PressKey(89, true, Now);
    // 450 ms is past the 400 ms tap time, so preview mode comes on during the hold and the later
    // release of key 89 adds no function gesture.
    Run(450);
    Device.PressPad(8, 8, Now);
    Device.PressKey(89, false, Now);
    Device.ReleasePad(8, 8, Now);
    Run(15);
    EXPECT_EQ(Gestures, (QStringList{"pad 1,1 down", "pad 1,1 up", "preview on", "pad 8,8 down preview", "pad 8,8 up preview"}));
}
