/*
 * Drives the mixer by hand: the tests pull blocks with Render where a sound device would, so time
 * passes only by the frames asked for. Signal and Dc build sources with known samples, and
 * RenderFrames collects the interleaved stereo output, in which frame n starts at index 2n. The
 * last two tests put Render on its own thread and hold a source inside a call with a gate, to show
 * that callers and render do not block each other. There the gate has to be opened before the
 * threads are joined.
 */
#include "audiofixtures.h"
#include "gatedreader.h"
#include "platform/audio/audiomixer.h"
#include "platform/audio/memorysource.h"
#include "platform/audio/testtone.h"

#include <QCoreApplication>
#include <QtEndian>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

namespace {

constexpr int Rate = 44100;

// A stereo source at the mixer rate whose samples are given by F(frame).
template <typename Fn> std::unique_ptr<IAudioSource> Signal(int64_t Frames, Fn F)
{
    // Left and right get the same value, so the tests need to look at only one side of a frame.
    std::vector<float> S(size_t(Frames) * 2);
    for (int64_t i = 0; i < Frames; ++i)
        S[2 * i] = S[2 * i + 1] = F(i);
    return TMemorySource::FromFloats(S.data(), Frames, Rate, 2, Rate);
}

// With a constant level the sum of several channels can be read from a single output frame.
std::unique_ptr<IAudioSource> Dc(int64_t Frames, float Level)
{
    return Signal(Frames, [Level](int64_t) { return Level; });
}

// Renders in steps of Block, the last one shorter if need be: 10050 frames in blocks of 333 are 30
// full blocks and one of 60. Block must be above zero, or the loop would not advance.
std::vector<float> RenderFrames(TAudioMixer &M, int Frames, int Block = 512)
{
    std::vector<float> Out(size_t(Frames) * 2);
    for (int Done = 0; Done < Frames; Done += Block)
        M.Render(Out.data() + size_t(Done) * 2, std::min(Block, Frames - Done));
    return Out;
}

// A source that breaks the rules on purpose, to show who waits for whom: its
// Read (or its Length) is held at a gate.
class THeldSource : public IAudioSource {
public:
    // HoldLength chooses the one call that waits at the gate: true for Length, false for Read.
    // Freed may be null; otherwise it must outlive the source, as the destructor writes to it.
    THeldSource(std::shared_ptr<TReaderGate> Gate, bool HoldLength, bool *Freed = nullptr)
        : FGate(std::move(Gate)), FHoldLength(HoldLength), FFreed(Freed)
    {
    }
    ~THeldSource() override
    {
        if (FFreed)
            *FFreed = true;
    }
    int Read(float *Out, int Frames) override
    {
        if (!FHoldLength)
            FGate->Pass(false);
        // Reached at once or after the gate opens. The full count is returned each time, so this
        // source does not run out.
        std::fill(Out, Out + size_t(Frames) * 2, 0.5f);
        return Frames;
    }
    bool Seek(int64_t) override { return true; }
    int64_t Position() const override { return 0; }
    int64_t Length() const override
    {
        if (FHoldLength)
            FGate->Pass(false);
        // Read has no end, so there is no frame count to report.
        return -1;
    }
    int Rate() const override { return 44100; }

private:
    std::shared_ptr<TReaderGate> FGate;
    bool FHoldLength;
    bool *FFreed;
};

} // namespace

// A starts 500 frames before B. In the second render both sound for 500 frames, 0.25 + 0.5 = 0.75,
// then B is alone at 0.5. B has then given exactly its 1000 frames and still counts as Playing,
// while A, asked for more than it had, is Ended.
TEST(Mixer, OverlappingSourcesAddUp)
{
    TAudioMixer M(Rate);
    const int A = M.Add(Dc(1000, 0.25f));
    const int B = M.Add(Dc(1000, 0.5f));
    M.Play(A, true);
    auto First = RenderFrames(M, 500, 100);
    M.Play(B, true);
    auto Second = RenderFrames(M, 1000, 100);
    EXPECT_FLOAT_EQ(First[0], 0.25f);
    EXPECT_FLOAT_EQ(First[999], 0.25f);
    EXPECT_FLOAT_EQ(Second[0], 0.75f);      // both sound
    EXPECT_FLOAT_EQ(Second[2 * 499], 0.75f);
    EXPECT_FLOAT_EQ(Second[2 * 500], 0.5f); // A has ended
    EXPECT_EQ(M.State(A), TChannelState::Ended);
    EXPECT_EQ(M.State(B), TChannelState::Playing);
    EXPECT_EQ(M.Position(B), 1000);
}

