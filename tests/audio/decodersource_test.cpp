// The decoding source: a worker decodes ahead; the render only copies what is
// ready, is silent (and counts it) when nothing is, and never reads, seeks or
// restarts a loop itself.

#include "audiofixtures.h"
#include "gatedreader.h"
#include "platform/audio/audiomixer.h"
#include "platform/audio/decodersource.h"

#include <QTemporaryDir>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

namespace {

constexpr int Rate = 44100;

// Renders as a device in real time would: before each block the sources
// have had time to decode it.
std::vector<float> RenderFed(TAudioMixer &M, int Frames, int Block = 512)
{
    std::vector<float> Out(size_t(Frames) * 2);
    for (int Done = 0; Done < Frames; Done += Block) {
        const int N = std::min(Block, Frames - Done);
        EXPECT_TRUE(WaitFor([&] { return M.Fed(N); }, 10000)) << "the worker did not keep up";
        M.Render(Out.data() + size_t(Done) * 2, N);
    }
    return Out;
}

// Renders without waiting for anyone, as a device does whose sources lag.
std::vector<float> RenderNow(TAudioMixer &M, int Frames, int Block = 512)
{
    std::vector<float> Out(size_t(Frames) * 2);
    for (int Done = 0; Done < Frames; Done += Block)
        M.Render(Out.data() + size_t(Done) * 2, std::min(Block, Frames - Done));
    return Out;
}

std::unique_ptr<TDecoderSource> Gated(const std::shared_ptr<TReaderGate> &Gate, float Level, int64_t Frames)
{
    return TDecoderSource::FromReader(std::make_unique<TGatedReader>(Gate, Level, Frames, Rate), Rate);
}

} // namespace

TEST(DecoderSource, AFileLoopsWithoutASeam)
{
    QTemporaryDir Dir;
    const QString Wav = Dir.filePath(QStringLiteral("loop.wav"));
    constexpr int Frames = 4410;
    ASSERT_TRUE(WriteSignalWav(Wav, Rate, Frames));
    const std::vector<float> Signal = SignalSamples(Rate, Frames);
    TAudioMixer M(Rate);
    QString Error;
    auto S = TDecoderSource::Open(Wav, Rate, &Error);
    ASSERT_TRUE(S) << Error.toStdString();
    EXPECT_EQ(S->Length(), Frames);
    EXPECT_EQ(S->Info().Channels, 1);
    TDecoderSource *Src = S.get();
    const int Ch = M.Add(std::move(S));
    M.SetLoop(Ch, true);
    M.Play(Ch, true);
    // Blocks that do not divide the length: the restarts fall inside blocks.
    const auto Out = RenderFed(M, Frames * 5 + 100, 333);
    double Worst = 0;
    for (int64_t I = 0; I < int64_t(Frames) * 5; ++I)
        Worst = std::max(Worst, double(std::fabs(Out[size_t(2 * I)] - Signal[size_t(I % Frames)])));
    EXPECT_LT(Worst, 1e-4) << "mono is heard on both sides, and every restart is seamless";
    EXPECT_FLOAT_EQ(Out[2 * 1234], Out[2 * 1234 + 1]);
    EXPECT_EQ(M.State(Ch), TChannelState::Playing);
    EXPECT_EQ(M.Position(Ch), 100);
    EXPECT_EQ(Src->Underruns(), 0);
}

TEST(DecoderSource, TheWorkerSeeksAndRestartsLoopsNeverTheRender)
{
    auto Gate = std::make_shared<TReaderGate>();
    TAudioMixer M(Rate);
    // Opened elsewhere (its first piece is decoded by the opener), rendered here.
    std::unique_ptr<TDecoderSource> S;
    std::thread([&] { S = Gated(Gate, 0.5f, 3000); }).join();
    const int Ch = M.Add(std::move(S));
    M.SetLoop(Ch, true);
    M.Play(Ch, true);
    auto Out = RenderFed(M, 9000, 500);
    EXPECT_TRUE(std::all_of(Out.begin(), Out.end(), [](float S) { return S == 0.5f; }));
    EXPECT_GE(Gate->SeekCount(), 2) << "restarted twice";
    EXPECT_FALSE(Gate->CalledOn(std::this_thread::get_id())) << "the rendering thread never read nor sought";
    EXPECT_EQ(M.Underruns(Ch), 0);

    // The next restart hangs: what is decoded plays out, then silence is
    // counted; the render goes on meanwhile.
    Gate->CloseSeeks();
    Out.clear();
    while (!Gate->IsHeld() && Out.size() < size_t(TDecoderSource::KRingFrames) * 20) {
        ASSERT_TRUE(WaitFor([&] { return Gate->IsHeld() || M.Fed(500); }, 10000));
        const auto Block = RenderNow(M, 500, 500);
        Out.insert(Out.end(), Block.begin(), Block.end());
    }
    ASSERT_TRUE(Gate->IsHeld());
    // Held: all that is still to come is what was decoded before the restart.
    const auto Rest = RenderNow(M, TDecoderSource::KRingFrames + 6000, 500);
    Out.insert(Out.end(), Rest.begin(), Rest.end());
    EXPECT_EQ(Out.front(), 0.5f);
    EXPECT_EQ(Out.back(), 0.0f);
    EXPECT_GT(M.Underruns(Ch), 0);
    EXPECT_EQ(M.State(Ch), TChannelState::Playing) << "a loop waiting for its restart has not ended";
    const int64_t Silent = std::count(Out.begin(), Out.end(), 0.0f) / 2;
    EXPECT_EQ(M.Underruns(Ch), Silent);
    // A seek asked for meanwhile is told at once and done once the reader is back.
    EXPECT_TRUE(M.Seek(Ch, 1000));
    EXPECT_EQ(M.Position(Ch), 1000);
    Gate->Open();
    Out = RenderFed(M, 1000, 500);
    EXPECT_EQ(Out.front(), 0.5f);
    EXPECT_EQ(M.Position(Ch), 2000);
    EXPECT_EQ(M.Underruns(Ch), Silent) << "waiting for a seek is not an underrun";
}

