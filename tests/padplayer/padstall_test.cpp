// Pads whose file stalls, as on a disk that stops answering: the device's
// render never waits for it, the stalled pad's silence is counted, and the
// other pads and the voice keep sounding; the player's tick and the engine's
// state and position calls are answered meanwhile.

#include "../audio/audiofixtures.h"
#include "../audio/fakeaudiobackend.h"
#include "../audio/gatedreader.h"
#include "pads/padengine.h"
#include "pads/padplayer.h"
#include "platform/speech/audiovoiceoutput.h"
#include "tonewav.h"

#include <QTemporaryDir>
#include <atomic>
#include <QMutex>
#include <gtest/gtest.h>
#include <map>
#include <thread>

namespace {

struct PadStallTest : ::testing::Test {
    TFakeAudioBackend *Devices = new TFakeAudioBackend;
    std::unique_ptr<TAudioEngine> Audio;
    QTemporaryDir Dir;

    void SetUp() override
    {
        Devices->OutputList = {FakeDevice(QStringLiteral("Live"), "live", true)};
        Audio = std::make_unique<TAudioEngine>(std::unique_ptr<IAudioBackend>(Devices));
        // The voice finds its output through the program's engine.
        SetAudioEngineForTests(Audio.get());
    }
    void TearDown() override { SetAudioEngineForTests(nullptr); }

    TPadSpec Pad(int ACol, const QString &AFile)
    {
        return TPadSpec{QStringLiteral("p:1:%1").arg(ACol), AFile, pmLoopFromStart, 100, QString()};
    }
};

// Lowest and highest sample of the left channel from frame From on.
std::pair<float, float> Range(const std::vector<float> &S, size_t From = 0)
{
    float Lo = 10, Hi = -10;
    for (size_t I = 2 * From; I < S.size(); I += 2) {
        Lo = std::min(Lo, S[I]);
        Hi = std::max(Hi, S[I]);
    }
    return {Lo, Hi};
}

} // namespace

