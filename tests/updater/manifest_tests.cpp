/*
 * Checks the updater's path from a signed folder to a started Update, working on real files in
 * temporary directories. A folder is signed into a manifest and a signature, both are loaded and
 * verified into a TManifest, and its entries then decide which files match and may be copied.
 * Installation is driven through a replaceable rename function so that a failure can be placed at
 * a chosen step, and the hand-over is tested with shell scripts standing in for Update. The
 * signing key, the signing tool and the updater program come from the environment variables
 * KV_TEST_UPDATE_KEY, KV_SIGN_BIN and KV_UPDATER_BIN. Signatures made with that key must verify
 * under the built-in public key, so the test build and the key file have to belong together.
 */
#include "updater/manifest/updhandover.h"
#include "updater/manifest/updinstall.h"
#include "updater/manifest/updstart.h"
#include "updfixture.h"

#include <QTemporaryDir>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using namespace upd;

// A safe name is a single path component: spaces and a leading dot pass, while both kinds of
// slash, the empty name, the two dot names and a line break are refused.
TEST(UpdManifestNames, OnlyPlainNamesPass) {
    const struct {
        const char *Name;
        bool Safe;
    } cases[] = {
        {"Kalvora", true}, {"plug in.so", true}, {".hidden", true}, {"", false}, {".", false}, {"..", false},
        {"a/b", false}, {"a\\b", false}, {"..\\..\\etc", false}, {"x\ny", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UpdManifest::SafeName(QString::fromUtf8(c.Name)), c.Safe) << c.Name;
    // Kept out of the table because its names are C strings: fromUtf8 would stop at the zero
    // character and test just "a".
    EXPECT_TRUE(UpdManifest::SafeName(QString("a") + QChar(0) + "b") == false);
    EXPECT_TRUE(UpdManifest::SafeRelativePath("plugins/new.bin"));
    // One ".." after "plugins" would still end inside the folder, the second climbs out of it.
    EXPECT_FALSE(UpdManifest::SafeRelativePath("plugins/../../x"));
    EXPECT_FALSE(UpdManifest::SafeRelativePath("/etc/passwd"));
    // An empty component between two slashes is refused too, so a path has one spelling in a
    // manifest.
    EXPECT_FALSE(UpdManifest::SafeRelativePath("plugins//x"));
}

// Gives each test a freshly signed folder with a program and a plug-in in a subfolder. Tests may
// damage the files freely, since the next test gets its own directory.
class UpdManifestSigned : public ::testing::Test {
protected:
    void SetUp() override {
        // The program has to contain both the key line and the line of the release being signed,
        // because the tool refuses a folder whose program lacks either. Installed() + 1 must
        // therefore be the release SignFolder uses when none is given.
        ASSERT_TRUE(Write(D.filePath("Kalvora"), "new program " + TestKeyLine() + UpdManifest::ReleaseLine(Installed() + 1)));
        ASSERT_TRUE(Write(D.filePath("plugins/a.so"), "plug-in"));
        QString out;
        ASSERT_TRUE(SignFolder(D.path(), &out)) << out.toStdString();
    }
    // Takes the way a real reader takes: both files are read from disk and the signature is
    // checked with the built-in key. On failure the tests expect M to hold no entries.
    bool Load(UpdManifest::TManifest &M, QString &Err) {
        return UpdManifest::LoadVerified(ManifestOf(D.path()), SignatureOf(D.path()), UpdManifest::BuiltInPublicKey(),
                                         M, Err);
    }
    // Must stay declared before D, which is built from its path: members are initialised in the
    // order of their declaration.
    QTemporaryDir Dir;
    QDir D{Dir.path()};
};

TEST_F(UpdManifestSigned, ListsEveryFileAndVerifiesThem) {
    UpdManifest::TManifest m;
    QString err;
    ASSERT_TRUE(Load(m, err)) << err.toStdString();
    ASSERT_EQ(m.Entries.size(), 2);
    ASSERT_TRUE(m.Find("Kalvora"));
    ASSERT_TRUE(m.Find("plugins/a.so"));
    // 12 is the length of "new program " with its trailing space; the key line and the release
    // line make up the rest of the file.
    EXPECT_EQ(m.Find("Kalvora")->Size, 12 + TestKeyLine().size() + UpdManifest::ReleaseLine(Installed() + 1).size());
    EXPECT_TRUE(UpdManifest::FileMatches(D.filePath("Kalvora"), *m.Find("Kalvora"), err));
    EXPECT_TRUE(UpdManifest::FileMatches(D.filePath("plugins/a.so"), *m.Find("plugins/a.so"), err));
    // the same size with other content fails, and so does another size
    ASSERT_TRUE(Write(D.filePath("Kalvora"), "NEW program " + TestKeyLine() + UpdManifest::ReleaseLine(Installed() + 1)));
    EXPECT_FALSE(UpdManifest::FileMatches(D.filePath("Kalvora"), *m.Find("Kalvora"), err));
    ASSERT_TRUE(Write(D.filePath("plugins/a.so"), "plug-in!"));
    EXPECT_FALSE(UpdManifest::FileMatches(D.filePath("plugins/a.so"), *m.Find("plugins/a.so"), err));
}

// The manifest and its signature are read as the plain files they name, by
// Update and by the program's check at its start alike: a named pipe is
// refused at once (it would keep the reader waiting), a link is not followed
// even to the signed file itself.
TEST_F(UpdManifestSigned, OnlyPlainFilesAreRead) {
    const struct {
        const char *Name;
        bool Manifest; // else the signature
        bool Pipe;     // else a link to the signed file
    } cases[] = {{"the manifest a named pipe", true, true},
                 {"the manifest a link", true, false},
                 {"the signature a named pipe", false, true},
                 {"the signature a link", false, false}};
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = c.Manifest ? ManifestOf(D.path()) : SignatureOf(D.path());
        // The genuine file is kept outside the folder unchanged, so the link leads to correctly
        // signed content and can be refused for being a link alone.
        const QString moved = outside.filePath(QFileInfo(file).fileName());
        ASSERT_TRUE(QFile::rename(file, moved));
        // mkfifo reports success with 0, link with true; the comparison brings both to one bool.
        ASSERT_TRUE(c.Pipe ? ::mkfifo(QFile::encodeName(file).constData(), 0600) == 0 : QFile::link(moved, file));
        UpdManifest::TManifest m;
        QString err;
        EXPECT_FALSE(Load(m, err));
        EXPECT_TRUE(err.contains("not a plain file")) << err.toStdString();
        EXPECT_TRUE(m.Entries.isEmpty());
        // Removes the pipe or the link itself, not the file the link leads to. It has to go first
        // because QFile::rename does not replace an existing file.
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(QFile::rename(moved, file));
    }
    // With the real files back, loading works again, which shows that the refusals above came from
    // the substitutes and not from damage done by the moves.
    UpdManifest::TManifest m;
    QString err;
    EXPECT_TRUE(Load(m, err)) << err.toStdString();
}

