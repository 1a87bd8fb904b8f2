// The tempo of a click track, the seconds looked at, and the texts.
#include "analysisfixtures.h"
#include "library/analysis/bpmdetect.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Bpm, ClickTrackAt120) {
    QTemporaryDir Dir;
    const QString Wav = Dir.filePath(QStringLiteral("click120.wav")), Mp3 = Dir.filePath(QStringLiteral("click120.mp3"));
    ASSERT_TRUE(MakeClickTrack(Wav, 120, 40));
    ASSERT_TRUE(EncodeFixture(Wav, Mp3));
    for (const QString &F : {Wav, Mp3}) {
        const TBpmResult R = DetectBpm(F, BpmAnalysisSeconds(40));
        ASSERT_TRUE(R.Ok) << R.Error.toStdString();
        EXPECT_NEAR(R.Bpm, 120.0, 1.0) << F.toStdString();
        EXPECT_NEAR(R.Text.toInt(), 120, 1);
    }
    // Another tempo, so a detector stuck on one figure shows.
    const QString Wav90 = Dir.filePath(QStringLiteral("click90.wav"));
    ASSERT_TRUE(MakeClickTrack(Wav90, 90, 40));
    EXPECT_NEAR(DetectBpm(Wav90, 40).Bpm, 90.0, 1.0);
}

TEST(Bpm, SecondsLookedAtAndFailures) {
    EXPECT_DOUBLE_EQ(BpmAnalysisSeconds(90), 90);   // a 90 s file in full
    EXPECT_DOUBLE_EQ(BpmAnalysisSeconds(600), 180); // a 10-minute file for 180 s
    EXPECT_DOUBLE_EQ(BpmAnalysisSeconds(0), 0);
    EXPECT_DOUBLE_EQ(BpmAnalysisSeconds(-3), 0);
    EXPECT_EQ(BpmText(119.6), QStringLiteral("120"));
    EXPECT_EQ(BpmText(87.4), QStringLiteral("87"));
    EXPECT_TRUE(BpmText(0).isEmpty());
    EXPECT_TRUE(BpmText(std::nan("")).isEmpty());

    QTemporaryDir Dir;
    // Silence has no tempo; a missing file cannot be read; both say so.
    const QString Silence = Dir.filePath(QStringLiteral("silence.wav"));
    ASSERT_TRUE(MakeSilence(Silence, 44100, 10));
    TBpmResult R = DetectBpm(Silence, 10);
    EXPECT_FALSE(R.Ok);
    EXPECT_TRUE(R.Text.isEmpty());
    R = DetectBpm(Dir.filePath(QStringLiteral("missing.mp3")), 10);
    EXPECT_FALSE(R.Ok);
    EXPECT_FALSE(R.Error.isEmpty());
    std::atomic<bool> Abort{true};
    EXPECT_FALSE(DetectBpm(Silence, 10, &Abort).Ok);
}
