// The trimmed file onto the file server: under a temporary name, checked,
// then renamed into place; a voice track replaces itself, a message's new
// name never replaces a file; nothing is left behind when it fails. Against
// a local folder, the rig's FTP server and its SFTP server.
#include "files/fetchedorigin.h"
#include "files/fileserver.h"
#include "files/ifilesession.h"
#include "files/serverfixture.h"
#include "files/serverwrite.h"
#include "library/analysis/trimupload.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {
// Runs each test once per server mode, given as the parameter. SetUp connects and makes a folder
// with a unique name, the tests work only inside it through the helpers, and TearDown empties and
// removes it.
class TrimUploadTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        const int Mode = GetParam();
        TFileServerSettings S;
        if (Mode == fmLocal) {
            // The folder must exist before the session is opened on it as its root.
            QDir().mkpath(Dir.File(QStringLiteral("root")));
            S.Mode = fmLocal;
            S.Host = Dir.File(QStringLiteral("root"));
            S.Roots = {{QStringLiteral("/"), QString(), Dir.File(QStringLiteral("root/"))}};
        } else if (Mode == fmSFTP) {
            KV_REQUIRE_RIG("KV_SFTP_PORT");
            // The server's host key has to be on file before Connect, which comes after this
            // branch.
            WriteKnownHosts(Dir, RigEnv("KV_SFTP_KNOWN_HOST") + QStringLiteral("\n"));
            S = RigSettings(fmSFTP, "KV_SFTP_PORT");
        } else {
            KV_REQUIRE_RIG("KV_FTP_PORT");
            S = RigSettings(fmPassive, "KV_FTP_PORT");
        }
        Session = CreateFileSession(S, TSessionOptions());
        ASSERT_TRUE(Session->Connect()) << Session->LastError().toStdString();
        QString Home;
        ASSERT_TRUE(Session->RealPath(QStringLiteral("."), Home));
        // A home of "/" is turned into an empty string, so the path becomes "/trim..." and not
        // "//trim..."; a home of "/home/u" gives "/home/u/trim...".
        Folder = (Home == QLatin1String("/") ? QString() : Home) + QLatin1Char('/') + UniqueName("trim");
        Session->MakeDir(Folder);
        Clear();
    }
    void TearDown() override
    {
        // googletest calls TearDown even when SetUp stopped early, and then there may be no
        // session yet.
        if (Session) {
            Clear();
            Session->RemoveDir(Folder);
        }
    }
    // Deletes the files directly in the folder, which must be empty before RemoveDir. A failed
    // listing is passed over here, while Names reports it as a test failure.
    void Clear()
    {
        TRemoteEntries E;
        if (Session->List(Folder, E))
            for (const TRemoteEntry &X : E)
                Session->DeleteFile(Folder + QLatin1Char('/') + X.Name);
    }
    QStringList Names()
    {
        TRemoteEntries E;
        EXPECT_TRUE(Session->List(Folder, E));
        QStringList N;
        for (const TRemoteEntry &X : E)
            N << X.Name;
        // Sorted so that comparisons do not depend on the order in which a server lists its files.
        N.sort();
        return N;
    }
    QString Local(const QString &Name, const QByteArray &Data)
    {
        const QString P = Dir.File(Name);
        EXPECT_TRUE(WriteFile(P, Data));
        return P;
    }
    QByteArray Fetch(const QString &Name)
    {
        const QString P = Dir.File(QStringLiteral("fetched"));
        // Every fetch uses the same local name; without this a failed download could leave the
        // previous file to be compared.
        QFile::remove(P);
        EXPECT_TRUE(Session->Download(Folder + QLatin1Char('/') + Name, P, nullptr));
        return ReadFile(P);
    }
    TProgramDir Dir;
    // Declared after Dir and so destroyed before it: in local mode the session's root lies inside
    // Dir.
    std::unique_ptr<IFileSession> Session;
    QString Folder;
};
} // namespace