TEST_F(UpdManifestSigned, AnyChangeToManifestOrSignatureIsRefused) {
    const QByteArray text = Read(ManifestOf(D.path()));
    const QByteArray sig = Read(SignatureOf(D.path()));
    QString err;
    ASSERT_TRUE(UpdManifest::VerifySignature(text, sig, UpdManifest::BuiltInPublicKey(), err));

    QByteArray changedText = text;
    // Flips the lowest bit of one byte near the end, so the text keeps its length and differs in a
    // single character.
    changedText[text.size() - 3] = changedText[text.size() - 3] ^ 1;
    // The signature is stored as hex text. It is decoded before the flip and encoded again
    // afterwards, so the changed one is still well-formed hex and has to fail in the signature
    // check itself.
    QByteArray changedSig = QByteArray::fromHex(sig.trimmed());
    changedSig[5] = changedSig[5] ^ 1;
    QByteArray otherPub, otherSec;
    ASSERT_TRUE(UpdManifest::GenerateKeyPair(otherPub, otherSec));

    EXPECT_FALSE(UpdManifest::VerifySignature(changedText, sig, UpdManifest::BuiltInPublicKey(), err));
    EXPECT_FALSE(UpdManifest::VerifySignature(text, changedSig.toHex(), UpdManifest::BuiltInPublicKey(), err));
    EXPECT_FALSE(UpdManifest::VerifySignature(text, sig, otherPub, err));
    EXPECT_FALSE(UpdManifest::VerifySignature(text, QByteArray(), UpdManifest::BuiltInPublicKey(), err));
    // signed by another key
    EXPECT_FALSE(UpdManifest::VerifySignature(text, UpdManifest::SignText(text, otherSec), UpdManifest::BuiltInPublicKey(), err));

    // The old signature stays on disk beside the changed text. A caller that overlooks the false
    // result must still find no entries to work on.
    ASSERT_TRUE(Write(ManifestOf(D.path()), changedText));
    UpdManifest::TManifest m;
    EXPECT_FALSE(Load(m, err));
    EXPECT_TRUE(m.Entries.isEmpty());
}

