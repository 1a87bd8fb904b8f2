/*
 * Checks the shared helpers: version comparison, the delta rule, the backup folder, stored
 * passwords and the process count. The password tests run from ProtectText and UnprotectText up to
 * ReadProtected and WriteProtected, which keep the sealed text in an ini file. They depend on a
 * key file whose path is process-wide state, and some of them move it to provoke a failure. A
 * failed protect or unprotect shows as an empty string, which must never replace a stored value.
 */
#include "core/kvxshared.h"
#include "platform/inifile.h"
#include "platform/protect.h"
#include "support/testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

TEST(Versions, CompareTable) {
    struct Case {
        const char *A, *B;
        bool Newer;
    };
    const Case cases[] = {
        {"1.2.3.010", "1.2.3.9", true}, {"1.2.3.4", "1.2.3.4", false}, {"1.2", "1.2.0.1", false},
        {"1.3", "1.2.9.999", true},     {"2.10", "2.9", true},         {"2.1", "2.1.0.000", false},
        {"1.0.0.0.9", "1.0.0.0", false}, {"x.y", "0.0.0.1", false},    {"", "", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsNewerVersion(c.A, c.B), c.Newer) << c.A << " vs " << c.B;
    EXPECT_EQ(VersionPart(" 7 .b", 0), 7);
    EXPECT_EQ(VersionPart(" 7 .b", 1), 0);
    EXPECT_EQ(VersionPart("1.2", -1), 0);
    EXPECT_EQ(VersionPart("1.2", 5), 0);
}

TEST(Versions, OwnVersionHasFourPartsWithThreeDigitBuild) {
    const QString v = OwnVersion();
    const QStringList parts = v.split('.');
    ASSERT_EQ(parts.size(), 4) << v.toStdString();
    EXPECT_GE(parts[3].size(), 3);
    EXPECT_FALSE(IsNewerVersion(v, v));
}

// The first value minus the second is added to the third, to one decimal: 2.04 - 2.0 adds 0.04,
// which is lost and leaves 5.0, while 2.06 - 2.0 gives 5.1.
TEST(ApplyDelta, Table) {
    EXPECT_DOUBLE_EQ(ApplyDelta(2.04, 2.0, 5.0), 5.0);
    EXPECT_NEAR(ApplyDelta(2.5, 2.0, 5.0), 5.5, 1e-9);
    EXPECT_NEAR(ApplyDelta(2.06, 2.0, 5.0), 5.1, 1e-9);
    EXPECT_DOUBLE_EQ(ApplyDelta(1.0, 1.0, 3.333), 3.333); // unchanged, not rounded
}

TEST(Folders, BackupDirIsNextToTheExecutable) {
    TProgramDir pd;
    EXPECT_EQ(BackupDir(), pd.Dir() + "/Backups");
}

class Protection : public ::testing::Test {
protected:
    TProgramDir pd;
};

TEST_F(Protection, RoundTripAndKeyFileIsPrivate) {
    const QString secret = QString::fromUtf8("pä$$ w&rd#+%");
    const QString sealed = ProtectText(secret);
    ASSERT_FALSE(sealed.isEmpty());
    EXPECT_FALSE(sealed.contains("w&rd"));
    EXPECT_EQ(UnprotectText(sealed), secret);
    EXPECT_NE(ProtectText(secret), sealed); // a fresh nonce each time
    struct stat st{};
    // The key file exists by now because the ProtectText calls above needed a key.
    ASSERT_EQ(::stat(QFile::encodeName(Protect::KeyFilePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(ProtectText("").isEmpty());
    EXPECT_TRUE(UnprotectText("").isEmpty());
}

TEST_F(Protection, ForeignOrDamagedValuesDoNotUnprotect) {
    const QString sealed = ProtectText("secret");
    QByteArray raw = QByteArray::fromBase64(sealed.toLatin1());
    // Flips one bit of the raw bytes and encodes them again, so the text is still valid base64 and
    // the refusal must come from the check on the content.
    raw[raw.size() - 1] = char(raw[raw.size() - 1] ^ 1);
    EXPECT_TRUE(UnprotectText(QString::fromLatin1(raw.toBase64())).isEmpty());
    EXPECT_TRUE(UnprotectText("not base64 !").isEmpty());
    EXPECT_TRUE(UnprotectText("c2hvcnQ=").isEmpty());
    // Another user's key: same text, other key file.
    Protect::SetKeyFilePathForTests(pd.File("key/other.key"));
    // The sealed text is undamaged here; only the key differs.
    EXPECT_TRUE(UnprotectText(sealed).isEmpty());
}

TEST_F(Protection, ReadProtectedTable) {
    TIniFile ini(pd.File("Servers.ini"));
    // Missing key: default, file untouched.
    EXPECT_EQ(ReadProtected(ini, "Server:Standard", "FTP-Pass", "dflt"), "dflt");
    EXPECT_FALSE(ini.ValueExists("Server:Standard", "FTP-Pass"));

    // Plain text from an older setup: returned and rewritten protected.
    ini.WriteString("Server:Standard", "FTP-Pass", "plain pw");
    EXPECT_EQ(ReadProtected(ini, "Server:Standard", "FTP-Pass", ""), "plain pw");
    // A second TIniFile on the same path shows that the rewrite reached the file and not just the
    // object in use.
    const QString stored = TIniFile(pd.File("Servers.ini")).ReadString("Server:Standard", "FTP-Pass", "");
    EXPECT_NE(stored, "plain pw");
    EXPECT_EQ(UnprotectText(stored), "plain pw");
    // This read takes the other path: the value is now sealed and has to be unprotected.
    EXPECT_EQ(ReadProtected(ini, "Server:Standard", "FTP-Pass", ""), "plain pw");

    // Written protected by the writer helper.
    ASSERT_TRUE(WriteProtected(ini, "Server:Standard", "SQL-Pass", "db pw"));
    EXPECT_EQ(ReadProtected(ini, "Server:Standard", "SQL-Pass", ""), "db pw");
}

TEST_F(Protection, FailureNeverBlanksTheStoredValue) {
    TIniFile ini(pd.File("Servers.ini"));
    ini.WriteString("Server:Standard", "Boss-Pass", "old plain");
    // No usable key: the key file's folder cannot be created.
    Protect::SetKeyFilePathForTests("/proc/kalvora-none/protect.key");
    EXPECT_TRUE(ProtectText("x").isEmpty());
    // The plain text is still returned although it cannot be sealed; writing back the empty result
    // of ProtectText would lose the password.
    EXPECT_EQ(ReadProtected(ini, "Server:Standard", "Boss-Pass", ""), "old plain");
    EXPECT_EQ(ini.ReadString("Server:Standard", "Boss-Pass", ""), "old plain");
    EXPECT_FALSE(WriteProtected(ini, "Server:Standard", "Boss-Pass", "new"));
    EXPECT_EQ(ini.ReadString("Server:Standard", "Boss-Pass", ""), "old plain");
}

TEST_F(Protection, KeyFileReadableByOthersIsRefused) {
    // The first call creates the key file, which the chmod below needs.
    ASSERT_FALSE(ProtectText("x").isEmpty());
    ::chmod(QFile::encodeName(Protect::KeyFilePath()).constData(), 0644);
    Protect::SetKeyFilePathForTests(Protect::KeyFilePath()); // drop the cached key
    EXPECT_TRUE(ProtectText("x").isEmpty());
}

TEST(Processes, CountFindsThisTestAndStopAtFirst) {
    QStringList all;
    ListProcesses(&all);
    ListProcesses(nullptr);
    EXPECT_FALSE(all.isEmpty());
    const QString self = QFile::symLinkTarget("/proc/self/exe");
    // Other copies of this test may be running, so the full path is only sure to match at least
    // once.
    EXPECT_GE(CountProcesses(self, true, false), 1);
    // Stopping at the first match makes the count exactly 1 however many run; the upper-case name
    // shows that case is ignored.
    EXPECT_EQ(CountProcesses(QFileInfo(self).fileName().toUpper(), false, true), 1);
    EXPECT_EQ(CountProcesses("/no/such/program", true, false), 0);
}
