/*
 * Tests the capture path without sound hardware: a fake backend takes pushed blocks for a device
 * id, TAudioCapture applies the gain and passes them to a sink, and the finished file is decoded
 * and compared with what was pushed. The sinks are a WAV file or an external encoder fed through a
 * pipe. Each level is chosen so that a lost, reordered or wrongly scaled block shows in the peaks
 * or frame counts. A file is decoded only after its sink has been closed, by Stop or by the test
 * itself.
 */
#include "audiofixtures.h"
#include "fakeaudiobackend.h"
#include "platform/audio/audiocapture.h"
#include "platform/audio/audiodecoder.h"
#include "platform/audio/encoderpipesink.h"
#include "platform/audio/wavfilesink.h"

#include <QCoreApplication>
#include <QFile>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Interleaved stereo sine of the given amplitude.
std::vector<float> Sine(int Frames, float Amp, int Rate = 44100)
{
    std::vector<float> S(size_t(Frames) * 2);
    // Each call starts at phase 0. At 44100 Hz the block lengths pushed here hold whole periods
    // (441 frames are 10, 22050 are 500), so blocks pushed one after another join into one
    // unbroken sine.
    for (int i = 0; i < Frames; ++i)
        S[2 * i] = S[2 * i + 1] = Amp * float(std::sin(i * 2 * M_PI * 1000.0 / Rate));
    return S;
}

// Two inputs, of which "Line In" is the default. Start takes the display name, Push the id. Tests
// declare the rig before the TAudioCapture that gets the backend's address, so the backend is
// destroyed after it.
struct TCaptureRig {
    TFakeAudioBackend Backend;
    TCaptureRig()
    {
        Backend.InputList = {FakeDevice("Line In", "line", true), FakeDevice("Mic", "mic")};
    }
};

} // namespace

// The input peaks at 0.1, so the expected level is 0.1 times the gain, up to full scale: gain 20
// would give 2.0 and must come out as 1.0.
TEST(Capture, GainIntoWavClipsAndChoosesTheInputByName)
{
    QTemporaryDir Dir;
    struct TCase {
        float Gain;
        float Expected;
    } Cases[] = {{1.0f, 0.1f}, {0.5f, 0.05f}, {5.0f, 0.5f}, {20.0f, 1.0f}};
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.Gain);
        TCaptureRig Rig;
        TAudioCapture Cap(&Rig.Backend);
        const QString File = Dir.filePath(QStringLiteral("rec%1.wav").arg(C.Gain));
        ASSERT_TRUE(Cap.Start(QStringLiteral("Mic"), std::make_unique<TWavFileSink>(File), C.Gain));
        EXPECT_EQ(Cap.DeviceName(), QStringLiteral("Mic"));
        EXPECT_FALSE(Rig.Backend.Push("line", Sine(10, 0.1f))); // the other input is not open
        ASSERT_TRUE(Rig.Backend.Push("mic", Sine(22050, 0.1f)));
        ASSERT_TRUE(Rig.Backend.Push("mic", Sine(22050, 0.1f)));
        float L, R;
        // The peaks are expected after gain and clipping, so they match the level in the file and
        // not that of the input.
        Cap.TakePeaks(L, R);
        EXPECT_NEAR(L, C.Expected, 0.001f);
        EXPECT_NEAR(R, C.Expected, 0.001f);
        EXPECT_TRUE(Cap.Stop());
        EXPECT_EQ(Cap.FramesWritten(), 44100);
        TAudioFileInfo Info;
        const auto Got = DecodeToFloats(File, &Info);
        EXPECT_EQ(Info.Rate, 44100);
        EXPECT_EQ(Info.Channels, 2);
        EXPECT_EQ(Info.Frames, 44100);
        EXPECT_NEAR(Peak(Got), C.Expected, 0.001f);
        // Clipped, never wrapped: no sample flips its sign.
        const auto In = Sine(44100, 0.1f);
        // The odd step visits left and right samples in turn. Input near zero is passed over,
        // since rounding to 16 bits can take its sign away.
        for (size_t i = 0; i < Got.size(); i += 97)
            if (std::fabs(In[i % In.size()]) > 0.01f) {
                ASSERT_EQ(std::signbit(Got[i]), std::signbit(In[i % In.size()])) << i;
            }
    }
}

