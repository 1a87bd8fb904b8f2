// The pad engine on the audio layer with hand-rendered fake devices and a
// fake clock: outputs by name, what a stream sounds like, when a faded
// stream is freed.

#include "../audio/audiofixtures.h"
#include "../audio/fakeaudiobackend.h"
#include "pads/padengine.h"
#include "pads/padplayer.h"
#include "support/testsupport.h"
#include "tonewav.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

namespace {

// Highest absolute sample in the index range From to To. The range counts samples, not
// milliseconds, and an empty one yields 0, so a silence check only means something if its range
// holds samples.
float Peak(const std::vector<float> &S, size_t From = 0, size_t To = SIZE_MAX)
{
    float P = 0;
    // Clipping To to the size lets the default SIZE_MAX stand for "to the end".
    for (size_t I = From; I < std::min(To, S.size()); ++I)
        P = std::max(P, std::fabs(S[I]));
    return P;
}

// The engine opens a file off the caller's thread: the stream, once it is
// ready or has failed (bounded wait).
int Opened(TAudioPadEngine &E, const QString &AFile, TPadOutput AOutput)
{
    const int H = E.Open(AFile, AOutput);
    QDeadlineTimer Deadline(20000);
    // Handle 0 means the engine refused at once, so there is nothing to wait for. On a timeout the
    // handle comes back still in esOpening, and the caller's own checks have to notice that.
    while (H != 0 && E.State(H) == esOpening && !Deadline.hasExpired())
        QThread::msleep(1);
    return H;
}

struct PadEngineTest : ::testing::Test {
    // Owned by Audio from SetUp on. The plain pointer stays here so that tests can pull rendered
    // sound and read the open counts, and it is valid only as long as Audio lives.
    TFakeAudioBackend *Devices = new TFakeAudioBackend;
    std::unique_ptr<TAudioEngine> Audio;
    QTemporaryDir Dir;
    QString Tone;
    TFakeClock Clock;