// Parse is called directly, without a signature: the path rules belong to parsing, so a correctly
// signed manifest is held to them as well.
TEST(UpdManifestParse, SignedTraversalPathsAreStillRefused) {
    // 64 hex digits have the shape of a SHA-256 sum, so the lines below can fail only for their
    // path.
    const QByteArray hash(64, 'a');
    const QByteArray lines[] = {
        "../Kalvora", "/etc/passwd", "a/../../b", "a\\b", "",
    };
    for (const QByteArray &path : lines) {
        // An entry is the hash, the size and the path, separated by single spaces. The empty path
        // gives a line that ends right after "3 ".
        const QByteArray text = "KVUPDATE 2\nrelease 1.0.0.2\n" + hash + " 3 " + path + "\n";
        UpdManifest::TManifest m;
        QString err;
        EXPECT_FALSE(UpdManifest::Parse(text, m, err)) << path.constData();
    }
    UpdManifest::TManifest m;
    QString err;
    // Two entries for one path are refused even when hash and size agree.
    EXPECT_FALSE(UpdManifest::Parse("KVUPDATE 2\nrelease 2\n" + hash + " 3 a\n" + hash + " 3 a\n", m, err)) << "twice";
    EXPECT_FALSE(UpdManifest::Parse(hash + " 3 a\n", m, err)) << "no header";
    // Everything after the second space is the path, so "a b/c d" keeps its own spaces.
    EXPECT_TRUE(UpdManifest::Parse("KVUPDATE 2\nrelease 2\n" + hash + " 3 a b/c d\n", m, err)) << err.toStdString();
    EXPECT_EQ(m.Entries.value(0).Path, "a b/c d");
}

TEST(UpdManifestTool, RefusesAFolderWithASymbolicLink) {
    QTemporaryDir dir;
    ASSERT_TRUE(Write(dir.filePath("Kalvora"), "x"));
    ASSERT_TRUE(QFile::link("/etc/passwd", dir.filePath("passwd")));
    QString out;
    EXPECT_FALSE(SignFolder(dir.path(), &out));
    // The refusal has to leave no manifest behind, not even one that lists just the ordinary
    // files.
    EXPECT_FALSE(QFile::exists(ManifestOf(dir.path())));
    EXPECT_TRUE(out.contains("refused")) << out.toStdString();
}