// One capture object goes through a good run and then two failed starts, which shows that it can
// be started again after a stop and after a failure.
TEST(Capture, MissingNameUsesTheDefaultAndFailuresLeaveNothingRunning)
{
    QTemporaryDir Dir;
    TCaptureRig Rig;
    TAudioCapture Cap(&Rig.Backend);
    ASSERT_TRUE(Cap.Start(QStringLiteral("Gone"), std::make_unique<TWavFileSink>(Dir.filePath("a.wav")), 1.0f));
    EXPECT_EQ(Cap.DeviceName(), QStringLiteral("Line In"));
    EXPECT_TRUE(Cap.Stop());

    Rig.Backend.FailingIds = {"mic"};
    EXPECT_FALSE(Cap.Start(QStringLiteral("Mic"), std::make_unique<TWavFileSink>(Dir.filePath("b.wav")), 1.0f));
    EXPECT_FALSE(Cap.Running());
    EXPECT_FALSE(Cap.Error().isEmpty());

    // A sink that cannot open (a folder that does not exist).
    EXPECT_FALSE(Cap.Start(QStringLiteral("Line In"),
                           std::make_unique<TWavFileSink>(Dir.filePath("no/such/dir/c.wav")), 1.0f));
    EXPECT_FALSE(Cap.Running());
    // A failed start must not leave a device open in the backend either.
    EXPECT_TRUE(Rig.Backend.Ins.empty());

    // A backend that lists no inputs, and below no backend at all: both make Start return false.
    TFakeAudioBackend Empty;
    TAudioCapture NoInput(&Empty);
    EXPECT_FALSE(NoInput.Start(QString(), std::make_unique<TWavFileSink>(Dir.filePath("d.wav")), 1.0f));
    TAudioCapture NoSound(nullptr);
    EXPECT_FALSE(NoSound.Start(QString(), std::make_unique<TWavFileSink>(Dir.filePath("e.wav")), 1.0f));
}

TEST(Capture, ExternalEncoderGetsArgumentsVerbatim)
{
    if (!HaveTool(QStringLiteral("lame")) || !HaveTool(QStringLiteral("ffprobe")))
        GTEST_SKIP() << "lame or ffprobe missing";
    QTemporaryDir Dir;
    TCaptureRig Rig;
    TAudioCapture Cap(&Rig.Backend);
    // Quotes, a semicolon and a dollar sign reach the encoder as one argument.
    const QString Station = QStringLiteral("Radio \"One\"; echo $HOME");
    // The lone "-" makes lame read the audio from its standard input. The output name is relative,
    // and the file is later looked for in the directory given as the last argument.
    auto Sink = std::make_unique<TEncoderPipeSink>(
        QStringLiteral("lame"),
        QStringList{QStringLiteral("--quiet"), QStringLiteral("--ta"), Station, QStringLiteral("--tt"), Station,
                    QStringLiteral("--tg"), QStringLiteral("Jingle"), QStringLiteral("-"), QStringLiteral("rec.mp3")},
        Dir.path());
    ASSERT_TRUE(Cap.Start(QString(), std::move(Sink), 2.0f));
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(Rig.Backend.Push("line", Sine(4410, 0.2f)));
    // The MP3 is decoded right after this, so Stop has to return only once the encoder has
    // finished the file.
    EXPECT_TRUE(Cap.Stop()) << Cap.Error().toStdString();
    const QString Mp3 = Dir.filePath(QStringLiteral("rec.mp3"));
    TAudioFileInfo Info;
    const auto Got = DecodeToFloats(Mp3, &Info);
    EXPECT_EQ(Info.Format, QStringLiteral("mp3"));
    EXPECT_NEAR(double(Info.Frames), 44100.0, 2.0);
    // 0.2 at gain 2 gives 0.4; the wide tolerance allows for lossy coding.
    EXPECT_NEAR(Peak(Got), 0.4f, 0.05f);
    QString Tags;
    // The output options leave the bare tag value without section or key, so after trimming the
    // line end it can be compared with the whole argument.
    ASSERT_TRUE(RunTool(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"),
                                                    QStringLiteral("-show_entries"), QStringLiteral("format_tags=artist"),
                                                    QStringLiteral("-of"), QStringLiteral("default=nw=1:nk=1"), Mp3},
                        &Tags));
    EXPECT_EQ(Tags.trimmed(), Station);
}

