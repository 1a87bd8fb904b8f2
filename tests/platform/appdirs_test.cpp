#include "platform/appdirs.h"
#include "support/testsupport.h"

#include <QFile>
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
    EXPECT_TRUE(AppDirs::KalvoraTempDir().endsWith("/Orvanta/Kalvora"));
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