TEST(DecoderSource, EndsWhereTheFileEndsEvenWhenTheRestartIsDecoded)
{
    auto Gate = std::make_shared<TReaderGate>();
    TAudioMixer M(Rate);
    int Ended = 0;
    const int Ch = M.Add(Gated(Gate, 0.25f, 44100));
    M.SetOnEnd(Ch, [&] { ++Ended; });
    M.SetLoop(Ch, true);
    M.Play(Ch, true);
    ASSERT_TRUE(M.Seek(Ch, 43100));
    // Decoded: the last 1000 frames, the restart and beyond.
    RenderFed(M, 10);
    EXPECT_TRUE(WaitFor([&] { return Gate->SeekCount() >= 2; }, 10000));
    M.SetLoop(Ch, false);
    const auto Out = RenderFed(M, 2000, 2000);
    EXPECT_EQ(Out[2 * 989], 0.25f);
    EXPECT_EQ(Out[2 * 990], 0.0f) << "nothing of the restart is heard";
    EXPECT_EQ(M.State(Ch), TChannelState::Ended);
    EXPECT_EQ(Ended, 1);
    EXPECT_EQ(M.Position(Ch), 44100);
    EXPECT_EQ(M.Underruns(Ch), 0);
    // Played again, it starts from the beginning.
    M.Play(Ch, false);
    EXPECT_EQ(M.Position(Ch), 0);
    EXPECT_EQ(RenderFed(M, 10)[0], 0.25f);
    EXPECT_FALSE(M.Seek(Ch, 44101)) << "beyond the end";
}

TEST(DecoderSource, AReaderThatStallsIsCountedSilenceAndTheRenderGoesOn)
{
    auto Gate = std::make_shared<TReaderGate>();
    TAudioMixer M(Rate);
    auto S = Gated(Gate, 0.5f, Rate * 60);
    TDecoderSource *Src = S.get();
    const int Ch = M.Add(std::move(S));
    M.Play(Ch, true);
    RenderFed(M, 2048);
    ASSERT_TRUE(WaitFor([&] { return Src->Ready(TDecoderSource::KRingFrames - 4096); }, 10000));
    Gate->CloseReads();

    // The render runs on a thread of its own, as the device's does: first
    // until the worker wants more and is held in its read, then on while it
    // is held. If a render waited for the reader it would never finish.
    std::atomic<int> Phase{0};
    std::vector<float> First, Then;
    std::thread Device([&] {
        First = RenderNow(M, TDecoderSource::KRingFrames / 2 + 2048, 1024);
        Phase = 1;
        while (Phase.load() == 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Then = RenderNow(M, TDecoderSource::KRingFrames * 2, 1024);
        Phase = 3;
    });
    EXPECT_TRUE(WaitFor([&] { return Phase.load() == 1; }, 10000));
    EXPECT_TRUE(Gate->WaitHeld(10000));
    Phase = 2;
    const bool Returned = WaitFor([&] { return Phase.load() == 3; }, 10000);
    const bool StillHeld = Gate->IsHeld();
    // Callers are answered at once meanwhile.
    const int64_t Pos = M.Position(Ch);
    EXPECT_EQ(M.State(Ch), TChannelState::Playing);
    Gate->Open();
    Device.join();
    EXPECT_TRUE(Returned) << "a render waited for the reader";
    EXPECT_TRUE(StillHeld) << "the reader was held inside its read all along";

    std::vector<float> Out = First;
    Out.insert(Out.end(), Then.begin(), Then.end());
    const int64_t Heard = std::count(Out.begin(), Out.end(), 0.5f) / 2;
    const int64_t Silent = std::count(Out.begin(), Out.end(), 0.0f) / 2;
    EXPECT_EQ(Heard + Silent, int64_t(Out.size() / 2));
    EXPECT_EQ(First.back(), 0.5f);
    EXPECT_EQ(Out.back(), 0.0f);
    EXPECT_EQ(Src->Underruns(), Silent) << "every frame of silence is counted";
    EXPECT_EQ(Pos, 2048 + Heard) << "the position stands still while nothing is heard";
    // Back from the stall it sounds again.
    const auto After = RenderFed(M, 1024);
    EXPECT_EQ(After[0], 0.5f);
    EXPECT_EQ(Src->Underruns(), Silent);
}

TEST(DecoderSource, FreedWhileItsReaderIsHeldWithoutWaiting)
{
    auto Gate = std::make_shared<TReaderGate>();
    std::weak_ptr<TReaderGate> Alive = Gate;
    {
        TAudioMixer M(Rate);
        const int Ch = M.Add(Gated(Gate, 0.5f, Rate * 60));
        M.Play(Ch, true);
        Gate->CloseReads();
        RenderNow(M, TDecoderSource::KRingFrames, 1024);
        ASSERT_TRUE(Gate->WaitHeld(10000));
        M.Remove(Ch); // the source goes while its worker is held in a read
        EXPECT_EQ(M.ChannelCount(), 0);
    }
    // The mixer has gone; the worker finishes its read and frees the reader.
    EXPECT_TRUE(Gate->IsHeld());
    Gate->Open();
    Gate.reset();
    EXPECT_TRUE(WaitFor([&] { return Alive.expired(); }, 10000)) << "the reader was never freed";
}
