/*
 * Tests the lamp model without a device: its send function stores the batches, and the tests
 * compare either these or the colour that LampColor gives for a chosen time. Setters change the
 * wanted look, Tick sends what differs from what went out before, and a periodic resend repeats
 * the lit lamps. LampColor takes the time as an argument, so flashes and pulses can be checked
 * without ticking. The fake device itself is not used here; its header brings PrintTo, with which
 * failed colour comparisons become readable.
 */
#include "launchpad/fakelaunchpad.h"
#include "pads/launchpadleds.h"
#include "support/qtprint.h"

#include <gtest/gtest.h>

namespace {

// Pad row 1 is lamps 81 to 88 and row 8 lamps 11 to 18. AExtra goes after the last line, so a
// section of its own can be added there.
QStringList Profile(const QStringList &AExtra = {}) {
    return QStringList{"[Geraet]", "Eingang=a", "Ausgang=b", "[Pads]",
                       "Zeile1=81,82,83,84,85,86,87,88", "Zeile2=71,72,73,74,75,76,77,78",
                       "Zeile3=61,62,63,64,65,66,67,68", "Zeile4=51,52,53,54,55,56,57,58",
                       "Zeile5=41,42,43,44,45,46,47,48", "Zeile6=31,32,33,34,35,36,37,38",
                       "Zeile7=21,22,23,24,25,26,27,28", "Zeile8=11,12,13,14,15,16,17,18",
                       "[Tasten]", "Oben=91,92,93,94,95,96,97,98", "Rechts=89,79,69,59,49,39,29,19"} +
           AExtra;
}

// Collects what the lamp model hands to the send function.
class LaunchpadLedsTest : public testing::Test {
protected:
    // Returning true tells the model that the batch went out, so it need not send the same lamps
    // again.
    LaunchpadLedsTest() : Leds(&Prof, [this](const TLamps &L) { Batches << L; return true; }) {
        EXPECT_TRUE(Prof.LoadFromStrings(Profile()));
        Leds.Tick(Now); // the mode keys go out, the refresh clock starts
        Batches.clear();
    }
    QList<int> SentLamps() const {
        QList<int> r;
        for (const TLamps &B : Batches)
            for (const TLamp &L : B)
                r << L.Index;
        return r;
    }
    TLpColor Sent(int ALamp) const {
        // 200 lies above the lamp range of 0 to 127, so a lamp that was not sent matches no
        // expected colour. If it was sent several times, the last one counts.
        TLpColor c{200, 200, 200};
        for (const TLamps &B : Batches)
            for (const TLamp &L : B)
                if (L.Index == ALamp)
                    c = LpColor(L.R, L.G, L.B);
        return c;
    }

    TLaunchpadProfile Prof;
    TLaunchpadLeds Leds;
    QList<TLamps> Batches;
    quint64 Now = 1'800'000; // a multiple of every period used here
};

} // namespace

TEST(LaunchpadLedColours, ScaledAndBrightness) {
    // The strongest channel is brought to the given value and the others keep their ratio: 64 * 12
    // / 127 is 6.05, so 6. Black has no ratio and becomes grey.
    EXPECT_EQ(LpAtBrightness(LpColor(127, 64, 0), 12), LpColor(12, 6, 0));
    EXPECT_EQ(LpAtBrightness(LpColor(0, 0, 0), 12), LpColor(12, 12, 12));
    EXPECT_EQ(LpAtBrightness(LpColor(10, 5, 0), 127), LpColor(127, 64, 0)) << "63.5 rounds to even";
    // The second argument is a percentage, with halves rounded to the even number.
    EXPECT_EQ(LpScaled(LpColor(100, 50, 0), 20), LpColor(20, 10, 0));
    EXPECT_EQ(LpScaled(LpColor(5, 15, 127), 50), LpColor(2, 8, 64)) << "2.5 to 2, 7.5 to 8, 63.5 to 64";
}

