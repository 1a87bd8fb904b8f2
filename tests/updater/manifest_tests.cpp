#include "updfixture.h"

#include <QTemporaryDir>

using namespace upd;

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
    EXPECT_TRUE(UpdManifest::SafeName(QString("a") + QChar(0) + "b") == false);
    EXPECT_TRUE(UpdManifest::SafeRelativePath("plugins/new.bin"));
    EXPECT_FALSE(UpdManifest::SafeRelativePath("plugins/../../x"));
    EXPECT_FALSE(UpdManifest::SafeRelativePath("/etc/passwd"));
    EXPECT_FALSE(UpdManifest::SafeRelativePath("plugins//x"));
}

class UpdManifestSigned : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Write(D.filePath("Kalvora"), "new program"));
        ASSERT_TRUE(Write(D.filePath("plugins/a.so"), "plug-in"));
        QString out;
        ASSERT_TRUE(SignFolder(D.path(), &out)) << out.toStdString();
    }
    bool Load(UpdManifest::TManifest &M, QString &Err) {
        return UpdManifest::LoadVerified(ManifestOf(D.path()), SignatureOf(D.path()), UpdManifest::BuiltInPublicKey(),
                                         M, Err);
    }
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
    EXPECT_EQ(m.Find("Kalvora")->Size, 11);
    EXPECT_TRUE(UpdManifest::FileMatches(D.filePath("Kalvora"), *m.Find("Kalvora"), err));
    EXPECT_TRUE(UpdManifest::FileMatches(D.filePath("plugins/a.so"), *m.Find("plugins/a.so"), err));
    // the same size with other content fails, and so does another size
    ASSERT_TRUE(Write(D.filePath("Kalvora"), "NEW program"));
    EXPECT_FALSE(UpdManifest::FileMatches(D.filePath("Kalvora"), *m.Find("Kalvora"), err));
    ASSERT_TRUE(Write(D.filePath("plugins/a.so"), "plug-in!"));
    EXPECT_FALSE(UpdManifest::FileMatches(D.filePath("plugins/a.so"), *m.Find("plugins/a.so"), err));
}

TEST_F(UpdManifestSigned, AnyChangeToManifestOrSignatureIsRefused) {
    const QByteArray text = Read(ManifestOf(D.path()));
    const QByteArray sig = Read(SignatureOf(D.path()));
    QString err;
    ASSERT_TRUE(UpdManifest::VerifySignature(text, sig, UpdManifest::BuiltInPublicKey(), err));

    QByteArray changedText = text;
    changedText[text.size() - 3] = changedText[text.size() - 3] ^ 1;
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

    ASSERT_TRUE(Write(ManifestOf(D.path()), changedText));
    UpdManifest::TManifest m;
    EXPECT_FALSE(Load(m, err));
    EXPECT_TRUE(m.Entries.isEmpty());
}

TEST(UpdManifestParse, SignedTraversalPathsAreStillRefused) {
    const QByteArray hash(64, 'a');
    const QByteArray lines[] = {
        "../Kalvora", "/etc/passwd", "a/../../b", "a\\b", "",
    };
    for (const QByteArray &path : lines) {
        const QByteArray text = "KVUPDATE 1\n" + hash + " 3 " + path + "\n";
        UpdManifest::TManifest m;
        QString err;
        EXPECT_FALSE(UpdManifest::Parse(text, m, err)) << path.constData();
    }
    UpdManifest::TManifest m;
    QString err;
    EXPECT_FALSE(UpdManifest::Parse("KVUPDATE 1\n" + hash + " 3 a\n" + hash + " 3 a\n", m, err)) << "twice";
    EXPECT_FALSE(UpdManifest::Parse(hash + " 3 a\n", m, err)) << "no header";
    EXPECT_TRUE(UpdManifest::Parse("KVUPDATE 1\n" + hash + " 3 a b/c d\n", m, err)) << err.toStdString();
    EXPECT_EQ(m.Entries.value(0).Path, "a b/c d");
}

TEST(UpdManifestTool, RefusesAFolderWithASymbolicLink) {
    QTemporaryDir dir;
    ASSERT_TRUE(Write(dir.filePath("Kalvora"), "x"));
    ASSERT_TRUE(QFile::link("/etc/passwd", dir.filePath("passwd")));
    QString out;
    EXPECT_FALSE(SignFolder(dir.path(), &out));
    EXPECT_FALSE(QFile::exists(ManifestOf(dir.path())));
    EXPECT_TRUE(out.contains("refused")) << out.toStdString();
}
