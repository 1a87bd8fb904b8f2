#include "pads/launchpadinput.h"
#include "support/qtprint.h"

#include <gtest/gtest.h>

namespace {

QStringList Profile() {
    return {"[Geraet]", "Eingang=a", "Ausgang=b", "[Pads]",
            "Zeile1=81,82,83,84,85,86,87,88", "Zeile2=71,72,73,74,75,76,77,78",
            "Zeile3=61,62,63,64,65,66,67,68", "Zeile4=51,52,53,54,55,56,57,58",
            "Zeile5=41,42,43,44,45,46,47,48", "Zeile6=31,32,33,34,35,36,37,38",
            "Zeile7=21,22,23,24,25,26,27,28", "Zeile8=11,12,13,14,15,16,17,18",
            "[Tasten]", "Oben=91,92,93,94,95,96,97,98", "Rechts=89,79,69,59,49,39,29,19", "NurLoslassen=93"};
}

// Records every gesture as one line, in order.
class LaunchpadInputTest : public testing::Test {
protected:
    LaunchpadInputTest() : Input(&Prof) {
        EXPECT_TRUE(Prof.LoadFromStrings(Profile()));
        Input.OnPad = [this](TLaunchpadInput *, int R, int C, bool P, bool V) {
            Log << QStringLiteral("pad %1,%2 %3%4").arg(R).arg(C).arg(P ? "down" : "up").arg(V ? " preview" : "");
        };
        Input.OnFunction = [this](TLaunchpadInput *, int N) { Log << QStringLiteral("function %1").arg(N); };
        Input.OnLevel = [this](TLaunchpadInput *, int N) { Log << QStringLiteral("level %1").arg(N); };
        Input.OnLongPress = [this](TLaunchpadInput *, int N) { Log << QStringLiteral("long %1").arg(N); };
        Input.OnTopKey = [this](TLaunchpadInput *, int N) { Log << QStringLiteral("top %1").arg(N); };
        Input.OnPreview = [this](TLaunchpadInput *, bool A) { Log << QStringLiteral("preview %1").arg(A ? "on" : "off"); };
        Input.OnLayoutReady = [this](TLaunchpadInput *) { Log << QStringLiteral("layout"); };
        Input.AssumeLayout();
        Log.clear();
    }
    void Send(TMidiKind AKind, int ANumber, int AValue) {
        TMidiMsg m;
        m.Kind = AKind;
        m.Channel = 1;
        m.Number = quint8(ANumber);
        m.Value = quint8(AValue);
        m.Tick = Now;
        Input.HandleMessage(m);
    }
    void Pad(int ANote, bool ADown) { Send(ADown ? mkNoteOn : mkNoteOff, ANote, ADown ? 127 : 0); }
    void Key(int ANumber, bool ADown) { Send(mkControl, ANumber, ADown ? 127 : 0); }
    // The host's 15 ms tick.
    void Wait(quint64 AMs) {
        const quint64 until = Now + AMs;
        while (Now < until) {
            Now = qMin(Now + 15, until);
            Input.Poll(Now);
        }
    }

    TLaunchpadProfile Prof;
    TLaunchpadInput Input;
    quint64 Now = 100000;
    QStringList Log;
};

} // namespace

TEST_F(LaunchpadInputTest, PreviewKeyTapHoldAndPadTogether) {
    // A short tap is function 1.
    Key(89, true);
    Wait(100);
    Key(89, false);
    EXPECT_EQ(Log, QStringList{"function 1"});

    // Held past the tap time: preview mode on at the first poll after 400 ms,
    // no function on release; the next press switches it off, again no function.
    Log.clear();
    Key(89, true);
    Wait(390);
    EXPECT_TRUE(Log.isEmpty());
    Wait(15);
    EXPECT_EQ(Log, QStringList{"preview on"});
    Wait(95);
    Key(89, false);
    EXPECT_TRUE(Input.PreviewMode());
    Key(89, true);
    Wait(50);
    Key(89, false);
    EXPECT_EQ(Log, (QStringList{"preview on", "preview off"}));
    EXPECT_FALSE(Input.PreviewMode());

    // Held with a pad: preview mode for that pad; its release goes to the
    // preview output even after preview mode has been left.
    Log.clear();
    Key(89, true);
    Wait(50);
    Pad(45, true);
    Key(89, false);
    Key(89, true);
    Key(89, false);
    Pad(45, false);
    EXPECT_EQ(Log, (QStringList{"preview on", "pad 5,5 down preview", "preview off", "pad 5,5 up preview"}));
}