TEST_F(LaunchpadLedsTest, ASteadyPictureCostsNoTraffic) {
    Leds.SetPadState(1, 1, psReady, LpColor(127, 0, 0));
    Leds.SetPadState(8, 8, psLocked, LpColor(100, 100, 0));
    Leds.SetLogo(lkConnected);
    Leds.Tick(Now);
    // In lamp order, not in the order of the calls; the mode keys went out in the fixture's
    // constructor and have not changed.
    EXPECT_EQ(SentLamps(), (QList<int>{18, 81, 99}));
    EXPECT_EQ(Sent(18), LpColor(15, 15, 0));
    Batches.clear();
    const quint64 frames = Leds.Frames();

    // The same look again changes nothing; in the same pulse step no flush runs.
    Leds.SetPadState(1, 1, psReady, LpColor(127, 0, 0));
    Leds.SetLogo(lkConnected);
    // A pulse step lasts a thirtieth of a second, so 1 ms later neither the look nor the step has
    // changed.
    Leds.Tick(Now + 1);
    EXPECT_EQ(Leds.Frames(), frames);
    // Later steps flush but find nothing to send, until the periodic resend.
    for (quint64 t = Now; t < Now + 2999; t += 15)
        Leds.Tick(t);
    EXPECT_TRUE(Batches.isEmpty());
    EXPECT_GT(Leds.Frames(), frames);
}

TEST_F(LaunchpadLedsTest, PeriodicResendSendsEveryLitLampButNoBlackOne) {
    Leds.SetPadState(2, 3, psReady, LpColor(1, 2, 3));
    Leds.Tick(Now);
    Batches.clear();
    // The resend is counted from the fixture's first tick at Now: 2999 ms is too early, 3000 is
    // due.
    Leds.Tick(Now + 2999);
    EXPECT_TRUE(Batches.isEmpty());
    Leds.Tick(Now + 3000);
    // Lamp 73 is pad 2,3, and the other three are the mode keys, which are lit from the start.
    EXPECT_EQ(SentLamps(), (QList<int>{73, 96, 97, 98}));
    Batches.clear();
    Leds.Tick(Now + 3015);
    EXPECT_TRUE(Batches.isEmpty());

    // A lamp that went dark during a full resend is still sent dark.
    Leds.SetPadState(2, 3, psEmpty, {});
    // Leaving out black lamps must not leave 73 lit: it was last sent in colour, so its change to
    // black goes out with the full resend.
    Leds.Repaint();
    Leds.Tick(Now + 3030);
    EXPECT_EQ(SentLamps(), (QList<int>{73, 96, 97, 98}));
    EXPECT_EQ(Sent(73), LpColor(0, 0, 0));
}

TEST_F(LaunchpadLedsTest, ChangedLampsGoOutInBatchesOf24) {
    for (int i = 0; i < 30; ++i)
        Leds.SetPad(1 + i / 8, 1 + i % 8, lsSteady, LpColor(i + 1, 0, 0));
    Leds.Tick(Now);
    // The 30 pads are rows 1 to 3 and six pads of row 4. In lamp order the first batch holds 51 to
    // 56, 61 to 68, 71 to 78, 81 and 82, and the second holds 83 to 88.
    ASSERT_EQ(Batches.size(), 2);
    EXPECT_EQ(Batches[0].size(), 24);
    EXPECT_EQ(Batches[1].size(), 6);
    EXPECT_EQ(Leds.Messages(), 1u /*set-up*/ + 2u);
    // Lamps in number order: row 4 (51..) comes first, row 1 (81..) last.
    EXPECT_EQ(Batches[0].front().Index, 51);
    EXPECT_EQ(Batches[1].back().Index, 88);
}

TEST_F(LaunchpadLedsTest, ForgetSentResendsEveryGridLampBlackOnesIncluded) {
    Leds.SetPad(1, 1, lsSteady, LpColor(9, 9, 9));
    Leds.Tick(Now);
    Batches.clear();
    Leds.ForgetSent();
    Leds.Tick(Now);
    const QList<int> lamps = SentLamps();
    // Nine rows of nine, 11 to 99; numbers ending in 0, such as 20, belong to no lamp of the grid.
    // After ForgetSent black ones are sent too, since the device may show anything.
    EXPECT_EQ(lamps.size(), 81);
    EXPECT_EQ(lamps.front(), 11);
    EXPECT_EQ(lamps.back(), 99);
    EXPECT_FALSE(lamps.contains(20));
    EXPECT_EQ(Sent(11), LpColor(0, 0, 0));
    EXPECT_EQ(Sent(81), LpColor(9, 9, 9));

    // ForceModes: only the three mode keys.
    Batches.clear();
    Leds.ForceModes();
    Leds.Tick(Now);
    EXPECT_EQ(SentLamps(), (QList<int>{96, 97, 98}));
}

