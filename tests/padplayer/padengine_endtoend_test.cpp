// Pads on the rig's PulseAudio null sinks "Live" and "Preview", recorded from
// the sinks' monitors: a pad sounds on Live, a preview pad on Preview, and a
// group stop fades the other pad out on time.

#include "../audio/audiofixtures.h"
#include "pads/padengine.h"
#include "pads/padplayer.h"
#include "platform/audio/qtaudiobackend.h"
#include "support/testsupport.h"
#include "tonewav.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cmath>
#include <iostream>
#include <gtest/gtest.h>



// One case, so that nothing else plays on the sinks meanwhile.
TEST(PadEndToEnd, LivePreviewAndGroupFade)
{
    KV_REQUIRE_RIG("KV_PULSE");
    TAudioEngine Audio(std::make_unique<TQtAudioBackend>());
    auto Engine = TAudioPadEngine::ByNames(Audio, QStringLiteral("Live"), QStringLiteral("Preview"));
    ASSERT_TRUE(Engine->HasOutput(poLive)) << Audio.OutputNames().join(", ").toStdString();
    ASSERT_TRUE(Engine->HasOutput(poPreview));
    ASSERT_NE(Engine->Output(poLive), Engine->Output(poPreview));

    QTemporaryDir Dir;
    const QString Bed = Dir.filePath(QStringLiteral("bed.wav"));
    const QString Short = Dir.filePath(QStringLiteral("short.wav"));
    ASSERT_TRUE(WriteToneWav(Bed, 5.0, 0.6));
    ASSERT_TRUE(WriteToneWav(Short, 0.6, 0.5));

    // A freshly opened device takes a moment before it pulls in real time:
    // the measurement starts once both run.
    auto Rendered = [&](TPadOutput O) { return Engine->Output(O)->Mixer().RenderedFrames(); };
    ASSERT_TRUE(WaitFor([&] { return Rendered(poLive) > 22050 && Rendered(poPreview) > 22050; }, 5000));

    TMonitorRecorder LiveRec, PreviewRec;
    ASSERT_TRUE(LiveRec.Start(QStringLiteral("live.monitor"), Dir.filePath(QStringLiteral("live.wav"))));
    ASSERT_TRUE(PreviewRec.Start(QStringLiteral("preview.monitor"), Dir.filePath(QStringLiteral("preview.wav"))));

    constexpr int FadeMs = 400;
    TPadPlayer Player(Engine);
    Player.SetGroups({{QStringLiteral("Betten"), grStop, FadeMs}});
    QStringList Ended;
    Player.SetOnEnded([&](TPadPlayer *, const QString &K) { Ended << K; });
    auto Ticking = [&](int Ms) {
        QElapsedTimer T;
        T.start();
        return WaitFor(
            [&] {
                Player.Tick();
                return T.elapsed() >= Ms;
            },
            Ms + 2000);
    };

    TPadSpec A{QStringLiteral("s:1:1"), Bed, pmOnceFromStart, 100, QStringLiteral("Betten")};
    TPadSpec B{QStringLiteral("s:1:2"), Short, pmOnceFromStart, 100, QStringLiteral("betten")};
    // Its file is opened on the engine's pool; a tick starts it once ready
    // (the press itself when the pool was quicker).
    const TPadResult PressedA = Player.PadDown(A, false);
    ASSERT_TRUE(PressedA == prOpening || PressedA == prStarted) << PressedA;
    ASSERT_TRUE(WaitFor(
        [&] {
            Player.Tick();
            return Player.PlayingKeys().contains(A.Key);
        },
        5000));
    const int64_t Pressed = Rendered(poLive);
    ASSERT_TRUE(WaitFor(
        [&] {
            Player.Tick();
            return Rendered(poLive) - Pressed >= 44100;
        },
        5000));
    EXPECT_EQ(Engine->Output(poLive)->Device().Name, QStringLiteral("Live"));

    QElapsedTimer SinceStop;
    SinceStop.start();
    // How long the bed played, in the output's own time (the test's loop may
    // come late on a loaded machine; the sinks do not).
    const int64_t AtStop = Rendered(poLive);
    const TPadResult PressedB = Player.PadDown(B, true);
    ASSERT_TRUE(PressedB == prOpening || PressedB == prStarted) << PressedB;
    ASSERT_TRUE(WaitFor(
        [&] {
            Player.Tick();
            return Player.PlayingKeys().contains(B.Key);
        },
        5000));
    // The fade was due at the latest this long after SinceStop started (one
    // more ms: this timer and the engine's clock each cut to whole ms).
    const qint64 DueBy = SinceStop.elapsed() + FadeMs + 50 + 1;
    EXPECT_EQ(Player.LastGroupStopped(), QStringList{A.Key});
    EXPECT_EQ(Engine->FadingCount(), 1);
    // Freed at the first tick once the fade and 50 ms are over, never before:
    // each tick is judged by when it ran, however late the loop gets to run.
    qint64 FreedAt = -1, KeptAt = -1;
    ASSERT_TRUE(WaitFor(
        [&] {
            const qint64 Before = SinceStop.elapsed();
            Player.Tick();
            if (Engine->FadingCount() == 0) {
                FreedAt = SinceStop.elapsed();
                return true;
            }
            if (Before >= DueBy && KeptAt < 0)
                KeptAt = Before;
            return false;
        },
        3000));
    EXPECT_GE(FreedAt, FadeMs + 50) << "freed only after the fade and 50 ms";
    EXPECT_EQ(KeptAt, -1) << "a tick at " << KeptAt << " ms, after the fade was due (" << DueBy
                          << " ms), kept the faded pad";
    ASSERT_TRUE(WaitFor(
        [&] {
            Player.Tick();
            return !Ended.isEmpty();
        },
        3000));
    EXPECT_EQ(Ended, QStringList{B.Key});
    EXPECT_FALSE(Player.AnyRunning());
    ASSERT_TRUE(Ticking(300));

    const auto L = Envelope(LiveRec.Stop());
    const auto P = Envelope(PreviewRec.Stop());
    std::cerr << "recorded " << L.size() * 10 << " ms on Live (peak " << Peak(L) << "), " << P.size() * 10
              << " ms on Preview (peak " << Peak(P) << ")\n";

    // Live: the bed at its level, then a linear fade that passes 95 % and 2 %
    // of it 93 % of the fade time apart, then silence.
    const auto Onset = std::find_if(L.begin(), L.end(), [](float V) { return V > 0.3f; });
    ASSERT_NE(Onset, L.end()) << "nothing sounded on Live";
    const size_t From = size_t(Onset - L.begin()) + 5;
    ASSERT_LT(From, L.size());
    const float Level = L[From];
    EXPECT_NEAR(Level, 0.6f, 0.03f);
    const auto [T95, T02] = FadeMarks(L, From, Level);
    ASSERT_GT(T02, T95);
    EXPECT_NEAR(double(T02 - T95) * 10, 0.93 * FadeMs, 30.0);
    EXPECT_LT(Peak(L, T02), 0.02f * Level) << "the preview pad leaked onto Live";
    const double BedMs = double(AtStop - Pressed) * 1000.0 / Engine->Output(poLive)->Mixer().Rate();
    EXPECT_NEAR(double(T95 - From) * 10, BedMs - 50.0, 150.0) << "the bed played until the second pad came";

    // Preview: the short pad alone, at its level and for its length.
    EXPECT_NEAR(Peak(P), 0.5f, 0.03f);
    const auto Loud = std::count_if(P.begin(), P.end(), [](float V) { return V > 0.25f; });
    EXPECT_NEAR(double(Loud) * 10, 600.0, 40.0);
}
