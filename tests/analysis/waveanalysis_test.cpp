// One pass over a file gives the waveform's peaks and its loudness; the
// loudness agrees with ffmpeg's ebur128 filter, silence is not measured,
// and a file that cannot be read gives flat columns and no figure.
#include "analysisfixtures.h"
#include "library/analysis/gainmath.h"
#include "library/analysis/waveanalysis.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {
class WaveAnalysisTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }
    QString File(const QString &Name) const { return Dir.filePath(Name); }
    QTemporaryDir Dir;
};

bool IsCentrePoint(const TWaveForm &C, int H) { return C.Top == H / 2 && C.Bot == H - H / 2; }
} // namespace

TEST_F(WaveAnalysisTest, LoudnessAgreesWithFfmpeg) {
    struct Row { const char *Name; double Expected; };
    ASSERT_TRUE(MakeSine(File("sine-23.wav"), -23, 48000, 2, 20));
    ASSERT_TRUE(MakeSine(File("sine-30-mono.wav"), -30, 44100, 1, 12, 440));
    ASSERT_TRUE(MakeMusic(File("music.mp3"), 30));
    for (const char *Name : {"sine-23.wav", "sine-30-mono.wav", "music.mp3"}) {
        const double Theirs = FfmpegIntegratedLoudness(File(Name));
        ASSERT_TRUE(std::isfinite(Theirs)) << Name;
        const TWaveAnalysis A = AnalyseWave(File(Name));
        ASSERT_TRUE(A.Ok) << Name << ": " << A.Error.toStdString();
        ASSERT_TRUE(A.Measured) << Name;
        EXPECT_NEAR(A.Loudness, Theirs, 0.1) << Name;
        // With a gain the figure moves by the gain.
        EXPECT_NEAR(TagsLufsOf(A, 6.0), A.Loudness + 6.0, 1e-9) << Name;
    }
    // The -23 dBFS sine in both channels is -23 LUFS within the standard's
    // own tolerance.
    EXPECT_NEAR(AnalyseWave(File("sine-23.wav")).Loudness, -23.0, 0.1);
}

TEST_F(WaveAnalysisTest, SilenceAndUnreadableFilesAreNotMeasured) {
    ASSERT_TRUE(MakeSilence(File("silence.wav"), 44100, 5));
    const TWaveAnalysis S = AnalyseWave(File("silence.wav"));
    ASSERT_TRUE(S.Ok);
    EXPECT_FALSE(S.Measured);
    EXPECT_EQ(TagsLufsOf(S, 3.0), LufsNotMeasured);
    EXPECT_EQ(S.Frames, 5 * 44100);

    // Not audio, missing, no local copy: nothing is measured on a part of
    // anything, and the columns are the centre line.
    QFile F(File("text.mp3"));
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write("this is not audio at all\n");
    F.close();
    for (const QString &Path : {File("text.mp3"), File("missing.wav"), QString()}) {
        const TWaveAnalysis A = AnalyseWave(Path);
        EXPECT_FALSE(A.Ok) << Path.toStdString();
        EXPECT_FALSE(A.Measured);
        EXPECT_FALSE(A.Error.isEmpty());
        EXPECT_EQ(TagsLufsOf(A, 0), LufsNotMeasured);
        const TWaveColumns Cols = WaveColumns(A, TWaveArea{555, 104}, 0);
        ASSERT_EQ(Cols.size(), 555);
        for (const TWaveForm &C : Cols)
            ASSERT_TRUE(IsCentrePoint(C, 104));
    }
}

TEST_F(WaveAnalysisTest, HalfASecondOnAWideWaveform) {
    // 22050 frames at 64 frames per column fill the first 345 columns (the
    // last partly); the others are the centre point.
    ASSERT_TRUE(WriteSignalWav(File("half.wav"), 44100, 22050, 2));
    const TWaveAnalysis A = AnalyseWave(File("half.wav"));
    ASSERT_TRUE(A.Ok);
    EXPECT_EQ(A.Frames, 22050);
    const TWaveArea Area{555, 104};
    const TWaveColumns Cols = WaveColumns(A, Area, 0);
    ASSERT_EQ(Cols.size(), 555);
    for (int i = 0; i < 555; ++i)
        EXPECT_EQ(IsCentrePoint(Cols[i], Area.H), i >= 345) << "column " << i;
    // A paint box no wider than its frame, or without height: no columns.
    EXPECT_TRUE(WaveColumns(A, TWaveArea{0, 104}, 0).isEmpty());
    EXPECT_TRUE(WaveColumns(A, TWaveArea{555, 0}, 0).isEmpty());
    EXPECT_EQ(WaveColumns(A, TWaveArea{1, 104}, 0).size(), 1);
}

TEST_F(WaveAnalysisTest, MonoIsSymmetricAndGainDoublesThePeaks) {
    ASSERT_TRUE(MakeSine(File("mono.wav"), -12, 44100, 1, 3, 300));
    ASSERT_TRUE(MakeSine(File("stereo.wav"), -12, 44100, 2, 3, 300));
    const TWaveArea Area{300, 200};
    for (const char *Name : {"mono.wav", "stereo.wav"}) {
        const TWaveAnalysis A = AnalyseWave(File(Name));
        ASSERT_TRUE(A.Ok);
        const TWaveColumns Plain = WaveColumns(A, Area, 0), Louder = WaveColumns(A, Area, 6.0206);
        for (int i = 0; i < Area.W; ++i) {
            // -12 dBFS: a quarter of the half height, symmetric about the centre.
            EXPECT_NEAR(Area.Centre() - Plain[i].Top, 25, 1) << Name << " " << i;
            EXPECT_EQ(Plain[i].Top + Plain[i].Bot, Area.H) << Name << " " << i;
            EXPECT_NEAR(Area.Centre() - Louder[i].Top, 2 * (Area.Centre() - Plain[i].Top), 1) << Name << " " << i;
        }
        EXPECT_NEAR(TagsLufsOf(A, 6.0206) - TagsLufsOf(A, 0), 6.0206, 1e-9);
    }
    // Far beyond full scale the lines stop at the edges.
    const TWaveAnalysis A = AnalyseWave(File("stereo.wav"));
    for (const TWaveForm &C : WaveColumns(A, Area, 20)) {
        EXPECT_EQ(C.Top, 0);
        EXPECT_EQ(C.Bot, Area.H);
    }
}

TEST_F(WaveAnalysisTest, ABrokenOffAnalysisGivesNothing) {
    ASSERT_TRUE(MakeSine(File("tone.wav"), -20, 44100, 2, 2));
    std::atomic<bool> Abort{true};
    const TWaveAnalysis A = AnalyseWave(File("tone.wav"), &Abort);
    EXPECT_FALSE(A.Ok);
    EXPECT_FALSE(A.Measured);
    EXPECT_TRUE(A.PeakL.empty());
}