    void SetUp() override
    {
        // The order matters: the device indexes expected in OutputsByName are positions in this
        // list, and "Live" is the one flagged as default.
        Devices->OutputList = {FakeDevice(QStringLiteral("Live"), "live", true),
                               FakeDevice(QStringLiteral("Preview"), "preview"),
                               FakeDevice(QStringLiteral("Kopfhörer"), "phones")};
        Audio = std::make_unique<TAudioEngine>(std::unique_ptr<IAudioBackend>(Devices));
        Tone = Dir.filePath(QStringLiteral("tone.wav"));
        // Half a second at level 0.8; the peaks, positions and end times expected below are worked
        // out from these two numbers.
        ASSERT_TRUE(WriteToneWav(Tone, 0.5, 0.8));
    }
};

TEST_F(PadEngineTest, OutputsByName)
{
    EXPECT_EQ(OutputDeviceNames(*Audio), (QStringList{"Live", "Preview", "Kopfhörer"}));
    // Names match without regard to case, the umlaut included. An empty name gives -1 and an
    // unknown one -2, so "nothing chosen" stays distinct from "chosen but gone".
    EXPECT_EQ(DeviceIndexByName(Audio->Outputs(), QStringLiteral("kopfhörer")), 2);
    EXPECT_EQ(DeviceIndexByName(Audio->Outputs(), QString()), -1);
    EXPECT_EQ(DeviceIndexByName(Audio->Outputs(), QStringLiteral("Weg")), -2);
    EXPECT_EQ(DefaultDeviceIndex(Audio->Outputs()), 0);
    {
        // Nothing chosen: live on the default device, no preview.
        auto E = TAudioPadEngine::ByNames(*Audio, QString(), QString());
        EXPECT_TRUE(E->HasOutput(poLive));
        EXPECT_FALSE(E->HasOutput(poPreview));
        EXPECT_EQ(E->Output(poLive)->Device().Name, QStringLiteral("Live"));
    }
    {
        // Both on one device: one output, opened once.
        const int Before = Devices->Opened[QByteArray("phones")];
        auto E = TAudioPadEngine::ByNames(*Audio, QStringLiteral("KOPFHÖRER"), QStringLiteral("kopfhörer"));
        EXPECT_EQ(E->Output(poLive), E->Output(poPreview));
        EXPECT_EQ(Devices->Opened[QByteArray("phones")], Before + 1);
    }
    {
        // A name that is gone: that output is missing, the other works.
        auto E = TAudioPadEngine::ByNames(*Audio, QStringLiteral("Weg"), QStringLiteral("Preview"));
        EXPECT_FALSE(E->HasOutput(poLive));
        EXPECT_TRUE(E->HasOutput(poPreview));
        EXPECT_EQ(Opened(*E, Tone, poLive), 0);
        TPadPlayer P(E);
        TPadSpec S;
        S.Key = QStringLiteral("a:1:1");
        S.FileName = Tone;
        // The second argument picks the output: false is live, true is preview. The refusal on
        // live must not keep the same pad from starting on preview afterwards.
        EXPECT_EQ(P.PadDown(S, false), prNoLiveDevice);
        // Both results are right, depending on whether the file was ready before PadDown returned.
        const TPadResult Pressed = P.PadDown(S, true);
        EXPECT_TRUE(Pressed == prOpening || Pressed == prStarted) << Pressed;
        QDeadlineTimer Deadline(20000);
        while (!P.PlayingKeys().contains(S.Key) && !Deadline.hasExpired()) {
            P.Tick();
            QThread::msleep(1);
        }
        EXPECT_TRUE(P.RunsOnPreview(S.Key));
        EXPECT_TRUE(P.PlayingKeys().contains(S.Key));
    }
}

TEST_F(PadEngineTest, StreamSoundsOnItsOutputAtItsVolumeAndEnds)
{
    auto E = TAudioPadEngine::ByNames(*Audio, QStringLiteral("Live"), QStringLiteral("Preview"));
    // A missing file still goes through opening and then reports esFailed with a reason, whereas
    // the empty name below is refused at once with 0.
    const int Bad = Opened(*E, Dir.filePath(QStringLiteral("none.wav")), poLive);
    EXPECT_EQ(E->State(Bad), esFailed);
    EXPECT_EQ(E->OpenError(Bad), TOpenFailure::Missing);
    EXPECT_TRUE(E->LastError().contains(QStringLiteral("none.wav")));
    E->Release(Bad);
    EXPECT_EQ(E->Open(QString(), poLive), 0);
    // A length is counted in the background: the first ask never waits.
    EXPECT_EQ(E->FileDuration(Tone), IPadEngine::LengthCounting);
    const QString None = Dir.filePath(QStringLiteral("none.wav"));
    // Asked here to get this count going too: the loop below does not reach its second question
    // while Tone is still being counted. The answer is ignored because only the final one, -1, is
    // tested.
    E->FileDuration(None);
    QDeadlineTimer Counted(20000);
    while ((E->FileDuration(Tone) == IPadEngine::LengthCounting ||
            E->FileDuration(None) == IPadEngine::LengthCounting) &&
           !Counted.hasExpired())
        QThread::msleep(5);
    EXPECT_EQ(E->FileDuration(None), -1.0);
    EXPECT_NEAR(E->FileDuration(Tone), 0.5, 0.001);

    const int H = Opened(*E, Tone, poLive);
    ASSERT_NE(H, 0);
    EXPECT_NEAR(E->Duration(H), 0.5, 0.001);
    EXPECT_EQ(Peak(Devices->Pull("live", 4410)), 0.0f) << "opened is not playing";
    E->Start(H, false, 0.5, true);
    // Tone level 0.8 times volume 0.5 gives 0.4.
    EXPECT_NEAR(Peak(Devices->Pull("live", 4410)), 0.4f, 0.01f);
    EXPECT_EQ(Peak(Devices->Pull("preview", 4410)), 0.0f);
    // 4410 frames at 44100 per second are 0.1 s. The silent pull before Start must not have moved
    // the position, or this would read 0.2.
    EXPECT_NEAR(E->Position(H), 0.1, 0.001);
    E->SetVolume(H, 1.0);
    EXPECT_NEAR(Peak(Devices->Pull("live", 4410)), 0.8f, 0.01f);
    E->Pause(H);
    EXPECT_EQ(E->State(H), esPaused);
    EXPECT_EQ(Peak(Devices->Pull("live", 4410)), 0.0f);
    // FromStart false resumes. Two audible pulls make 0.2 s, and the one during the pause adds
    // nothing.
    E->Start(H, false, 1.0, false);
    EXPECT_EQ(E->State(H), esPlaying);
    EXPECT_NEAR(E->Position(H), 0.2, 0.001) << "resumed where it paused";
    // One second is more than the 0.3 s left, so the stream runs out within this pull.
    Devices->Pull("live", 44100);
    EXPECT_EQ(E->State(H), esEnded);
    E->Release(H);
    EXPECT_EQ(E->Output(poLive)->Mixer().ChannelCount(), 0);

    // A loop goes on past the end.
    const int L = Opened(*E, Tone, poPreview);
    E->Start(L, true, 1.0, true);
    // Twice the length of the tone; without the loop it would be over by now.
    Devices->Pull("preview", 44100);
    EXPECT_EQ(E->State(L), esPlaying);
    EXPECT_NEAR(Peak(Devices->Pull("preview", 441)), 0.8f, 0.02f);
}

TEST_F(PadEngineTest, Mp3PlaysFromItsFirstSampleLoopsAndTellsItsLength)
{
    const QString Mp3 = Dir.filePath(QStringLiteral("tone.mp3"));
    ASSERT_TRUE(WriteToneWav(Dir.filePath(QStringLiteral("long.wav")), 2.0, 0.8));
    ASSERT_TRUE(EncodeFixture(Dir.filePath(QStringLiteral("long.wav")), Mp3));
    auto E = TAudioPadEngine::ByNames(*Audio, QStringLiteral("Live"), QString());
    const int H = Opened(*E, Mp3, poLive);
    ASSERT_NE(H, 0) << E->LastError().toStdString();
    EXPECT_NEAR(E->Duration(H), 2.0, 0.06) << "the container's length, known at once";
    E->Start(H, true, 1.0, true);
    // Only 10 ms, so leading silence from the MP3 encoder would show up as a low peak.
    const auto First = Devices->Pull("live", 441);
    EXPECT_GT(Peak(First), 0.3f) << "the first block already sounds (the encoder's delay is not played)";
    // With the first block this makes 2.01 s, just past the 2 s end, so the position is back near
    // the start.
    Devices->Pull("live", 44100 * 2);
    EXPECT_EQ(E->State(H), esPlaying);
    EXPECT_LT(E->Position(H), 0.2) << "the loop started again";
    EXPECT_NEAR(Peak(Devices->Pull("live", 4410)), 0.8f, 0.05f);
    // Start on a playing stream takes the loop off without rewinding; the next 2 s then run past
    // the end.
    E->Start(H, false, 1.0, false);
    Devices->Pull("live", 44100 * 2);
    EXPECT_EQ(E->State(H), esEnded);
    EXPECT_NEAR(E->Duration(H), 2.0, 0.002) << "exact once played to the end";
}

TEST_F(PadEngineTest, FadedStreamIsFreedFiftyMillisecondsAfterItsFade)
{
    auto E = TAudioPadEngine::ByNames(*Audio, QStringLiteral("Live"), QString());
    const int H = Opened(*E, Tone, poLive);
    E->Start(H, false, 1.0, true);
    Devices->Pull("live", 441);
    E->Stop(H, 30);
    EXPECT_EQ(E->FadingCount(), 1);
    const auto Fade = Devices->Pull("live", 1323 + 441); // 30 ms of fade, then 10 ms
    EXPECT_GT(Peak(Fade, 0, 200), 0.5f);
    // The index is doubled because a frame holds two samples: 1323 frames of fade end at sample
    // 2646.
    EXPECT_LT(Peak(Fade, 2 * 1323), 0.001f) << "silent after the fade";
    // Pulling sound does not move the fake clock. The stream is due at 30 + 50 = 80 ms, so a tick
    // at 79 must keep it and one at 80 must free it.
    Clock.Advance(79);
    E->Tick();
    EXPECT_EQ(E->Output(poLive)->Mixer().ChannelCount(), 1);
    Clock.Advance(1);
    E->Tick();
    EXPECT_EQ(E->Output(poLive)->Mixer().ChannelCount(), 0);
    EXPECT_EQ(E->FadingCount(), 0);

    // Without fade: freed at once. Freeing the engine frees what still fades.
    const int Now = Opened(*E, Tone, poLive);
    E->Start(Now, false, 1.0, true);
    E->Stop(Now, 0);
    EXPECT_EQ(E->Output(poLive)->Mixer().ChannelCount(), 0);
    const int Late = Opened(*E, Tone, poLive);
    E->Start(Late, false, 1.0, true);
    E->Stop(Late, 5000);
    // Holding the output separately keeps its mixer readable after the engine is gone.
    auto Out = E->Output(poLive);
    E.reset();
    EXPECT_EQ(Out->Mixer().ChannelCount(), 0);
}

// A pad's file is opened off the caller's thread: Open answers at once, the
// stream joins the mixer when its file is ready, a failure keeps its reason,
// and the answer for a stream freed meanwhile is dropped.
TEST_F(PadEngineTest, AFileIsOpenedOffTheCallersThread)
{
    auto E = TAudioPadEngine::ByNames(*Audio, QStringLiteral("Live"), QString());
    {
        QFile Text(Dir.filePath(QStringLiteral("bad.wav")));
        ASSERT_TRUE(Text.open(QIODevice::WriteOnly));
        Text.write("kein Ton, nur Text\n");
    }
    // Holds back each opener until release, so the three streams are certain to be still opening
    // while the checks below run.
    QSemaphore Go;
    std::atomic<int> Returned{0};
    E->SetSourceOpener([&Go, &Returned](const QString &AFile, int ARate, QString *AWhy) -> std::unique_ptr<TDecoderSource> {
        std::unique_ptr<TDecoderSource> Source;
        // The bounded wait keeps a failed test from blocking the opener's thread for good; on
        // timeout it returns no source.
        if (Go.tryAcquire(1, 20000))
            Source = TDecoderSource::Open(AFile, ARate, AWhy);
        ++Returned;
        return Source;
    });
    QElapsedTimer Took;
    Took.start();
    const int H = E->Open(Tone, poLive);
    const int Gone = E->Open(Tone, poLive);
    const int Bad = E->Open(Dir.filePath(QStringLiteral("bad.wav")), poLive);
    // No opener can finish before Go is released, so an Open that waited for its file would far
    // exceed this limit.
    EXPECT_LT(Took.elapsed(), 200) << "the caller waited for the file";
    ASSERT_NE(H, 0);
    EXPECT_EQ(E->State(H), esOpening);
    EXPECT_LT(E->Duration(H), 0);
    EXPECT_LT(E->Position(H), 0);
    // Stopped while still opening, so its file becomes ready only after the stream is gone.
    E->Stop(Gone, 30);
    Go.release(3);
    QDeadlineTimer Deadline(20000);
    while ((E->State(H) == esOpening || E->State(Bad) == esOpening) && !Deadline.hasExpired())
        QThread::msleep(1);
    EXPECT_NE(E->State(H), esOpening);
    EXPECT_NE(E->State(H), esFailed);
    EXPECT_EQ(E->State(Bad), esFailed);
    EXPECT_EQ(E->OpenError(Bad), TOpenFailure::NoSound) << "there, readable, and no sound in it";
    // The freed stream's answer comes too, and is dropped.
    QDeadlineTimer AllBack(20000);
    // The state of the stopped stream cannot be polled any more, so the opener's own count tells
    // when all three calls are through.
    while (Returned.load() < 3 && !AllBack.hasExpired())
        QThread::msleep(1);
    // Gives the engine the chance to take in the late answer before the channels are counted.
    for (int I = 0; I < 3; ++I)
        E->Tick();
    EXPECT_EQ(E->Output(poLive)->Mixer().ChannelCount(), 1) << "only the stream still asked for";
    E->Start(H, false, 1.0, true);
    EXPECT_NEAR(Peak(Devices->Pull("live", 4410)), 0.8f, 0.01f);
    E->Release(Bad);
    E->Release(H);
    EXPECT_EQ(E->Output(poLive)->Mixer().ChannelCount(), 0);
}

// A jingle sounds the moment its file is ready: the press does not wait for
// the player's next tick (every 15 ms), whose wait would come on top of every
// press. Only the window's own event loop runs here, never Tick.
TEST_F(PadEngineTest, APadSoundsAsItsFileIsReadyWithoutATick)
{
    auto E = TAudioPadEngine::ByNames(*Audio, QStringLiteral("Live"), QString());
    TPadPlayer P(E);
    QList<TPadOpened> Told;
    P.SetOnOpened([&Told](TPadPlayer *, const TPadOpened &A) { Told << A; });
    TPadSpec S;
    S.Key = QStringLiteral("a:1:1");
    S.FileName = Tone;
    const TPadResult Pressed = P.PadDown(S, false);
    ASSERT_TRUE(Pressed == prOpening || Pressed == prStarted) << Pressed;
    QDeadlineTimer Deadline(20000);
    // Runs the event loop in slices of at most 5 ms; the start has to arrive through it.
    while (!P.PlayingKeys().contains(S.Key) && !Deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(P.PlayingKeys().contains(S.Key));
    // The callback is checked only if the press left the file opening; a press that started the
    // pad has already told its result.
    if (Pressed == prOpening) {
        ASSERT_EQ(Told.size(), 1);
        EXPECT_EQ(Told[0].Result, prStarted);
    }
    EXPECT_NEAR(Peak(Devices->Pull("live", 4410)), 0.8f, 0.01f);
}

} // namespace
