#include "platform/appdirs.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

TEST(AppDirs, MainIniIsExecutablePathPlusIniNeverTheExecutable) {
    TProgramDir pd;
    EXPECT_EQ(AppDirs::MainIniPath(), pd.ExePath() + ".ini");
    EXPECT_NE(AppDirs::MainIniPath(), AppDirs::ExePath());
    EXPECT_EQ(AppDirs::ProgramDirSlash(), pd.Dir() + "/");
}

TEST(AppDirs, PrivateTempFolderIsOursWithMode0700) {
    TProgramDir pd;
    const QString dir = AppDirs::PrivateTempDir();
    ASSERT_FALSE(dir.isEmpty());
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(AppDirs::KalvoraTempDir().startsWith(dir + "/Orvanta/Kalvora/"));
}

// Two running instances of one user never share their temporary files: each
// has a folder of its own, named by its process; the folder of an instance
// that has ended is cleared at the next start, that of one still running is
// left alone.
TEST(AppDirs, EachRunningInstanceHasATemporaryFolderOfItsOwn) {
    TProgramDir pd;
    const QString parent = AppDirs::PrivateTempDir() + "/Orvanta/Kalvora";
    ASSERT_TRUE(QDir().mkpath(parent));
    // A process surely gone (the highest pid the kernel hands out is lower),
    // and one that runs (the first process of the system).
    const QString ended = parent + "/run-2147483646", running = parent + "/run-1";
    for (const QString &d : {ended, running}) {
        ASSERT_TRUE(QDir().mkpath(d));
        QFile f(d + "/playtrack.mp3");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString own = AppDirs::KalvoraTempDir();
    EXPECT_EQ(own, parent + "/run-" + QString::number(QCoreApplication::applicationPid()));
    EXPECT_TRUE(QFileInfo(own).isDir());
    EXPECT_FALSE(QFileInfo::exists(ended));
    EXPECT_TRUE(QFileInfo::exists(running + "/playtrack.mp3"));
    EXPECT_EQ(AppDirs::KalvoraTempDir(), own);
}

TEST(AppDirs, LoosePermissionsAreTightenedAndALinkIsRefused) {
    TProgramDir pd;
    const QString dir = AppDirs::PrivateTempDir();
    ::chmod(QFile::encodeName(dir).constData(), 0777);
    EXPECT_EQ(AppDirs::PrivateTempDir(), dir);
    struct stat st{};
    ::stat(QFile::encodeName(dir).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Someone put a link where our folder goes: do not follow it.
    QDir(dir).removeRecursively();
    QDir().mkpath(pd.File("elsewhere"));
    ASSERT_TRUE(QFile::link(pd.File("elsewhere"), dir));
    EXPECT_TRUE(AppDirs::PrivateTempDir().isEmpty());
}