TEST(Capture, EncoderThatEndsOrIsMissing)
{
    QTemporaryDir Dir;
    TCaptureRig Rig;
    TAudioCapture Cap(&Rig.Backend);
    // A program that does not exist fails the start itself, unlike the one below, which starts and
    // then ends.
    EXPECT_FALSE(Cap.Start(QString(), std::make_unique<TEncoderPipeSink>(Dir.filePath("no-such-encoder"), QStringList()),
                           1.0f));
    EXPECT_FALSE(Cap.Running());

    // An encoder that exits at once: the capture notices, Stop reports it.
    auto Sink = std::make_unique<TEncoderPipeSink>(QStringLiteral("false"), QStringList());
    ASSERT_TRUE(Cap.Start(QString(), std::move(Sink), 1.0f));
    // The end shows only while data flows, so each round pushes another 10 ms until the capture
    // reports it.
    ASSERT_TRUE(WaitFor(
        [&] {
            Rig.Backend.Push("line", Sine(441, 0.1f));
            return Cap.SinkEnded();
        },
        10000));
    EXPECT_FALSE(Cap.Stop());
}

TEST(Capture, WhatIsRecordedBeforeTheSinkOpensIsKeptNewestFirstWithinItsBound)
{
    QTemporaryDir Dir;
    TCaptureRig Rig;
    TAudioCapture Cap(&Rig.Backend);
    // Room for one second: of 0.5 s at 0.1 and then 1 s at 0.3, the first
    // half second goes, and the sink gets the second that came last.
    ASSERT_TRUE(Cap.StartKeeping(QString(), 1.0f, 44100, 2, 44100));
    ASSERT_TRUE(Rig.Backend.Push("line", Sine(22050, 0.1f)));
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(Rig.Backend.Push("line", Sine(11025, 0.3f)));
    // 22050 + 4 * 11025 = 66150 frames came in; the bound of 44100 drops the oldest 22050, which
    // are just the quiet ones.
    EXPECT_EQ(Cap.FramesKept(), 44100);
    EXPECT_EQ(Cap.FramesWritten(), 0);
    const QString File = Dir.filePath(QStringLiteral("kept.wav"));
    auto Sink = std::make_unique<TWavFileSink>(File);
    // Attach is given a sink that is already open, with the rate and channels the keeping was
    // started with. Start above gets its sinks unopened.
    ASSERT_TRUE(Sink->Open(44100, 2));
    ASSERT_TRUE(Cap.Attach(std::move(Sink)));
    EXPECT_EQ(Cap.FramesKept(), 0);
    // From now on straight through, behind what was kept.
    ASSERT_TRUE(Rig.Backend.Push("line", Sine(4410, 0.3f)));
    EXPECT_TRUE(Cap.Stop());
    EXPECT_EQ(Cap.FramesWritten(), 44100 + 4410);
    TAudioFileInfo Info;
    const auto Got = DecodeToFloats(File, &Info);
    EXPECT_EQ(Info.Frames, 44100 + 4410);
    // The file begins with the louder second, not with the half that went.
    ASSERT_GE(Got.size(), size_t(44100));
    // These 44100 floats are 22050 stereo frames, the first half second. Had the oldest sound been
    // kept instead, the peak here would be 0.1.
    float Head = 0;
    for (size_t i = 0; i < 44100; ++i)
        Head = std::max(Head, std::fabs(Got[i]));
    EXPECT_NEAR(Head, 0.3f, 0.001f);
}