// The sine peaks at 0.9 * 3 = 2.7, far outside the range, and must come out flat at 1 and -1. A
// wrapped sample would change its sign, so the sign of each output frame is compared with that of
// the input.
TEST(Mixer, GainAboveOneClipsInsteadOfWrapping)
{
    TAudioMixer M(Rate);
    const int Ch = M.Add(Signal(4410, [](int64_t i) { return 0.9f * float(std::sin(i * 2 * M_PI * 441 / Rate)); }),
                         3.0f);
    M.Play(Ch, true);
    auto Out = RenderFrames(M, 4410);
    float Max = 0, Min = 0;
    for (size_t i = 0; i < Out.size(); i += 2) {
        const float In = 0.9f * float(std::sin(double(i / 2) * 2 * M_PI * 441 / Rate));
        Max = std::max(Max, Out[i]);
        Min = std::min(Min, Out[i]);
        // Close to a zero crossing rounding alone could decide the sign, so these frames are left
        // out.
        if (std::fabs(In) > 0.01f) {
            ASSERT_EQ(std::signbit(Out[i]), std::signbit(In)) << "frame " << i / 2;
        }
    }
    EXPECT_FLOAT_EQ(Max, 1.0f);
    EXPECT_FLOAT_EQ(Min, -1.0f);

    // Two loud sources together clip too; the mix itself is kept in float.
    TAudioMixer M2(Rate);
    const int P = M2.Add(Dc(100, 0.8f), 1.0f), N = M2.Add(Dc(100, -0.5f), 1.0f), Q = M2.Add(Dc(100, 0.6f), 1.0f);
    M2.Play(P, true);
    M2.Play(Q, true);
    // 0.8 + 0.6 = 1.4 is limited to 1.
    EXPECT_FLOAT_EQ(RenderFrames(M2, 10)[0], 1.0f);
    M2.Play(N, true);
    EXPECT_NEAR(RenderFrames(M2, 10)[0], 0.9f, 1e-6); // 0.8 + 0.6 - 0.5, not clipped between
}

// A fade of 500 ms is 22050 frames. With blocks of 64 it starts at 2048 and ends at 24098, so the
// channel goes in the block that finishes at 24128. The source lasts three seconds, so its own end
// cannot be what removes the channel.
TEST(Mixer, FadeToZeroEndsWithinOneBlockAndFreesTheSource)
{
    for (int Block : {64, 512, 1024}) {
        TAudioMixer M(Rate);
        const int Ch = M.Add(Dc(Rate * 3, 0.5f), 1.0f);
        M.Play(Ch, true);
        // 2048 is a multiple of all three block sizes, so the fade starts on a block boundary.
        RenderFrames(M, 2048, Block);
        int Done = 0;
        M.Slide(Ch, 0.0f, 500, true, [&] { ++Done; });
        const int64_t Start = M.RenderedFrames(), End = Start + Rate / 2;
        std::vector<float> Out(size_t(Block) * 2);
        float Mid = -1;
        while (M.Exists(Ch)) {
            const int64_t At = M.RenderedFrames();
            // Also stops the loop if the channel were not freed.
            ASSERT_LT(At, End + Block) << "block " << Block;
            M.Render(Out.data(), Block);
            // Picks the block that contains the middle of the fade and takes that one frame from
            // it.
            if (At <= Start + Rate / 4 && Start + Rate / 4 < At + Block)
                Mid = Out[2 * (Start + Rate / 4 - At)];
        }
        // Freed in the block that holds the fade's end, not before it.
        EXPECT_GE(M.RenderedFrames(), End);
        EXPECT_LT(M.RenderedFrames(), End + Block);
        // No event loop has run here, so the callback must have come from within Render.
        EXPECT_EQ(Done, 1);
        EXPECT_NEAR(Mid, 0.25f, 0.01f); // halfway down a linear fade
        EXPECT_EQ(M.ChannelCount(), 0);
    }
}

// The fade is timed by rendered frames, not by the source's position, which stands still during a
// pause. 100 ms are 4410 frames, and one more block of 512 is allowed for.
TEST(Mixer, FadeOfAPausedChannelStillEnds)
{
    TAudioMixer M(Rate);
    const int Ch = M.Add(Dc(Rate, 0.5f));
    M.Play(Ch, true);
    M.Pause(Ch);
    M.Slide(Ch, 0.0f, 100, true);
    RenderFrames(M, Rate / 10 + 512);
    EXPECT_FALSE(M.Exists(Ch));
}