TEST_F(LaunchpadLedsTest, OutOfRangeTargetsChangeNothing) {
    const quint64 frames = Leds.Frames();
    // Each target lies just outside its range: keys, pad rows and pad columns run from 1 to 8,
    // quadrant keys end at 4.
    Leds.SetKey(kgTop, 9, lsSteady, LpColor(1, 1, 1));
    Leds.SetKey(kgRight, 0, lsSteady, LpColor(1, 1, 1));
    Leds.SetPad(0, 1, lsSteady, LpColor(1, 1, 1));
    Leds.SetPad(1, 9, lsSteady, LpColor(1, 1, 1));
    Leds.SetQuadrantKey(5, lsSteady, LpColor(1, 1, 1));
    Leds.Tick(Now);
    EXPECT_EQ(Leds.Frames(), frames) << "nothing changed, same pulse step: no flush";
}

TEST_F(LaunchpadLedsTest, PadStates) {
    // The half value in green shows the rounding: at 15 percent 50 becomes 7.5 and then 8, at 35
    // percent 17.5 and then 18. The defect colours do not depend on this base.
    const TLpColor base = LpColor(100, 50, 0);
    struct Case {
        TLpPadState State;
        TLpStyle Style;
        TLpColor AtZero, AtHalf; // colour at the period start and half a flash later
    } cases[] = {
        {psEmpty, lsOff, {}, {}},
        {psReady, lsSteady, base, base},
        {psPaused, lsFlash, base, LpColor(20, 10, 0)},
        {psLocked, lsSteady, LpColor(15, 8, 0), LpColor(15, 8, 0)},
        {psDefect, lsFlash, LpColor(127, 100, 0), LpColor(127, 0, 0)},
        {psPausedLocked, lsFlash, LpColor(35, 18, 0), LpColor(8, 4, 0)},
    };
    // A flash has a period of 1000 ms: the first colour holds from 0, the second from 500 to 999,
    // and at 1000 it starts again.
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.State));
        Leds.SetPadState(3, 4, c.State, base);
        const int lamp = TLaunchpadProfile::PadLamp(3, 4);
        EXPECT_EQ(Leds.LampStyle(lamp), c.Style);
        EXPECT_EQ(Leds.LampColor(lamp, Now), c.AtZero);
        EXPECT_EQ(Leds.LampColor(lamp, Now + 500), c.AtHalf);
        EXPECT_EQ(Leds.LampColor(lamp, Now + 999), c.AtHalf);
        EXPECT_EQ(Leds.LampColor(lamp, Now + 1000), c.AtZero);
    }
    Leds.SetPadState(3, 4, psPlaying, base);
    EXPECT_EQ(Leds.LampStyle(64), lsPulse);
    Leds.SetPadState(3, 4, psPreviewPlaying, base);
    // 900 ms is half the pulse period, where the colour is at full strength.
    EXPECT_EQ(Leds.LampColor(64, Now + 900), LpColor(0, 60, 127)) << "the preview colour, not the pad's";
}

TEST_F(LaunchpadLedsTest, PulseAndFlashCadence) {
    Leds.SetPad(1, 1, lsPulse, LpColor(127, 127, 127));
    // Pulse 1800 ms, 30 steps a second, lowest 10 %.
    EXPECT_EQ(Leds.LampColor(81, Now), LpColor(13, 13, 13));            // phase 0: 10 %
    EXPECT_EQ(Leds.LampColor(81, Now + 900), LpColor(127, 127, 127));   // phase 0.5: full
    // 1800 ms at 30 steps a second are 54 steps. 450 ms is 13.5 steps in, and the step begun, 13,
    // sets the colour.
    EXPECT_EQ(Leds.LampColor(81, Now + 450), LpColor(67, 67, 67));      // step 13 of 54: 53 %
    EXPECT_EQ(Leds.LampColor(81, Now + 1800), LpColor(13, 13, 13));
    // Within one pulse step the colour stands still.
    EXPECT_EQ(Leds.LampColor(81, Now + 901), Leds.LampColor(81, Now + 933));

    Leds.SetPad(1, 2, lsFlashFast, LpColor(1, 0, 0), LpColor(2, 0, 0));
    // The fast flash has a period of 300 ms, and the second colour begins at 150.
    EXPECT_EQ(Leds.LampColor(82, Now + 149), LpColor(1, 0, 0));
    EXPECT_EQ(Leds.LampColor(82, Now + 150), LpColor(2, 0, 0));
    // A period of 1 would leave a half period of 0; taken as 2, each colour lasts 1 ms.
    Leds.SetFastFlashMs(1);
    EXPECT_EQ(Leds.LampColor(82, Now + 1), LpColor(2, 0, 0)) << "a period of 1 counts as 2";

    // A pulsing lamp is sent at most once per pulse step.
    Leds.SetPad(1, 2, lsOff, {});
    // Sends lamp 82 going dark before the count starts, so that the loop counts the pulsing lamp
    // 81 alone.
    Leds.Tick(Now);
    Batches.clear();
    int sends = 0;
    for (quint64 t = Now; t < Now + 1000; t += 15) {
        Leds.Tick(t);
        sends += Batches.size();
        Batches.clear();
    }
    // One second holds 30 steps. The lower limit is looser, as steps whose rounded colour equals
    // the last one sent need no message.
    EXPECT_LE(sends, 30);
    EXPECT_GE(sends, 20);
}