TEST(UpdManifestTool, RefusesAFolderWhoseProgramsDoNotCarryTheSigningKey) {
    // Has the full form of a key line, marker and 64 hex digits, but names a key other than the
    // signing one.
    const QByteArray otherKey = UpdManifest::KeyMarker() + QByteArray(64, 'a') + "\n";
    const struct {
        const char *What;
        const char *Name;
        QByteArray Content;
    } cases[] = {
        {"a program built without a key", "Kalvora", "built without a key KV-UPDATE-KEY:\n"},
        {"an updater built without a key", "Update", "no key at all"},
        {"a program trusting another key", "Kalvora", "other " + otherKey},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        QTemporaryDir dir;
        ASSERT_TRUE(Write(dir.filePath("Kalvora"), NewProgram("new")));
        ASSERT_TRUE(QFile::copy(qEnvironmentVariable("KV_UPDATER_BIN"), dir.filePath("Update")));
        // Shares the updater's name but lies in a subfolder and carries no key. The signing below
        // succeeds all the same, so the key is demanded of the Update at the top of the folder.
        ASSERT_TRUE(Write(dir.filePath("plugins/Update"), "not a program of the folder"));
        QString out;
        ASSERT_TRUE(SignFolder(dir.path(), &out)) << out.toStdString();   // the real Update carries the test key
        // The results of the successful signing are removed, so that their absence after the
        // refused one shows that nothing was written.
        ASSERT_TRUE(QFile::remove(ManifestOf(dir.path())));
        ASSERT_TRUE(QFile::remove(SignatureOf(dir.path())));
        // Removing first makes the replacement a new file instead of an overwrite of the copied
        // program with its permissions.
        QFile::remove(dir.filePath(c.Name));
        ASSERT_TRUE(Write(dir.filePath(c.Name), c.Content));
        EXPECT_FALSE(SignFolder(dir.path(), &out));
        EXPECT_TRUE(out.contains(QString(c.Name) + " does not carry the signing key")) << out.toStdString();
        EXPECT_FALSE(QFile::exists(ManifestOf(dir.path())));
        EXPECT_FALSE(QFile::exists(SignatureOf(dir.path())));
    }
}