// The end of the source continues into its start, so any gap or repeated frame at the wrap shows
// up as a difference from Wave. 1000 is 3 * 333 + 1, so the first wrap falls one frame into the
// fourth block. After 10050 frames the position is 50, counted within the source.
TEST(Mixer, LoopHasNoSeam)
{
    // 441 Hz at 44100 Hz: exactly 100 frames per period; the source holds 10.
    auto Wave = [](int64_t i) { return 0.5f * float(std::sin(double(i % 100) * 2 * M_PI / 100)); };
    TAudioMixer M(Rate);
    const int Ch = M.Add(Signal(1000, Wave));
    M.SetLoop(Ch, true);
    M.Play(Ch, true);
    auto Out = RenderFrames(M, 10050, 333); // blocks that do not divide the length
    double Worst = 0;
    for (int64_t i = 0; i < 10000; ++i)
        Worst = std::max(Worst, double(std::fabs(Out[2 * i] - Wave(i))));
    EXPECT_LT(Worst, 1e-6);
    EXPECT_EQ(M.State(Ch), TChannelState::Playing);
    EXPECT_EQ(M.Position(Ch), 50);
}

// Each sample is its frame number / 4000, so one output value tells which frame was played.
TEST(Mixer, PauseResumeSeekStopAndEnd)
{
    TAudioMixer M(Rate);
    const int Ch = M.Add(Signal(2000, [](int64_t i) { return float(i) / 4000.0f; }));
    int Ended = 0;
    M.SetOnEnd(Ch, [&] { ++Ended; });
    EXPECT_EQ(M.State(Ch), TChannelState::Stopped);
    EXPECT_FLOAT_EQ(RenderFrames(M, 10)[0], 0.0f); // not started: silence
    M.Play(Ch, true);
    RenderFrames(M, 300, 100);
    M.Pause(Ch);
    EXPECT_EQ(M.State(Ch), TChannelState::Paused);
    // Rendering goes on during the pause, but the position must stay at 300.
    RenderFrames(M, 300, 100);
    EXPECT_EQ(M.Position(Ch), 300);
    M.Play(Ch, false);
    EXPECT_FLOAT_EQ(RenderFrames(M, 1)[0], 300.0f / 4000.0f); // resumes where it stood
    EXPECT_TRUE(M.Seek(Ch, 1500));
    EXPECT_FLOAT_EQ(RenderFrames(M, 1)[0], 1500.0f / 4000.0f);
    // After the seek and one frame 499 are left, so 1000 frames run past the end and the end
    // callback fires once.
    RenderFrames(M, 1000);
    EXPECT_EQ(M.State(Ch), TChannelState::Ended);
    EXPECT_EQ(Ended, 1);
    M.Play(Ch, false); // an ended channel starts again from the beginning
    EXPECT_FLOAT_EQ(RenderFrames(M, 1)[0], 0.0f);
    M.Stop(Ch);
    EXPECT_EQ(M.State(Ch), TChannelState::Stopped);
    EXPECT_EQ(M.Position(Ch), 0);
    M.SetAutoFree(Ch, true);
    M.Play(Ch, true);
    RenderFrames(M, 2100);
    EXPECT_FALSE(M.Exists(Ch));
    // The second call comes from the automatic free. Stop did not count as an end, or this would
    // be 3.
    EXPECT_EQ(Ended, 2);
}

// Target is declared before the mixer and so is destroyed after it.
TEST(Mixer, CallbacksGoToTheEventTarget)
{
    QObject Target;
    TAudioMixer M(Rate);
    M.SetEventTarget(&Target);
    const int Ch = M.Add(Dc(100, 0.1f));
    int Ended = 0;
    M.SetOnEnd(Ch, [&] { ++Ended; });
    M.Play(Ch, true);
    RenderFrames(M, 200);
    EXPECT_EQ(Ended, 0); // queued, not called on the rendering thread
    // The mixers' service thread sends it on.
    EXPECT_TRUE(WaitFor([&] { return Ended == 1; }, 5000));
}