TEST_F(LaunchpadLedsTest, ChannelFactorsApplyToWhatIsSent) {
    // Leds holds a pointer to Prof, so the reloaded factors apply without building it anew. Red
    // becomes 63.5 and is rounded to 64, green has no factor set and stays at 127, and blue goes
    // to 0.
    ASSERT_TRUE(Prof.LoadFromStrings(Profile({"[Farbe]", "Faktor_R=0.5", "Faktor_B=0"})));
    Leds.SetPad(1, 1, lsSteady, LpColor(127, 127, 127));
    Leds.Tick(Now);
    EXPECT_EQ(Sent(81), LpColor(64, 127, 0));
}

TEST_F(LaunchpadLedsTest, PlayerStateKeys) {
    TLpPlayerState s;
    s.Playing = true;
    s.Paused = true;
    s.SingleKnown = true;
    s.SingleOn = false;
    Leds.ShowPlayerState(s);
    const auto key = [&](int AIndex, quint64 AAt = 0) { return Leds.LampColor(TLaunchpadProfile::KeyLamp(kgRight, AIndex), Now + AAt); };
    // Half of the full 40,70,127 checked further down: 63.5 is rounded to 64.
    EXPECT_EQ(key(1), LpColor(20, 35, 64));   // "Funktion" half
    EXPECT_EQ(key(2), LpColor(20, 35, 64));
    EXPECT_EQ(key(3), LpColor(0, 127, 0));
    EXPECT_EQ(key(4), LpColor(127, 70, 0));
    // The pause key flashes between its full colour and the same hue at brightness 12: 70 * 12 /
    // 127 is 6.6, so 7.
    EXPECT_EQ(key(4, 500), LpColor(12, 7, 0)); // "Pause" dimmed
    EXPECT_EQ(key(5), LpColor(12, 9, 0));
    EXPECT_EQ(key(6), LpColor(0, 9, 12));
    EXPECT_EQ(key(7), LpColor(20, 35, 64));
    EXPECT_EQ(key(8), LpColor(127, 0, 0));

    // Starting from a fresh state clears the flags set above, so keys 3 and 8 must fall back to
    // their dimmed colours.
    s = TLpPlayerState();
    s.PreviewMode = true;
    s.StopAfterTitle = true;
    Leds.ShowPlayerState(s);
    EXPECT_EQ(Leds.LampStyle(89), lsFlashFast);
    EXPECT_EQ(key(1), LpColor(40, 70, 127));
    EXPECT_EQ(key(1, 150), LpColor(4, 7, 12));
    EXPECT_EQ(key(3), LpColor(0, 12, 0));
    EXPECT_EQ(Leds.LampStyle(59), lsSteady);
    EXPECT_EQ(key(5), LpColor(127, 100, 0));
    EXPECT_EQ(key(8), LpColor(12, 0, 0));

    s = TLpPlayerState();
    s.NoBackend = true;
    s.Playing = true;
    Leds.ShowPlayerState(s);
    // Without a backend these keys show the same faint grey, even though Playing is set.
    for (int k = 1; k <= 7; ++k)
        EXPECT_EQ(key(k), LpColor(3, 3, 3));
    EXPECT_EQ(key(8), LpColor(12, 0, 0)) << "without playout only pads count";
    s.AnyPadPlaying = true;
    Leds.ShowPlayerState(s);
    EXPECT_EQ(key(8), LpColor(127, 0, 0));
}

