// The list of takes waiting for their upload, as two program instances on
// one workstation share it: what each adds is kept whatever the other does
// at the same time; a list that cannot be written is reported.
#include "library/recorder/pendingtakes.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {
TPendingTake TakeIn(const QString &Folder, const QString &Name) {
    TPendingTake t;
    t.File = Folder + QLatin1Char('/') + Name;
    QFile f(t.File);
    if (f.open(QIODevice::WriteOnly))
        f.write("take");
    t.Name = QStringLiteral("VT - ") + Name;
    t.Dir = QStringLiteral("/VoiceTracks");
    t.Ext = QStringLiteral(".mp3");
    t.Frames = 44100;
    return t;
}
} // namespace

TEST(PendingTakes, TwoInstancesAddingAndRemovingAtOnceLoseNothing) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString folder = tmp.filePath(QStringLiteral("PendingTakes"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Takes that stand in the list before and are removed by the second
    // instance while the first adds.
    constexpr int N = 40;
    {
        TPendingTakes p(folder);
        for (int i = 0; i < N; ++i) {
            TPendingTake t = TakeIn(folder, QStringLiteral("old-%1.mp3").arg(i));
            ASSERT_TRUE(p.Add(t, false));
        }
    }
    std::atomic<int> failed{0};
    std::thread adder([&] {
        TPendingTakes p(folder);
        for (int i = 0; i < N; ++i) {
            TPendingTake t = TakeIn(folder, QStringLiteral("new-a-%1.mp3").arg(i));
            if (!p.Add(t, false))
                ++failed;
        }
    });
    std::thread other([&] {
        TPendingTakes p(folder);
        for (int i = 0; i < N; ++i) {
            TPendingTake t = TakeIn(folder, QStringLiteral("new-b-%1.mp3").arg(i));
            if (!p.Add(t, false))
                ++failed;
            p.Remove(folder + QStringLiteral("/old-%1.mp3").arg(i));
        }
    });
    adder.join();
    other.join();
    EXPECT_EQ(failed.load(), 0);
    QStringList listed, wanted;
    for (const TPendingTake &t : TPendingTakes(folder).Takes())
        listed << QFileInfo(t.File).fileName();
    for (int i = 0; i < N; ++i)
        wanted << QStringLiteral("new-a-%1.mp3").arg(i) << QStringLiteral("new-b-%1.mp3").arg(i);
    listed.sort();
    wanted.sort();
    EXPECT_EQ(listed, wanted) << listed.join(' ').toStdString();
}

TEST(PendingTakes, AListThatCannotBeWrittenIsReported) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // The folder is a file: nothing can be kept or listed there.
    const QString folder = tmp.filePath(QStringLiteral("PendingTakes"));
    {
        QFile f(folder);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    TPendingTake t = TakeIn(tmp.path(), QStringLiteral("take.mp3"));
    const QString was = t.File;
    TPendingTakes p(folder);
    EXPECT_FALSE(p.Add(t, true));
    EXPECT_EQ(t.File, was);
    EXPECT_TRUE(QFile::exists(was));
    EXPECT_FALSE(p.Add(t, false));
}

// Another instance holds the list's lock while the program ends: a change
// waits for it no longer than the end's bound, and a take it could not list
// is not moved (its entry, if any, still names where it is). Once the lock
// is free, the take is moved and listed as usual.
TEST(PendingTakes, AHeldLockIsWaitedForOnlyUntilTheEndsBound) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString folder = tmp.filePath(QStringLiteral("PendingTakes"));
    ASSERT_TRUE(QDir().mkpath(folder));
    TPendingTake t = TakeIn(tmp.path(), QStringLiteral("take.mp3"));
    const QString was = t.File;
    TPendingTakes p(folder);
    const TPendingTakes queued = p; // a copy made before the end, as a queued change holds it
    {
        QLockFile other(folder + QStringLiteral("/takes.json.lock"));
        ASSERT_TRUE(other.tryLock(0));
        p.GiveUpBy(QDeadlineTimer(300));
        TPendingTakes late = queued;
        QElapsedTimer spent;
        spent.start();
        EXPECT_FALSE(late.Add(t, true));
        // Without the end's bound the change waits its full lock wait (5 s).
        EXPECT_LT(spent.elapsed(), 4000);
        EXPECT_EQ(t.File, was);
        EXPECT_TRUE(QFile::exists(was));
        EXPECT_TRUE(p.Takes().isEmpty());
    }
    TPendingTakes next(folder);
    ASSERT_TRUE(next.Add(t, true));
    EXPECT_EQ(t.File, folder + QStringLiteral("/take.mp3"));
    EXPECT_FALSE(QFile::exists(was));
    ASSERT_EQ(next.Takes().size(), 1);
    EXPECT_EQ(next.Takes().first().File, t.File);
}