TEST(TestTone, WavImageAndRefusals)
{
    const QByteArray W = MakeTestToneWav(1000, 200);
    // 200 ms at 44100 Hz are 8820 samples of two bytes, 17640, plus a header of 44. The RIFF size
    // field leaves out its own first 8 bytes, hence 36 more than the data.
    ASSERT_EQ(W.size(), 17684); // 8820 samples
    EXPECT_TRUE(W.startsWith("RIFF"));
    EXPECT_EQ(qFromLittleEndian<quint32>(W.constData() + 4), 17640u + 36u);
    EXPECT_EQ(qFromLittleEndian<quint32>(W.constData() + 24), 44100u);
    EXPECT_EQ(qFromLittleEndian<quint32>(W.constData() + 40), 17640u);
    // sin(step) * 32767 after the first (zero) sample
    EXPECT_EQ(qFromLittleEndian<qint16>(W.constData() + 44), 0);
    // The step is rounded to float before the sine is taken, and the expected value has to repeat
    // that to match exactly.
    EXPECT_EQ(qFromLittleEndian<qint16>(W.constData() + 46),
              qint16(std::lround(std::sin(double(float(1000 * 2.0 * M_PI / 44100))) * 32767.0)));
    // In each of these two calls only one argument is refused: 1000 Hz and 200 ms are accepted
    // above.
    EXPECT_TRUE(MakeTestToneWav(19, 200).isEmpty());
    EXPECT_TRUE(MakeTestToneWav(1000, 49).isEmpty());
    EXPECT_FALSE(MakeToneSource(10, 500));

    auto Tone = MakeToneSource(1000, 200);
    ASSERT_TRUE(Tone);
    EXPECT_EQ(Tone->Length(), 8820);
    TAudioMixer M(Rate);
    const int Ch = M.Add(std::move(Tone));
    M.Play(Ch, true);
    // 180 frames more than the tone has, so that the channel reaches Ended.
    auto Out = RenderFrames(M, 9000);
    float Peak = 0;
    for (float S : Out)
        Peak = std::max(Peak, std::fabs(S));
    EXPECT_NEAR(Peak, 1.0f, 0.001f);
    EXPECT_EQ(M.State(Ch), TChannelState::Ended);
}

TEST(Mixer, TheRenderNeverWaitsForACaller)
{
    auto Gate = std::make_shared<TReaderGate>();
    // Closed before any thread starts, so the caller cannot slip through.
    Gate->CloseReads();
    TAudioMixer M(Rate);
    const int Held = M.Add(std::make_unique<THeldSource>(Gate, true));
    const int Tone = M.Add(Dc(Rate, 0.25f));
    M.Play(Tone, true);
    // A caller stuck inside a call (here in the source's Length).
    std::thread Caller([&] { M.Length(Held); });
    // The render may start only once the caller is really inside Length, or the test would prove
    // nothing.
    EXPECT_TRUE(Gate->WaitHeld(10000));
    std::atomic<bool> Done{false};
    std::vector<float> Out;
    std::thread Device([&] {
        Out = RenderFrames(M, 2048);
        Done = true;
    });
    const bool Returned = WaitFor([&] { return Done.load(); }, 10000);
    // Opened whether or not the render came back; otherwise the join of a held caller would hang.
    // Out is read only after Device has been joined.
    Gate->Open();
    Caller.join();
    Device.join();
    EXPECT_TRUE(Returned) << "the render waited for a caller";
    EXPECT_FLOAT_EQ(Out[0], 0.25f);
}

TEST(Mixer, CallersNeverWaitForTheRender)
{
    auto Gate = std::make_shared<TReaderGate>();
    Gate->CloseReads();
    // Declared before the mixer, so it still exists when the mixer destroys its sources.
    bool Freed = false;
    TAudioMixer M(Rate);
    const int Stuck = M.Add(std::make_unique<THeldSource>(Gate, false, &Freed));
    const int Other = M.Add(Dc(Rate, 0.25f));
    M.Play(Stuck, true);
    M.Play(Other, true);
    std::atomic<bool> Done{false};
    std::thread Device([&] {
        RenderFrames(M, 1024);
        Done = true;
    });
    // From here the render is inside Read of Stuck, in the first of its two blocks.
    EXPECT_TRUE(Gate->WaitHeld(10000));
    // Every call returns while the render is held inside a source.
    EXPECT_EQ(M.State(Other), TChannelState::Playing);
    M.Pause(Other);
    EXPECT_EQ(M.State(Other), TChannelState::Paused);
    M.Play(Other, false);
    M.SetGain(Other, 0.5f);
    EXPECT_FLOAT_EQ(M.Gain(Other), 0.5f);
    M.Slide(Other, 0.0f, 100, false);
    EXPECT_TRUE(M.Sliding(Other));
    // The block is not finished, so Other has not moved on yet.
    EXPECT_EQ(M.Position(Other), 0);
    const int Third = M.Add(Dc(100, 0.1f));
    M.Remove(Third);
    // The channel disappears for callers at once, but its source must live on until the render has
    // left Read.
    M.Remove(Stuck);
    EXPECT_FALSE(M.Exists(Stuck));
    EXPECT_FALSE(Freed) << "a source is never freed while the render is inside it";
    EXPECT_FALSE(Done.load());
    Gate->Open();
    Device.join();
    M.Remove(Other); // the next call after that render frees what it left
    EXPECT_TRUE(Freed);
    EXPECT_EQ(M.ChannelCount(), 0);
}