TEST_F(LaunchpadLedsTest, LevelKeysLogoAndModeKeys) {
    // Level 2 is selected, three levels are in use, and bit 2 of the mask marks level 3 as
    // playing, as bit 0 stands for level 1.
    Leds.ShowLevels(2, 3, 0b100);
    const auto top = [&](int AIndex) { return Leds.LampColor(90 + AIndex, Now + 900); };
    EXPECT_EQ(top(1), LpColor(24, 24, 24));   // used, not selected: 2 x Dim
    EXPECT_EQ(top(2), LpColor(127, 127, 127)); // selected
    EXPECT_EQ(Leds.LampStyle(93), lsPulse);    // playing
    EXPECT_EQ(top(4), LpColor(3, 3, 3));       // unused
    EXPECT_EQ(top(5), LpColor(3, 3, 3));
    // Here a mask says which levels are in use: 1 and 5. Level 2, selected before, becomes an
    // unused one.
    Leds.ShowLevelsMask(5, 0b10001, 0);
    EXPECT_EQ(top(5), LpColor(127, 127, 127));
    EXPECT_EQ(top(2), LpColor(3, 3, 3));

    const struct {
        TLpLogoKind Kind;
        TLpStyle Style;
        TLpColor Color;
    } logos[] = {{lkOff, lsOff, {}},
                 {lkConnected, lsSteady, LpColor(0, 127, 0)},
                 {lkDisconnected, lsSteady, LpColor(127, 0, 0)},
                 {lkPreview, lsPulse, LpColor(0, 60, 127)},
                 {lkOutsideSet, lsFlash, LpColor(127, 70, 0)}};
    for (const auto &l : logos) {
        Leds.SetLogo(l.Kind);
        EXPECT_EQ(Leds.LampStyle(99), l.Style);
        // Pulses are full at half their period, flashes show their first colour first.
        EXPECT_EQ(Leds.LampColor(99, Now + (l.Style == lsPulse ? 900 : 0)), l.Color);
    }

    // Until ShowMessageKeys is called the three lamps show mode colours, two in grey and 98 in
    // green.
    EXPECT_EQ(Leds.LampColor(96, Now), LpColor(20, 20, 20));
    EXPECT_EQ(Leds.LampColor(98, Now), LpColor(0, 127, 60));
    Leds.ShowMessageKeys(true, 7, true, false);
    EXPECT_EQ(Leds.LampColor(96, Now), LpColor(127, 70, 0));
    EXPECT_EQ(Leds.LampStyle(97), lsPulse);
    Leds.ShowMessageKeys(true, 0, false, false);
    // The colour from above at brightness 3: 70 * 3 / 127 is 1.65, so 2.
    EXPECT_EQ(Leds.LampColor(96, Now), LpColor(3, 2, 0));
    EXPECT_EQ(Leds.LampColor(97, Now), LpColor(0, 3, 1));
    EXPECT_EQ(Leds.LampColor(98, Now), LpColor(0, 127, 60));
}

TEST_F(LaunchpadLedsTest, ShutdownLeavesOnlyTheModeKeys) {
    Leds.SetPadState(1, 1, psPlaying, LpColor(127, 0, 0));
    Leds.ShowMessageKeys(true, 6, true, true);
    Leds.SetLogo(lkConnected);
    Leds.Tick(Now);
    Batches.clear();
    // Shutdown sends by itself, with no Tick after it and within the same pulse step. Batches was
    // emptied before, so Sent shows just what Shutdown sent.
    Leds.Shutdown(Now + 5);
    EXPECT_EQ(Sent(81), LpColor(0, 0, 0));
    EXPECT_EQ(Sent(99), LpColor(0, 0, 0));
    EXPECT_EQ(Sent(96), LpColor(20, 20, 20)) << "the mode colour is back";
    for (int l = 0; l < 100; ++l) {
        // Lamps 96 to 98 are the mode keys, which stay lit after the shutdown.
        if (l < 96 || l > 98) {
            EXPECT_EQ(Leds.LampStyle(l), lsOff) << l;
        }
    }
}
