// End to end on the rig's PulseAudio null sinks "Live" and "Preview": sound
// is played through the real device path and recorded from the sinks'
// monitors, then checked for the device it came out of, its level and the
// timing of a fade.
#include "audiofixtures.h"
#include "platform/audio/audiocapture.h"
#include "platform/audio/audiodecoder.h"
#include "platform/audio/audioengine.h"
#include "platform/audio/memorysource.h"
#include "platform/audio/qtaudiobackend.h"
#include "platform/audio/testtone.h"
#include "platform/audio/wavfilesink.h"
#include "support/testsupport.h"

#include <QElapsedTimer>
#include <cmath>
#include <gtest/gtest.h>

namespace {

constexpr int Rate = 44100;

// Lets the recorders take in what the devices still hold.
void Drain(int Ms)
{
    QElapsedTimer T;
    T.start();
    WaitFor([&] { return T.elapsed() >= Ms; }, Ms + 1000);
}

std::unique_ptr<IAudioSource> Constant440(double Seconds, float Amp)
{
    const int N = int(Seconds * Rate);
    std::vector<float> S(static_cast<size_t>(N));
    for (int i = 0; i < N; ++i)
        S[size_t(i)] = Amp * float(std::sin(i * 2 * M_PI * 440.0 / Rate));
    return TMemorySource::FromFloats(S.data(), N, Rate, 1, Rate);
}

void PcmPlaysOnTheNamedDeviceAtItsLevel()
{
    TAudioEngine Engine(std::make_unique<TQtAudioBackend>());
    const QStringList Names = Engine.OutputNames();
    ASSERT_TRUE(Names.contains("Live")) << Names.join(", ").toStdString();
    ASSERT_TRUE(Names.contains("Preview"));

    QTemporaryDir Dir;
    TMonitorRecorder Live, Preview;
    ASSERT_TRUE(Live.Start("live.monitor", Dir.filePath("live.wav")));
    ASSERT_TRUE(Preview.Start("preview.monitor", Dir.filePath("preview.wav")));

    // The speech path: a PCM buffer at its own rate, told when done.
    const QByteArray Wav = MakeTestToneWav(1000, 800);
    bool Done = false;
    TPlayback P = Engine.PlayPcm("Preview", Wav.mid(44), 44100, 1, 0.5f, [&] { Done = true; });
    ASSERT_TRUE(P.Valid());
    EXPECT_EQ(P.Output->Device().Name, QStringLiteral("Preview"));
    ASSERT_TRUE(WaitFor([&] { return Done; }, 5000));
    EXPECT_FALSE(P.Active());
    Drain(400);
    const auto L = Live.Stop();
    const auto R = Preview.Stop();
    ASSERT_FALSE(R.empty());
    EXPECT_LT(Peak(L), 0.01f) << "sound leaked onto Live";
    EXPECT_NEAR(Peak(R), 0.5f, 0.03f);
    // It lasted as long as the buffer.
    const auto E = Envelope(R);
    const auto Loud = std::count_if(E.begin(), E.end(), [](float V) { return V > 0.25f; });
    EXPECT_NEAR(double(Loud) * 10, 800.0, 40.0);
}

void FadeEndsOnTimeAndFreesTheSound()
{
    TAudioEngine Engine(std::make_unique<TQtAudioBackend>());
    QTemporaryDir Dir;
    TMonitorRecorder Live;
    ASSERT_TRUE(Live.Start("live.monitor", Dir.filePath("live.wav")));

    auto Out = Engine.OpenOutput("live", TDeviceMatch::IgnoreCaseFirstWins, TMissingDevice::None);
    ASSERT_TRUE(Out);
    TAudioMixer &M = Out->Mixer();
    const int Ch = M.Add(Constant440(5.0, 0.6f));
    M.Play(Ch, true);
    ASSERT_TRUE(WaitFor([&] { return M.Position(Ch) > Rate / 2; }, 5000));
    bool Faded = false;
    constexpr int FadeMs = 400;
    M.Slide(Ch, 0.0f, FadeMs, true, [&] { Faded = true; });
    ASSERT_TRUE(WaitFor([&] { return Faded; }, 5000));
    EXPECT_FALSE(M.Exists(Ch));
    Drain(300);
    const auto E = Envelope(Live.Stop());

    // From the steady level, the linear fade passes 95 % and 2 % of it
    // 93 % of the fade time apart, and silence follows.
    const auto Onset = std::find_if(E.begin(), E.end(), [](float V) { return V > 0.3f; });
    ASSERT_NE(Onset, E.end());
    const size_t From = size_t(Onset - E.begin()) + 5;
    const float Level = E[From];
    EXPECT_NEAR(Level, 0.6f, 0.03f);
    const auto [T95, T02] = FadeMarks(E, From, Level);
    ASSERT_GT(T02, T95);
    EXPECT_NEAR(double(T02 - T95) * 10, 0.93 * FadeMs, 30.0);
    EXPECT_LT(Peak(std::vector<float>(E.begin() + long(T02), E.end())), 0.02f * Level);
}

// The rig offers the Live monitor as the input "Live-In".
void CapturesFromAMonitorWithGain()
{
    TAudioEngine Engine(std::make_unique<TQtAudioBackend>());
    QString Monitor;
    for (const QString &N : Engine.InputNames())
        if (N == QStringLiteral("Live-In"))
            Monitor = N;
    ASSERT_FALSE(Monitor.isEmpty()) << Engine.InputNames().join(", ").toStdString();

    QTemporaryDir Dir;
    TAudioCapture Cap(Engine.Backend());
    ASSERT_TRUE(Cap.Start(Monitor, std::make_unique<TWavFileSink>(Dir.filePath("cap.wav")), 2.0f));
    bool Done = false;
    TPlayback P = Engine.PlayPcm("Live", MakeTestToneWav(1000, 600).mid(44), 44100, 1, 0.2f, [&] { Done = true; });
    ASSERT_TRUE(WaitFor([&] { return Done; }, 5000));
    Drain(300);
    ASSERT_TRUE(Cap.Stop());
    std::vector<float> Got = DecodeToFloats(Dir.filePath("cap.wav"));
    EXPECT_NEAR(Peak(Got), 0.4f, 0.03f);
}

// A device that disappears while it plays: the sound still ends (without
// sound) and says so, instead of hanging whoever waits for it.
void VanishingDeviceStillEnds()
{
    QString Module;
    ASSERT_TRUE(RunTool(QStringLiteral("pactl"),
                        {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                         QStringLiteral("sink_name=gone"), QStringLiteral("sink_properties=device.description=Gone")},
                        &Module));
    Module = Module.trimmed();
    TAudioEngine Engine(std::make_unique<TQtAudioBackend>());
    ASSERT_TRUE(WaitFor([&] { return Engine.OutputNames().contains("Gone"); }, 5000));
    bool Done = false;
    TPlayback P = Engine.PlayPcm("Gone", MakeTestToneWav(500, 1500).mid(44), 44100, 1, 0.5f, [&] { Done = true; });
    ASSERT_TRUE(P.Valid());
    EXPECT_EQ(P.Output->Device().Name, QStringLiteral("Gone"));
    ASSERT_TRUE(WaitFor([&] { return P.Output->Mixer().Position(P.Channel) > 44100 / 4; }, 5000));
    ASSERT_TRUE(RunTool(QStringLiteral("pactl"), {QStringLiteral("unload-module"), Module}));
    EXPECT_TRUE(WaitFor([&] { return Done; }, 8000));
}

} // namespace

// One case, so that nothing else plays on the sinks meanwhile (ctest runs
// cases in parallel).
TEST(EndToEnd, NullSinks)
{
    KV_REQUIRE_RIG("KV_PULSE");
    {
        SCOPED_TRACE("PCM on the named device at its level");
        PcmPlaysOnTheNamedDeviceAtItsLevel();
    }
    {
        SCOPED_TRACE("fade ends on time");
        FadeEndsOnTimeAndFreesTheSound();
    }
    {
        SCOPED_TRACE("capture with gain");
        CapturesFromAMonitorWithGain();
    }
    {
        SCOPED_TRACE("device that vanishes");
        VanishingDeviceStillEnds();
    }
}
