// The waveform's arithmetic and the gain figures, as tables: zero widths,
// empty streams, the edges, and the cases the editor is known by.
#include "library/analysis/gainmath.h"
#include "library/analysis/wavefullrule.h"
#include "library/analysis/wavemath.h"

#include "core/texts/texts.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

TEST(WaveMath, DrawingAreaIsNeverNegative) {
    struct Row { int BoxW, BoxH, FrameX, FrameY, W, H; bool Empty; };
    const Row Rows[] = {
        {558, 107, 3, 3, 555, 104, false},
        {3, 107, 3, 3, 0, 104, true},   // no wider than its frame
        {2, 2, 3, 3, 0, 0, true},       // narrower than its frame
        {0, 0, 0, 0, 0, 0, true},
        {1, 1, 0, 0, 1, 1, false},
    };
    for (const Row &R : Rows) {
        const TWaveArea A = WaveArea(R.BoxW, R.BoxH, R.FrameX, R.FrameY);
        EXPECT_EQ(A.W, R.W) << R.BoxW;
        EXPECT_EQ(A.H, R.H) << R.BoxH;
        EXPECT_EQ(A.Empty(), R.Empty) << R.BoxW;
    }
}

TEST(WaveMath, FramesPerColumn) {
    struct Row { int64_t Frames; int W; int64_t N; };
    const Row Rows[] = {
        {22050, 555, 64},                  // half a second: the minimum
        {44100LL * 240, 555, 19070},       // four minutes
        {0, 555, 64},                      // empty stream
        {-1, 555, 64},                     // unknown length
        {44100, 0, 64},                    // no width
        {44100, -3, 64},
        {4000000LL * 1000, 10, 4000000},   // at most 4,000,000
        {64 * 555, 555, 64},
        {65 * 555 + 554, 555, 65},
    };
    for (const Row &R : Rows)
        EXPECT_EQ(WaveFramesPerColumn(R.Frames, R.W), R.N) << R.Frames << " / " << R.W;
}

TEST(WaveMath, ColumnFromPeaks) {
    struct Row { float L, R; bool Mono; double Factor; int H; int Top, Bot; };
    const Row Rows[] = {
        {0, 0, false, 1, 100, 50, 50},       // no frames: the centre point
        {0, 0, false, 1, 101, 50, 51},
        {0.5f, 0.5f, false, 1, 100, 25, 75}, // left up, right down
        {1, 0, false, 1, 100, 0, 50},
        {0.5f, 0.25f, false, 1, 100, 25, 63},
        {0.5f, 0.9f, true, 1, 100, 25, 75},  // mono: symmetric, the second peak unused
        {0.5f, 0.5f, false, 2, 100, 0, 100}, // +6 dB: twice as high, up to the edges
        {0.9f, 0.9f, false, 2, 100, 0, 100}, // clipped at the edges
        {0.3f, 0.3f, false, 1.99526, 100, 20, 80},
        {1e30f, 1e30f, false, 1, 100, 0, 100},  // a damaged file
        {std::numeric_limits<float>::infinity(), std::nanf(""), false, 1, 100, 0, 50},
        {0.5f, 0.5f, false, 1, 0, 0, 0},     // no height
    };
    for (const Row &R : Rows) {
        const TWaveForm C = WaveColumn(R.L, R.R, R.Mono, R.Factor, R.H);
        EXPECT_EQ(C.Top, R.Top) << R.L << " " << R.R << " H " << R.H;
        EXPECT_EQ(C.Bot, R.Bot) << R.L << " " << R.R << " H " << R.H;
    }
}

TEST(WaveMath, PositionsAndClicks) {
    struct Row { int64_t Pos, Length; int W; int Mark, Cursor; };
    const Row Rows[] = {
        {0, 1000, 555, 0, 0},
        {500, 1000, 555, 277, 277},
        {1000, 1000, 555, 555, 554},   // at the very end: marker on W, cursor at most W-1
        {2000, 1000, 555, 555, 554},   // beyond the end
        {-5, 1000, 555, 0, 0},
        {10, 0, 555, 0, 0},            // empty stream
        {10, -1, 555, 0, 0},
        {10, 1000, 0, 0, 0},           // no width
        {10, 1000, -3, 0, 0},
        {999, 1000, 1, 0, 0},
        {44100LL * 3600 * 24, 44100LL * 3600 * 24, 3840, 3840, 3839},
    };
    for (const Row &R : Rows) {
        EXPECT_EQ(WaveMarkX(R.Pos, R.Length, R.W), R.Mark) << R.Pos << "/" << R.Length << " W " << R.W;
        EXPECT_EQ(WaveCursorX(R.Pos, R.Length, R.W), R.Cursor) << R.Pos << "/" << R.Length << " W " << R.W;
    }
    // The cue's number moves up to 10 pixels left, more the further right.
    EXPECT_EQ(WaveMarkLabelX(555, 555), 545);
    EXPECT_EQ(WaveMarkLabelX(0, 555), 0);
    EXPECT_EQ(WaveMarkLabelX(277, 555), 273);
    EXPECT_EQ(WaveMarkLabelX(40, 0), 40);

    struct Click { int X; int64_t Length; int W; int64_t Pos; };
    const Click Clicks[] = {
        {0, 10584000, 555, 0},
        {277, 10584000, 555, 5282464},
        {555, 10584000, 555, 10584000},
        {600, 10584000, 555, 10584000},  // on the frame: at most the length
        {-4, 10584000, 555, 0},
        {100, 0, 555, 0},                // empty stream
        {100, 10584000, 0, 0},           // no width
        {100, 10584000, -3, 0},
        {300, 400, 555, 216},            // shorter than the width: still where clicked
    };
    for (const Click &C : Clicks)
        EXPECT_EQ(WaveClickPos(C.X, C.Length, C.W), C.Pos) << C.X << " " << C.Length << " " << C.W;
}

class GainTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dir.InstallLanguageFiles();
        ASSERT_TRUE(LoadTransTable(QStringLiteral("en")));
    }
    void TearDown() override { ResetTextsForTests(); }
    TProgramDir Dir;
};

TEST_F(GainTest, TrackLabelAndProposal) {
    const QLocale C(QLocale::C), De(QLocale::German);
    EXPECT_DOUBLE_EQ(GainOfTrack(33), 3.3);
    EXPECT_DOUBLE_EQ(GainOfTrack(-100), -10.0);
    EXPECT_EQ(TrackOfGain(3.3), 33);
    EXPECT_EQ(TrackOfGain(-3.3), -33);
    EXPECT_EQ(TrackOfGain(12.5), 100);
    EXPECT_EQ(TrackOfGain(-40), -100);
    EXPECT_EQ(GainText(3.3, C), QStringLiteral("+3.3 dB"));
    EXPECT_EQ(GainText(-12.25, C), QStringLiteral("-12.3 dB"));
    EXPECT_EQ(GainText(0, C), QStringLiteral("0.0 dB"));
    EXPECT_EQ(GainText(-0.04, C), QStringLiteral("0.0 dB"));
    EXPECT_EQ(GainText(1.5, De), QStringLiteral("+1,5 dB"));
    EXPECT_EQ(GainFigure(-1234.5, De), QStringLiteral("-1234,5"));
    EXPECT_TRUE(GainChanged(0.1, 0));
    EXPECT_FALSE(GainChanged(-2.5, -2.5));

    struct Row { double Target, Lufs, Gain, Proposed; };
    const Row Rows[] = {
        {-16, -19.3, 0, 3.3},
        {-16, -16.04, 0, 0},      // both -16.0: the gain stays
        {-16, -12.0, 1.5, -2.5},
        {-23, -9.96, -2, -15.0},
    };
    for (const Row &R : Rows)
        EXPECT_NEAR(ProposedGain(R.Target, R.Lufs, R.Gain), R.Proposed, 1e-9) << R.Lufs;
}

TEST_F(GainTest, SetGainOfferAndHint) {
    const QLocale C(QLocale::C);
    TSetGainState S = SetGainState(-19.3, 0, -16, false, C);
    EXPECT_TRUE(S.Enabled);
    EXPECT_EQ(S.Hint, QStringLiteral("Measured -19.3 LUFS, target -16 LUFS: set gain +3.3 dB"));
    S = SetGainState(-16.04, 0, -16, false, C);
    EXPECT_FALSE(S.Enabled);
    // Voice tracks and messages never get a gain.
    EXPECT_FALSE(SetGainState(-19.3, 0, -16, true, C).Enabled);
    // Not measured: nothing offered, and it says why.
    S = SetGainState(LufsNotMeasured, 0, -16, false, C);
    EXPECT_FALSE(S.Enabled);
    EXPECT_EQ(S.Hint, Tr(QStringLiteral("Tags-Gain-Unclear")));
}

TEST_F(GainTest, FullScreenRule) {
    EXPECT_FALSE(WaveFullMayToggle(false));
    EXPECT_TRUE(WaveFullMayToggle(true));
    EXPECT_EQ(WaveFullText(true), Tr(QStringLiteral("FS-On")));
    EXPECT_EQ(WaveFullText(false), Tr(QStringLiteral("FS-Off")));
    EXPECT_TRUE(WaveFullRebuild(true));
    EXPECT_FALSE(WaveFullRebuild(false));
    EXPECT_TRUE(WaveFullLeaveAfterKey(true, false));
    EXPECT_FALSE(WaveFullLeaveAfterKey(true, true));
    EXPECT_FALSE(WaveFullLeaveAfterKey(false, false));
}