// The release signed is the one the folder's program carries: a folder whose
// program names another release, or none, is never signed.
TEST(UpdManifestTool, RefusesAReleaseTheProgramDoesNotCarry) {
    // The release must be equal, not merely high enough: one step below and one step above the
    // signed release are both refused. A release of 0 makes NewProgram leave the line out.
    const struct {
        const char *What;
        QByteArray Program;
        bool Signed;
    } cases[] = {
        {"the program's own release", NewProgram("new"), true},
        {"an older program", NewProgram("new", Installed()), false},
        {"a newer program", NewProgram("new", Installed() + 2), false},
        {"a program without its release line", NewProgram("new", 0), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        QTemporaryDir dir;
        ASSERT_TRUE(Write(dir.filePath("Kalvora"), c.Program));
        QString out;
        EXPECT_EQ(SignFolder(dir.path(), &out, NextRelease()), c.Signed) << out.toStdString();
        EXPECT_EQ(QFile::exists(ManifestOf(dir.path())), c.Signed);
        if (!c.Signed) {
            EXPECT_TRUE(out.contains("Kalvora does not carry release " + NextRelease())) << out.toStdString();
        }
    }
}

TEST(UpdManifestRelease, VersionsPackIntoComparableNumbers) {
    const struct {
        const char *Text;
        bool Ok;
        const char *Normal;
    } cases[] = {
        {"1.0.0.2", true, "1.0.0.2"}, {"2", true, "2.0.0.0"}, {"1.2", true, "1.2.0.0"},
        {"65535.0.0.65535", true, "65535.0.0.65535"}, {"0.0.0.0", true, "0.0.0.0"},
        {"", false, ""}, {"1.2.3.4.5", false, ""}, {"1..2", false, ""}, {"1.65536", false, ""},
        {"-1", false, ""}, {"+1", false, ""}, {" 1", false, ""}, {"0x1", false, ""}, {"1.2.", false, ""},
        {"99999999999999999999", false, ""},
    };
    for (const auto &c : cases) {
        quint64 r = 7;
        EXPECT_EQ(UpdManifest::ParseRelease(c.Text, r), c.Ok) << c.Text;
        if (c.Ok) {
            EXPECT_EQ(UpdManifest::ReleaseText(r), c.Normal) << c.Text;
        }
    }
    quint64 a = 0, b = 0, c = 0;
    ASSERT_TRUE(UpdManifest::ParseRelease("1.9.65535.9", a));
    ASSERT_TRUE(UpdManifest::ParseRelease("1.10.0.0", b));
    ASSERT_TRUE(UpdManifest::ParseRelease("1.10.0.1", c));
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_GT(UpdManifest::OwnRelease(), 0u);
}

TEST_F(UpdManifestSigned, TheToolWritesFormatTwoWithTheRelease) {
    quint64 release = 0;
    ASSERT_TRUE(UpdManifest::ParseRelease("3.1.0.7", release));
    ASSERT_TRUE(Write(D.filePath("Kalvora"), "new program " + TestKeyLine() + UpdManifest::ReleaseLine(release)));
    QString out;
    ASSERT_TRUE(SignFolder(D.path(), &out, "3.1.0.7")) << out.toStdString();
    EXPECT_TRUE(out.contains("release 3.1.0.7")) << out.toStdString();
    EXPECT_TRUE(Read(ManifestOf(D.path())).startsWith("KVUPDATE 2\nrelease 3.1.0.7\n"));
    UpdManifest::TManifest m;
    QString err;
    ASSERT_TRUE(Load(m, err)) << err.toStdString();
    EXPECT_EQ(UpdManifest::ReleaseText(m.Release), "3.1.0.7");
    EXPECT_EQ(m.Entries.size(), 2);

    // a release is required, and must be a version
    for (const QString &bad : {QString(), QString("latest"), QString("0"), QString("1.2.3.4.5")}) {
        // The tool is stricter than ParseRelease, which accepts zero: 0 is the release a format 1
        // manifest is read as, so it is not one to sign.
        QProcess p;
        QStringList args{"sign", qEnvironmentVariable("KV_TEST_UPDATE_KEY"), D.path()};
        // A null string means the argument is left out altogether, which is a different call from
        // passing an empty one.
        if (!bad.isNull())
            args << bad;
        p.start(qEnvironmentVariable("KV_SIGN_BIN"), args);
        // Also false when the tool could not be started, so a missing tool is not mistaken for a
        // refusal by exit code.
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_NE(p.exitCode(), 0) << bad.toStdString();
    }
    // The refused runs must leave the earlier manifest and signature as they were: the folder
    // still loads as 3.1.0.7.
    ASSERT_TRUE(Load(m, err));
    EXPECT_EQ(UpdManifest::ReleaseText(m.Release), "3.1.0.7");
}

TEST(UpdManifestParse, FormatOneIsReadAsReleaseZeroAndFormatTwoNeedsItsRelease) {
    const QByteArray line = QByteArray(64, 'a') + " 3 Kalvora\n";
    UpdManifest::TManifest m;
    QString err;
    ASSERT_TRUE(UpdManifest::Parse("KVUPDATE 1\n" + line, m, err)) << err.toStdString();
    EXPECT_EQ(m.Release, 0u);
    EXPECT_EQ(m.Entries.size(), 1);
    ASSERT_TRUE(UpdManifest::Parse("KVUPDATE 2\nrelease 1.0.0.9\n" + line, m, err)) << err.toStdString();
    EXPECT_EQ(UpdManifest::ReleaseText(m.Release), "1.0.0.9");
    // In turn: no release line, an empty release, one that is no version, a header alone, and an
    // unknown format number.
    for (const QByteArray &bad : {QByteArray("KVUPDATE 2\n") + line, QByteArray("KVUPDATE 2\nrelease \n") + line,
                                  QByteArray("KVUPDATE 2\nrelease x\n") + line, QByteArray("KVUPDATE 2\n"),
                                  QByteArray("KVUPDATE 3\nrelease 1\n") + line}) {
        EXPECT_FALSE(UpdManifest::Parse(bad, m, err)) << bad.constData();
        EXPECT_EQ(m.Release, 0u);
        EXPECT_TRUE(m.Entries.isEmpty());
    }
    // A signed format-1 manifest still verifies, as release 0.
    QTemporaryDir dir;
    const QByteArray text = "KVUPDATE 1\n" + line;
    // The key file holds the secret key as hex text; trimming drops the line end before decoding.
    const QByteArray sec = QByteArray::fromHex(Read(qEnvironmentVariable("KV_TEST_UPDATE_KEY")).trimmed());
    ASSERT_TRUE(Write(dir.filePath("m"), text));
    ASSERT_TRUE(Write(dir.filePath("s"), UpdManifest::SignText(text, sec)));
    // Set to something else first, so that the 0 expected below must come from LoadVerified.
    m.Release = 5;
    ASSERT_TRUE(UpdManifest::LoadVerified(dir.filePath("m"), dir.filePath("s"), UpdManifest::BuiltInPublicKey(), m, err))
        << err.toStdString();
    EXPECT_EQ(m.Release, 0u);
}

namespace {
// Returns the nine permission bits, or -1 if the file cannot be examined, a value that no real
// mode can equal.
int ModeOf(const QString &Path) {
    struct stat st {};
    return ::stat(QFile::encodeName(Path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// Three files to install over a folder: one replaced program, one replaced
// file, one new file.
class UpdInstallAll : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WriteProgram(P("prog"), "old prog"));
        ASSERT_TRUE(Write(P("sub/data"), "old data"));
        // 0600 differs from the 0644 a newly added file gets, so the tests can tell a kept mode
        // from a default one.
        ASSERT_TRUE(QFile::setPermissions(P("sub/data"), QFile::ReadOwner | QFile::WriteOwner));
        Stage();
    }
    // Writes the three new files and the list that maps each to its target; the flag is true for
    // the program alone. Also called between rounds, because an installation may have moved staged
    // files away.
    void Stage() {
        ASSERT_TRUE(Write(P("stage/1"), "new prog"));
        ASSERT_TRUE(Write(P("stage/2"), "new data"));
        ASSERT_TRUE(Write(P("stage/3"), "new file"));
        Items = {{P("stage/1"), P("prog"), true}, {P("stage/2"), P("sub/data"), false}, {P("stage/3"), P("sub/new"), false}};
    }
    QString P(const QString &Rel) const { return Dir.filePath(Rel); }
    // The complete state before an installation: old contents, old modes, and no trace of the file
    // that did not exist before.
    void ExpectOld() {
        EXPECT_EQ(Read(P("prog")), "old prog");
        EXPECT_EQ(ModeOf(P("prog")), 0755);
        EXPECT_EQ(Read(P("sub/data")), "old data");
        EXPECT_EQ(ModeOf(P("sub/data")), 0600);
        EXPECT_FALSE(QFile::exists(P("sub/new")));
    }
    QTemporaryDir Dir;
    QList<UpdManifest::TInstallItem> Items;
};
} // namespace

TEST_F(UpdInstallAll, EveryFileInPlaceWithItsModeAndNoBackupLeft) {
    QString err;
    ASSERT_TRUE(UpdManifest::InstallAll(Items, err)) << err.toStdString();
    EXPECT_EQ(Read(P("prog")), "new prog");
    EXPECT_EQ(ModeOf(P("prog")), 0755);
    EXPECT_EQ(Read(P("sub/data")), "new data");
    // Neither this file nor sub/new is flagged as a program; they differ in that this one replaces
    // a file and takes over its mode, while the new one gets 0644.
    EXPECT_EQ(ModeOf(P("sub/data")), 0600);
    EXPECT_EQ(Read(P("sub/new")), "new file");
    EXPECT_EQ(ModeOf(P("sub/new")), 0644);
    // The staged files have been moved out, and old files set aside during the installation are
    // gone as well.
    EXPECT_EQ(QDir(P("stage")).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// Lets the first, second and third rename fail in turn. With failAt at 3, two renames really
// happen before the third reports an error, and everything must still read as before.
TEST_F(UpdInstallAll, ARenameThatFailsPutsEveryEarlierFileBack) {
    for (int failAt = 1; failAt <= Items.size(); ++failAt) {
        SCOPED_TRACE(failAt);
        int n = 0;
        QString err;
        EXPECT_FALSE(UpdManifest::InstallAll(Items, err, [&](const char *From, const char *To) {
            // n counts every call, also those that put files back, so exactly one call fails in a
            // round and the way back is not disturbed.
            if (++n == failAt) {
                // A real rename leaves its reason in errno, and the message checked below must
                // contain the text for this one.
                errno = ENOSPC;
                return -1;
            }
            return ::rename(From, To);
        }));
        EXPECT_TRUE(err.contains(QString::fromLocal8Bit(strerror(ENOSPC)))) << err.toStdString();
        ExpectOld();
        EXPECT_FALSE(err.contains("not put back")) << err.toStdString();
        // no backup of an old file is left behind
        for (const QString &f : QDir(P("stage")).entryList(QDir::Files))
            EXPECT_FALSE(f.endsWith(".old")) << f.toStdString();
        // Fills the stage again, so that the next round starts from the same files whatever this
        // one moved.
        Stage();
    }
}

TEST(UpdCopyVerified, OnlyTheExactListedBytesAreCopied) {
    QTemporaryDir dir;
    ASSERT_TRUE(Write(dir.filePath("src"), "new program"));
    UpdManifest::TEntry e;
    e.Path = "Kalvora";
    QString err;
    // Fills in hash and size from the real file, 11 bytes here, as a manifest entry would hold
    // them.
    ASSERT_TRUE(UpdManifest::HashFile(dir.filePath("src"), e.Sha256, e.Size));
    const QString to = dir.filePath("copy");
    EXPECT_EQ(UpdManifest::CopyVerified(dir.filePath("src"), to, e, err), UpdManifest::TCopyResult::Copied);
    EXPECT_EQ(Read(to), "new program");
    // The copy is for its owner alone, and executable.
    EXPECT_EQ(ModeOf(to), 0700);

    // Against the listed 11 bytes these have 12, 10, 11, 1048576 and 0. The one of equal size can
    // be told apart only by its hash.
    const struct {
        const char *What;
        QByteArray Data;
    } cases[] = {{"one byte more", "new program!"}, {"one byte less", "new progra"}, {"same size", "NEW program"},
                 {"much longer", QByteArray(1 << 20, 'x')}, {"empty", ""}};
    for (const auto &c : cases) {
        ASSERT_TRUE(Write(dir.filePath("src"), c.Data));
        EXPECT_EQ(UpdManifest::CopyVerified(dir.filePath("src"), to, e, err), UpdManifest::TCopyResult::Mismatch) << c.What;
        // In the first round the good copy from above still lies at this path, so a mismatch must
        // also leave no earlier copy that could be taken for the new one.
        EXPECT_FALSE(QFile::exists(to)) << c.What;
    }
    // A source that cannot be read is reported as Failed, apart from Mismatch, which means that
    // the content was read and is not the listed one.
    EXPECT_EQ(UpdManifest::CopyVerified(dir.filePath("missing"), to, e, err), UpdManifest::TCopyResult::Failed);
    EXPECT_FALSE(QFile::exists(to));
}

// The hand-over record is a plain file: a named pipe planted under its name
// is refused at once (no reader is waited for), and read as no record.
TEST(UpdHandOverRecord, ANamedPipeInItsPlaceIsRefusedWithoutWaiting) {
    QTemporaryDir dir;
    const QByteArray fifo = QFile::encodeName(dir.filePath(UpdManifest::HandOverName()));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    UpdManifest::THandOver h;
    h.Release = Installed() + 1;
    // Opening a pipe for writing can wait until a reader comes, so the call runs on a thread of
    // its own. std::launch::async is needed: a deferred call would not begin until get(), and
    // wait_for could never report it ready.
    auto written = std::async(std::launch::async, [&] {
        QString err;
        return UpdManifest::WriteHandOver(dir.path(), h, err);
    });
    const bool inTime = written.wait_for(std::chrono::seconds(1)) == std::future_status::ready;
    // A writer still waiting for a reader is let go, so that the test ends.
    const int reader = inTime ? -1 : ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
    // Checked without stopping the test, and after the reader was opened: get() below would wait
    // forever for a writer that is still stuck.
    EXPECT_TRUE(inTime);
    EXPECT_FALSE(written.get());
    if (reader >= 0)
        ::close(reader);
    UpdManifest::THandOver read;
    EXPECT_FALSE(UpdManifest::ReadHandOver(dir.path(), read));
    EXPECT_FALSE(UpdManifest::AddHandOverReason(dir.path(), "why"));
}

// Update's word that it took over comes on the pipe the program gives it, for
// the release handed over; without it (an Update that ends, answers something
// else or stays silent) Update is ended and reaped, and the reason is said.
TEST(UpdStart, OnlyUpdatesOwnLineForTheReleaseConfirmsTheHandOver) {
    // Each script plays Update and answers on descriptor 3. Those that sleep for 60 seconds
    // outlast the wait, so StartUpdate has to end them itself; the confirmed one is left running
    // and ends on its own.
    const quint64 release = Installed() + 1;
    const QByteArray line = UpdManifest::TakenOverLine(release);
    const struct {
        const char *What;
        QByteArray Script; // "$@" are Update's arguments
        bool Confirmed;
        const char *Why;
    } cases[] = {
        {"says it took over", "printf '" + line.trimmed() + "\\n' >&3\nsleep 0.2\n", true, ""},
        {"names another release",
         "printf '" + UpdManifest::TakenOverLine(release + 1).trimmed() + "\\n' >&3\nsleep 60\n", false,
         "answered something else"},
        {"ends at once", "exit 3\n", false, "ended before it took the update over (exit code 3)"},
        // Its checks refused the release: its reason, on the program's side too.
        {"refuses with its reason", "printf '" + UpdManifest::RefusedLine("the manifest is not signed").trimmed() +
                                        "\n' >&3\nexit 5\n",
         false, "Update did not take the update over: the manifest is not signed"},
        {"stays silent", "sleep 60\n", false, "did not take the update over within"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        QTemporaryDir dir;
        // Records its arguments and its process id, then does its part.
        ASSERT_TRUE(WriteProgram(dir.filePath("Update"), "#!/bin/sh\necho \"$@\" > args.txt\necho $$ > pid.txt\n" +
                                                             c.Script));
        UpdManifest::TUpdateCommand cmd;
        cmd.Program = dir.filePath("Update");
        cmd.Args = {"--pid", "1", "Kalvora"};
        // The scripts write args.txt and pid.txt to relative paths, so they are found below only
        // if Update is started in this directory.
        cmd.Dir = dir.path();
        cmd.Release = release;
        // Bounds the silent case to 1.5 seconds, while leaving the other scripts time to start and
        // answer.
        cmd.WaitMs = 1500;
        QString why;
        const std::optional<UpdManifest::TUpdateConfirmed> confirmed = UpdManifest::StartUpdate(cmd, why);
        EXPECT_EQ(confirmed.has_value(), c.Confirmed) << why.toStdString();
        if (confirmed) {
            EXPECT_EQ(confirmed->Release(), release);
        }
        EXPECT_TRUE(why.contains(c.Why)) << why.toStdString();
        // StartUpdate puts the descriptor and the release before the caller's own arguments, whose
        // order is kept. The script writes this file before it answers, so it is complete by now.
        EXPECT_EQ(Read(dir.filePath("args.txt")).trimmed(),
                  "--confirm-fd 3 --release " + UpdManifest::ReleaseText(release).toLatin1() + " --pid 1 Kalvora");
        // Not confirmed: ended, and no longer there.
        const QByteArray pid = Read(dir.filePath("pid.txt")).trimmed();
        // Without a process id the path below would be "/proc/" itself, which exists.
        ASSERT_FALSE(pid.isEmpty());
        if (!c.Confirmed) {
            // An ended process keeps its entry in /proc until its parent has waited for it, so a
            // missing entry shows that it was reaped as well as ended.
            EXPECT_FALSE(QFileInfo::exists("/proc/" + QString::fromLatin1(pid)));
        }
    }
    QString why;
    // A program that cannot be run at all gets a message of its own, apart from one that starts
    // and then ends early.
    UpdManifest::TUpdateCommand missing;
    missing.Program = "/nonexistent/Update";
    missing.Dir = "/";
    missing.Release = release;
    EXPECT_FALSE(UpdManifest::StartUpdate(missing, why));
    EXPECT_TRUE(why.startsWith("Update could not be started")) << why.toStdString();
}