TEST_F(LaunchpadInputTest, StopKeyFiresAtOnceAndOnceMoreWhenHeld) {
    Key(19, true);
    Wait(1000);
    Key(19, false);
    EXPECT_EQ(Log, (QStringList{"function 8", "long 8"}));
    Log.clear();
    Key(19, true);
    Wait(300);
    Key(19, false);
    Wait(500);
    EXPECT_EQ(Log, QStringList{"function 8"}) << "released before the tap time: no long press";
}

TEST_F(LaunchpadInputTest, RightAndTopKeys) {
    Key(79, true);
    Key(79, false);
    Key(29, true);
    Key(91, true);
    Key(91, false);
    Key(95, true);
    Key(96, true);
    Key(97, true);
    Key(97, false);
    EXPECT_EQ(Log, (QStringList{"function 2", "function 7", "level 1", "level 5", "top 6", "top 7"}));

    // A tap-only key sends press and release as taps: two level signals.
    Log.clear();
    Key(93, true);
    Key(93, false);
    EXPECT_EQ(Log, (QStringList{"level 3", "level 3"}));
}

TEST_F(LaunchpadInputTest, LayoutReadySignals) {
    // Top key 8 after the layout was seen: press and release within 400 ms are one signal.
    Key(98, true);
    Wait(200);
    Key(98, false);
    EXPECT_EQ(Log, QStringList{"layout"});
    Wait(400);
    Key(98, true);
    EXPECT_EQ(Log, (QStringList{"layout", "layout"}));

    // The very first message after Reset being top key 8 gives exactly one signal.
    Log.clear();
    Input.Reset();
    EXPECT_FALSE(Input.LayoutSeen());
    Wait(1000);
    Key(98, true);
    Wait(100);
    Key(98, false);
    EXPECT_EQ(Log, QStringList{"layout"});
    EXPECT_TRUE(Input.LayoutSeen());

    // Any first classified message marks the layout; an unclassified one does not.
    Log.clear();
    Input.Reset();
    Send(mkControl, 120, 127);
    EXPECT_TRUE(Log.isEmpty());
    Pad(11, true);
    EXPECT_EQ(Log, (QStringList{"layout", "pad 8,1 down"}));
    Input.AssumeLayout();
    EXPECT_EQ(Log.size(), 2);
}

TEST_F(LaunchpadInputTest, ResetForgetsHeldKeysButKeepsPreviewMode) {
    Input.SetPreviewMode(true);
    Key(19, true);
    Input.Reset();
    Wait(1000);
    EXPECT_EQ(Log, QStringList{"function 8"});
    EXPECT_TRUE(Input.PreviewMode());
}

TEST(LaunchpadInput, DoublePress) {
    TLpDoublePress d;
    EXPECT_FALSE(d.Check(1000, 1000));
    EXPECT_TRUE(d.Check(1800, 1000));
    EXPECT_FALSE(d.Check(2500, 1000));
    EXPECT_FALSE(d.Check(4000, 1000)) << "too late: arms again";
    EXPECT_TRUE(d.Check(5000, 1000)) << "exactly the window still counts";
    EXPECT_FALSE(d.Check(5100, 1000));
    EXPECT_FALSE(d.Check(5000, 1000)) << "a tick before the stored one does not count";
}