TEST_P(TrimUploadTest, VoiceTrackReplacesItself) {
    // The new data is shorter than the old, so a leftover tail of the old file would show in the
    // comparison.
    const QByteArray Old = RandomBytes(300000, 1), New = RandomBytes(120000, 2);
    ASSERT_TRUE(Session->Upload(Local(QStringLiteral("old.mp3"), Old), Folder + QStringLiteral("/VT - x.mp3"), nullptr));
    // Replacing needs the origin of the file as it stands on the server, taken here just before
    // the upload; the tests for new names pass an empty TServerOrigin.
    const TTrimUploadResult R =
        TrimUpload(*Session, Local(QStringLiteral("kvx_vttrim.mp3"), New), Folder + QStringLiteral("/VT - x.mp3"),
                   Fetched(*Session, Folder + QStringLiteral("/VT - x.mp3")), {});
    ASSERT_TRUE(R.Ok) << R.Error.toStdString();
    EXPECT_EQ(Fetch(QStringLiteral("VT - x.mp3")), New);
    // Nothing is left beside it.
    EXPECT_EQ(Names(), QStringList{QStringLiteral("VT - x.mp3")});
}

TEST_P(TrimUploadTest, AMessagesNewNameNeverReplacesAFile) {
    const QByteArray Theirs = RandomBytes(5000, 3), Ours = RandomBytes(7000, 4);
    // The file there differs from the wanted name only in case, and "Hello.MP3" must still count
    // as taking "hello.mp3", even on a server that tells the two apart.
    ASSERT_TRUE(Session->Upload(Local(QStringLiteral("t.mp3"), Theirs), Folder + QStringLiteral("/Hello.MP3"), nullptr));
    const QString Work = Local(QStringLiteral("kvx_vttrim.mp3"), Ours);
    TTrimUploadResult R = TrimUpload(*Session, Work, Folder + QStringLiteral("/hello.mp3"), TServerOrigin(), {});
    EXPECT_FALSE(R.Ok);
    // Exists tells a taken name from other failures.
    EXPECT_TRUE(R.Exists);
    EXPECT_EQ(Fetch(QStringLiteral("Hello.MP3")), Theirs);
    EXPECT_EQ(Names(), QStringList{QStringLiteral("Hello.MP3")});
    // A free name is taken.
    R = TrimUpload(*Session, Work, Folder + QStringLiteral("/other.mp3"), TServerOrigin(), {});
    ASSERT_TRUE(R.Ok) << R.Error.toStdString();
    EXPECT_EQ(Fetch(QStringLiteral("other.mp3")), Ours);
    // The sort goes by character code, so the capital H comes before the small o.
    EXPECT_EQ(Names(), QStringList({QStringLiteral("Hello.MP3"), QStringLiteral("other.mp3")}));
}

TEST_P(TrimUploadTest, FailuresLeaveTheServerAsItWas) {
    const QByteArray Data = RandomBytes(4000, 5);
    ASSERT_TRUE(Session->Upload(Local(QStringLiteral("o.mp3"), Data), Folder + QStringLiteral("/VT - y.mp3"), nullptr));
    // A folder that does not exist.
    TTrimUploadResult R =
        TrimUpload(*Session, Local(QStringLiteral("w.mp3"), RandomBytes(100, 6)), Folder + QStringLiteral("/none/VT - y.mp3"), TServerOrigin(), {});
    EXPECT_FALSE(R.Ok);
    // An empty or missing work file is never uploaded.
    R = TrimUpload(*Session, Local(QStringLiteral("empty.mp3"), QByteArray()), Folder + QStringLiteral("/VT - y.mp3"),
                   Fetched(*Session, Folder + QStringLiteral("/VT - y.mp3")), {});
    EXPECT_FALSE(R.Ok);
    R = TrimUpload(*Session, Dir.File(QStringLiteral("missing.mp3")), Folder + QStringLiteral("/VT - y.mp3"),
                   Fetched(*Session, Folder + QStringLiteral("/VT - y.mp3")), {});
    EXPECT_FALSE(R.Ok);
    // Checked once after all three failures: the old content is intact and no temporary file
    // remains in the folder.
    EXPECT_EQ(Fetch(QStringLiteral("VT - y.mp3")), Data);
    EXPECT_EQ(Names(), QStringList{QStringLiteral("VT - y.mp3")});
}

INSTANTIATE_TEST_SUITE_P(Modes, TrimUploadTest, ::testing::Values(int(fmLocal), int(fmPassive), int(fmSFTP)),
                         [](const ::testing::TestParamInfo<int> &I) {
                             // Names the runs by mode, as in "VoiceTrackReplacesItself/Sftp";
                             // whatever is neither local nor SFTP, here fmPassive, becomes "Ftp".
                             // googletest requires these names to be unique.
                             return I.param == fmLocal ? std::string("Local")
                                    : I.param == fmSFTP ? std::string("Sftp")
                                                        : std::string("Ftp");
                         });