TEST_F(PadStallTest, AStalledPadIsCountedSilenceWhileTheOtherPadsAndTheVoiceSound)
{
    auto Engine = TAudioPadEngine::ByNames(*Audio, QStringLiteral("Live"), QString());
    auto Gate = std::make_shared<TReaderGate>();
    std::map<QString, TDecoderSource *> Sources; // owned by the mixer while the pads run
    QMutex SourcesLock; // files are opened on the engine's pool
    Engine->SetSourceOpener([&](const QString &AFile, int ARate, QString *AError) {
        std::unique_ptr<TDecoderSource> S =
            AFile.endsWith(QLatin1String("stall"))
                ? TDecoderSource::FromReader(std::make_unique<TGatedReader>(Gate, 0.4f, int64_t(ARate) * 60), ARate)
                : TDecoderSource::Open(AFile, ARate, AError);
        if (S) {
            QMutexLocker Locked(&SourcesLock);
            Sources[AFile] = S.get();
        }
        return S;
    });
    const QStringList Files = {Dir.filePath(QStringLiteral("a.wav")), Dir.filePath(QStringLiteral("b.wav")),
                               Dir.filePath(QStringLiteral("c.wav"))};
    ASSERT_TRUE(WriteLevelWav(Files[0], 0.7, 0.1));
    ASSERT_TRUE(WriteLevelWav(Files[1], 1.3, 0.2));
    ASSERT_TRUE(WriteLevelWav(Files[2], 0.3, 0.05));
    const QString Stall = Dir.filePath(QStringLiteral("stall"));

    TPadPlayer Player(Engine);
    // Started at once when the engine's pool opened the file already.
    const auto Pressed = [](TPadResult R) { return R == prOpening || R == prStarted; };
    for (int I = 0; I < 3; ++I)
        ASSERT_TRUE(Pressed(Player.PadDown(Pad(I + 1, Files[I]), false)));
    const TPadSpec Stalled = Pad(4, Stall);
    ASSERT_TRUE(Pressed(Player.PadDown(Stalled, false)));
    // The files are opened on the engine's pool: the pads start once ready.
    ASSERT_TRUE(WaitFor(
        [&] {
            Player.Tick();
            return Player.PlayingKeys().size() == 4;
        },
        10000));
    const int StalledHandle = 4; // the engine numbers its streams in the order they were opened
    // The voice speaks on the same device: 3 s at a steady level.
    TAudioVoiceOutput Voice;
    ASSERT_TRUE(Voice.Open(QStringLiteral("Live"), 22050));
    QByteArray Pcm(22050 * 3 * 2, '\0');
    for (int I = 0; I < 22050 * 3; ++I)
        reinterpret_cast<qint16 *>(Pcm.data())[I] = 3277;
    Voice.Write(Pcm.constData(), Pcm.size());

    const auto Before = Devices->Pull("live", 4096);
    EXPECT_NEAR(Before[2 * 4000], 0.85f, 0.01f) << "all four pads and the voice";
    TDecoderSource *Slow = Sources[Stall];
    ASSERT_TRUE(WaitFor([&] { return Slow->Ready(TDecoderSource::KRingFrames - 4096); }, 10000));
    Gate->CloseReads();

    // The device's thread renders as in real time: the other pads' files are
    // decoded in time, the stalled one is not. First until its worker wants
    // more and is held in its read, then on while it is held.
    auto OthersFed = [&](int AFrames) {
        for (const QString &F : Files)
            if (!Sources[F]->Ready(AFrames))
                return false;
        return true;
    };
    auto Render = [&](int AFrames, std::vector<float> &AOut) {
        for (int Done = 0; Done < AFrames; Done += 1024) {
            QElapsedTimer T;
            T.start();
            while (!OthersFed(1024) && T.elapsed() < 10000)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            const auto B = Devices->PullNow("live", 1024);
            AOut.insert(AOut.end(), B.begin(), B.end());
        }
    };
    std::atomic<int> Phase{0};
    std::vector<float> First, Then;
    std::thread Device([&] {
        Render(TDecoderSource::KRingFrames / 2 + 4096, First);
        Phase = 1;
        while (Phase.load() == 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Render(TDecoderSource::KRingFrames * 2, Then);
        Phase = 3;
    });
    EXPECT_TRUE(WaitFor([&] { return Phase.load() == 1; }, 10000));
    EXPECT_TRUE(Gate->WaitHeld(10000));
    Phase = 2;
    // Meanwhile the host's tick and the engine's calls are answered.
    bool Answered = true;
    const bool Returned = WaitFor(
        [&] {
            Player.Tick();
            Answered = Answered && Player.Running(Stalled.Key) && Engine->State(StalledHandle) == esPlaying &&
                       Engine->Position(StalledHandle) >= 0;
            return Phase.load() == 3;
        },
        10000);
    const bool StillHeld = Gate->IsHeld();
    EXPECT_TRUE(Returned) << "a render waited for the stalled file";
    EXPECT_TRUE(StillHeld) << "the stalled file was held in its read all along";
    EXPECT_TRUE(Answered);

    const int64_t Silent = Engine->Underruns(StalledHandle);
    // The stalled pad is stopped while its file still hangs: nothing waits.
    Player.StopPad(Stalled.Key, 0);
    EXPECT_FALSE(Player.Running(Stalled.Key));
    Gate->Open();
    Device.join();

    EXPECT_NEAR(First[2 * 1000], 0.85f, 0.01f);
    const auto [Lo, Hi] = Range(Then, Then.size() / 2 - 4096);
    EXPECT_NEAR(Lo, 0.45f, 0.01f) << "the other pads and the voice, without the stalled pad";
    EXPECT_NEAR(Hi, 0.45f, 0.01f);
    std::vector<float> All = First;
    All.insert(All.end(), Then.begin(), Then.end());
    EXPECT_GT(Range(All).first, 0.44f) << "nothing else ever fell silent";
    EXPECT_GE(Silent, int64_t(Then.size() / 2) - TDecoderSource::KRingFrames) << "its silence is counted";
    for (const QString &F : Files)
        EXPECT_EQ(Sources[F]->Underruns(), 0) << F.toStdString();
}