// What the device still holds when the recording stops (its buffer, the
// sound server's queue) was recorded before the stop: every way of stopping
// hands it on, behind what came before.
TEST(Capture, WhatTheDeviceHoldsAtTheStopIsKept)
{
    // The third way detaches before a sink was ever attached, so the held sound has to join the
    // kept frames first and reach the file through a later Attach.
    enum class TWay { Stop, Detach, DetachWhileKeeping };
    struct TCase {
        const char *Name;
        TWay Way;
    } Cases[] = {{"stop", TWay::Stop}, {"detach", TWay::Detach}, {"detach before the sink", TWay::DetachWhileKeeping}};
    constexpr int Before = 22050, Held = 6615; // half a second, then 150 ms the device holds
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.Name);
        QTemporaryDir Dir;
        TCaptureRig Rig;
        TAudioCapture Cap(&Rig.Backend);
        const QString File = Dir.filePath(QStringLiteral("held.wav"));
        auto Sink = std::make_unique<TWavFileSink>(File);
        if (C.Way == TWay::DetachWhileKeeping) {
            // Sink stays with the test in this case. The bound of ten seconds is far above what is
            // pushed, so nothing is dropped.
            ASSERT_TRUE(Cap.StartKeeping(QString(), 1.0f, 44100, 2, 10 * 44100));
        } else {
            ASSERT_TRUE(Cap.Start(QString(), std::move(Sink), 1.0f));
        }
        ASSERT_TRUE(Rig.Backend.Push("line", Sine(Before, 0.1f)));
        {
            // Sets what the fake device delivers when it is closed. The louder level tells it
            // apart from the sound pushed before. The lock covers just this change and is released
            // before the stop.
            std::lock_guard L(Rig.Backend.FMapLock);
            Rig.Backend.HeldAtClose["line"] = Sine(Held, 0.3f);
        }
        switch (C.Way) {
        case TWay::Stop:
            ASSERT_TRUE(Cap.Stop());
            break;
        // Detach hands back the sink still open, and the caller has to close it before the file is
        // read.
        case TWay::Detach: {
            std::unique_ptr<IAudioSink> Back = Cap.Detach();
            ASSERT_TRUE(Back);
            ASSERT_TRUE(Back->Close());
            break;
        }
        case TWay::DetachWhileKeeping: {
            // With no sink attached there is none to return, yet the recording ends and the kept
            // frames stay: 22050 + 6615 = 28665.
            EXPECT_FALSE(Cap.Detach());
            EXPECT_EQ(Cap.FramesKept(), Before + Held);
            ASSERT_TRUE(Sink->Open(44100, 2));
            ASSERT_TRUE(Cap.Attach(std::move(Sink)));
            ASSERT_TRUE(Cap.Stop());
            break;
        }
        }
        EXPECT_FALSE(Cap.Running());
        EXPECT_EQ(Cap.FramesWritten(), Before + Held);
        TAudioFileInfo Info;
        const auto Got = DecodeToFloats(File, &Info);
        ASSERT_EQ(Info.Frames, Before + Held);
        // The held part is the last, at its own level.
        EXPECT_NEAR(Peak(Got, size_t(Before) * 2), 0.3f, 0.001f);
        // Before * 2 is the float index where the held part begins. A peak of 0.1 in front of it
        // proves that no held sound was written too early.
        EXPECT_NEAR(Peak(std::vector<float>(Got.begin(), Got.begin() + long(Before) * 2)), 0.1f, 0.001f);
    }
}
