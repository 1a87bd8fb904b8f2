// The cue editor's background jobs: answers arrive on the window's thread,
// and an answer for a file no longer loaded or for a panel that has closed
// is dropped.
#include "analysisfixtures.h"
#include "library/analysis/tagtooljobs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {
// A request that waits until released (or broken off).
struct THeld {
    std::atomic<bool> Release{false}, Asked{false}, SawAbort{false};
    TServiceGet Get()
    {
        return [this](const QString &, const std::atomic<bool> *Abort) {
            Asked = true;
            while (!Release) {
                if (Abort && Abort->load()) {
                    SawAbort = true;
                    break;
                }
                QThread::msleep(2);
            }
            TServiceReply R;
            R.Replied = true;
            R.Status = 200;
            R.Body = R"({"recordings":[{"id":"1","first-release-date":"1980"}]})";
            return R;
        };
    }
};

TYearServices NoPauses()
{
    TYearServices S;
    S.PauseMs = S.RetryMs = 0;
    return S;
}

const TYearQuery Query{QStringLiteral("A"), QStringLiteral("T"), QString(), QString()};
} // namespace

TEST(TagToolJobs, AnswersArriveOnTheWindowsThread) {
    QTemporaryDir Dir;
    const QString Click = Dir.filePath(QStringLiteral("click.wav"));
    ASSERT_TRUE(MakeClickTrack(Click, 120, 20));
    TTagToolJobs Jobs;
    TBpmResult Bpm;
    TWaveAnalysis Wave;
    QThread *BpmThread = nullptr;
    int Answers = 0;
    ASSERT_NE(Jobs.StartBpm(Click, 20, [&](const TBpmResult &R) {
        Bpm = R;
        BpmThread = QThread::currentThread();
        ++Answers;
    }), 0u);
    EXPECT_TRUE(Jobs.Running(TTagJobKind::Bpm));
    // One BPM job at a time.
    EXPECT_EQ(Jobs.StartBpm(Click, 20, [&](const TBpmResult &) { ++Answers; }), 0u);
    ASSERT_NE(Jobs.StartWave(Click, [&](const TWaveAnalysis &A) {
        Wave = A;
        ++Answers;
    }), 0u);
    ASSERT_TRUE(WaitFor([&] { return Jobs.Pending() == 0; }, 60000));
    EXPECT_EQ(Answers, 2);
    EXPECT_EQ(BpmThread, QCoreApplication::instance()->thread());
    EXPECT_NEAR(Bpm.Bpm, 120, 1);
    EXPECT_TRUE(Wave.Ok);
    EXPECT_EQ(Wave.Frames, 20 * 44100);
    EXPECT_FALSE(Jobs.Running(TTagJobKind::Bpm));
}

TEST(TagToolJobs, AnswersForAnotherFileAreDropped) {
    TTagToolJobs Jobs;
    THeld Held;
    Jobs.SetServiceGet(Held.Get());
    int Answers = 0;
    ASSERT_NE(Jobs.StartYear(Query, NoPauses(), [&](const TYearResult &) { ++Answers; }), 0u);
    ASSERT_TRUE(WaitFor([&] { return bool(Held.Asked); }, 10000));
    // The presenter loads another file: the lookup is broken off, its answer dropped.
    Jobs.FileChanged();
    EXPECT_FALSE(Jobs.Running(TTagJobKind::Year));
    ASSERT_TRUE(WaitFor([&] { return Jobs.Pending() == 0; }, 10000));
    EXPECT_TRUE(Held.SawAbort);
    EXPECT_EQ(Answers, 0);

    // A newer waveform replaces an older one: only the newer answers.
    QTemporaryDir Dir;
    const QString A = Dir.filePath(QStringLiteral("a.wav")), B = Dir.filePath(QStringLiteral("b.wav"));
    ASSERT_TRUE(MakeSine(A, -20, 44100, 2, 30));
    ASSERT_TRUE(MakeSine(B, -20, 44100, 1, 2));
    QList<int> Channels;
    Jobs.StartWave(A, [&](const TWaveAnalysis &W) { Channels << W.Channels; });
    Jobs.StartWave(B, [&](const TWaveAnalysis &W) { Channels << W.Channels; });
    ASSERT_TRUE(WaitFor([&] { return Jobs.Pending() == 0; }, 60000));
    EXPECT_EQ(Channels, QList<int>{1});

    // A job started after the change answers as usual.
    Held.Release = true;
    TYearResult Got;
    ASSERT_NE(Jobs.StartYear(Query, NoPauses(), [&](const TYearResult &R) { Got = R; ++Answers; }), 0u);
    ASSERT_TRUE(WaitFor([&] { return Jobs.Pending() == 0; }, 10000));
    EXPECT_EQ(Answers, 1);
    EXPECT_EQ(Got.Year, QStringLiteral("1980"));
}

TEST(TagToolJobs, AClosedPanelGetsNoAnswer) {
    THeld Held;
    int Answers = 0;
    QElapsedTimer T;
    {
        auto *Jobs = new TTagToolJobs;
        Jobs->SetServiceGet(Held.Get());
        ASSERT_NE(Jobs->StartYear(Query, NoPauses(), [&](const TYearResult &) { ++Answers; }), 0u);
        ASSERT_TRUE(WaitFor([&] { return bool(Held.Asked); }, 10000));
        T.start();
        delete Jobs; // the panel closes while the request waits
    }
    EXPECT_LT(T.elapsed(), 5000);
    EXPECT_TRUE(Held.SawAbort);
    // Nothing arrives later either.
    Held.Release = true;
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(Answers, 0);

    // The same while the answer is already on its way to the closed panel.
    THeld Done;
    Done.Release = true;
    {
        TTagToolJobs Jobs;
        Jobs.SetServiceGet(Done.Get());
        Jobs.StartYear(Query, NoPauses(), [&](const TYearResult &) { ++Answers; });
        // Wait until the thread has finished, without handing the answer over.
        while (Jobs.Running(TTagJobKind::Year) && !Done.Asked)
            QThread::msleep(1);
    }
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(Answers, 0);
}
