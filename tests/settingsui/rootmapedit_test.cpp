// The root-mapping rows: loading, the checks of the fields, save with the
// surplus keys removed, and the editor's controls.
#include "core/texts/status.h"
#include "platform/inifile.h"
#include "settings/ui/rootmapframe.h"
#include "support/testsupport.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Load and Save take the full section name, prefix included.
const QString kSec = QStringLiteral("Server:Studio");

// The INI file starts without a single key, so a test that loads at once gets the default row "/"
// with the drive root it passes in.
class RootMapEdit : public ::testing::Test {
protected:
    void SetUp() override { Ini = std::make_unique<TIniFile>(Dir.File(QStringLiteral("Servers.ini")), false); }
    TProgramDir Dir;
    TScriptedDialogs Dlg;
    std::unique_ptr<TIniFile> Ini;
};

// A letter followed by ":" gives that letter in upper case between slashes, "e:\Musik" becomes
// "/E/". A network path, a digit, a letter without ":" and "ä" all fall back to "/".
TEST_F(RootMapEdit, DriveLetterRoot) {
    const std::pair<const char *, const char *> cases[] = {
        {"e:\\Musik", "/E/"}, {"X:", "/X/"}, {"\\\\nas\\musik", "/"}, {"1:\\", "/"}, {"E", "/"}, {"", "/"}, {"ä:\\", "/"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TRootMapEditState::DriveLetterRoot(QString::fromUtf8(c.first)), QString::fromUtf8(c.second)) << c.first;
}

// Without numbered rows Load builds one row from the single keys. The host becomes its local root
// only in local mode, which the test turns on with "FTP-Passive" 4.
TEST_F(RootMapEdit, LoadsTheOlderLayoutAndRows) {
    Ini->WriteString(kSec, QStringLiteral("FTP-Root"), QStringLiteral("/radio/"));
    Ini->WriteString(kSec, QStringLiteral("FTP-Host"), QStringLiteral("/srv/radio"));
    TRootMapEditState s;
    s.Load(*Ini, kSec, QStringLiteral("E:\\"));
    ASSERT_EQ(s.Count(), 1);
    EXPECT_EQ(s.Rows()[0].FtpRoot, QStringLiteral("/radio/"));
    EXPECT_EQ(s.Rows()[0].DriveRoot, QStringLiteral("E:\\"));
    EXPECT_EQ(s.Rows()[0].LocalRoot, QString()); // not local mode: the host is no folder
    Ini->WriteInteger(kSec, QStringLiteral("FTP-Passive"), 4);
    s.Load(*Ini, kSec, QStringLiteral("E:\\"));
    EXPECT_EQ(s.Rows()[0].LocalRoot, QStringLiteral("/srv/radio/")); // read with its "/"
    // An empty part is left out together with its separator; the row "/M/  |  m:\Musik" in the
    // editor test has no third part.
    EXPECT_EQ(TRootMapEditState::LineText(s.Rows()[0]), QStringLiteral("/radio/  |  E:\\  |  /srv/radio/"));
}

TEST_F(RootMapEdit, ChecksOfAddUpdateAndDelete) {
    TRootMapEditState s;
    s.Load(*Ini, kSec, QStringLiteral("E:\\")); // "/" and "E:\"
    // An empty server root is made from the drive letter.
    auto r = s.Add(QString(), QStringLiteral("e:\\Jingles"), QString());
    EXPECT_TRUE(r.Done);
    EXPECT_EQ(s.Rows().last().FtpRoot, QStringLiteral("/E/"));
    // The drive root is kept as typed. Its closing separator is not added here but on saving.
    EXPECT_EQ(s.Rows().last().DriveRoot, QStringLiteral("e:\\Jingles"));
    // Select is the index of the row the list should move to, counted from 0: the new row follows
    // the default one.
    EXPECT_EQ(r.Select, 1);
    struct TCase {
        const char *Ftp, *Drive, *Key;
    } refused[] = {
        {"/Musik", "", "Set-Root-Empty-Spk"},
        {"  ", "  ", "Set-Root-Empty-Spk"},
        {"/e/", "F:\\", "Set-Root-Dup-Spk"},   // only the case differs
        {"/E", "F:\\", "Set-Root-Dup-Spk"},    // the same once its "/" is added
        {" /E/ ", "F:\\", "Set-Root-Dup-Spk"},
    };
    // The server root is trimmed, closed with "/" and compared without case, so "/E" and " /E/ "
    // both meet the existing "/E/". A missing drive root is refused too.
    for (const TCase &c : refused) {
        const auto a = s.Add(QLatin1String(c.Ftp), QLatin1String(c.Drive), QString());
        EXPECT_FALSE(a.Done) << c.Ftp;
        EXPECT_EQ(a.Key, QLatin1String(c.Key)) << c.Ftp;
    }
    EXPECT_EQ(s.Count(), 2);
    // Updating a row with its own server root is fine; with another's it is not.
    EXPECT_TRUE(s.Update(1, QStringLiteral("/e"), QStringLiteral("E:\\J"), QString()).Done);
    EXPECT_EQ(s.Update(1, QStringLiteral("/"), QStringLiteral("E:\\J"), QString()).Key,
              QStringLiteral("Set-Root-Dup-Spk"));
    // -1 is what a list without a selection reports, so it is answered with a message and not used
    // as an index.
    EXPECT_EQ(s.Update(-1, QStringLiteral("/x"), QStringLiteral("E:\\x"), QString()).Key,
              QStringLiteral("Set-Root-NoSel-Spk"));
    // Deleting the last of three selects the new last row; the only row stays.
    EXPECT_TRUE(s.Add(QStringLiteral("/Wort/"), QStringLiteral("W:\\"), QString()).Done);
    r = s.Delete(2);
    EXPECT_TRUE(r.Done);
    EXPECT_EQ(r.Select, 1);
    EXPECT_TRUE(s.Delete(0).Done);
    EXPECT_EQ(s.Delete(0).Key, QStringLiteral("Set-Root-DelLast-Spk"));
    // With one row left, 5 is reported as no selection and not as the last row, so the range is
    // checked before the count.
    EXPECT_EQ(s.Delete(5).Key, QStringLiteral("Set-Root-NoSel-Spk"));
    EXPECT_EQ(s.Count(), 1);
}

TEST_F(RootMapEdit, SaveAddsSeparatorsAndRemovesSurplusRows) {
    // The keys count from 1, the rows from 0: Root4 is row 3.
    Ini->WriteInteger(kSec, QStringLiteral("Root-Count"), 4);
    for (int n = 1; n <= 4; ++n) {
        Ini->WriteString(kSec, QStringLiteral("Root%1-Ftp").arg(n), QStringLiteral("/r%1").arg(n));
        Ini->WriteString(kSec, QStringLiteral("Root%1-Drive").arg(n), QStringLiteral("E:\\r%1").arg(n));
        Ini->WriteString(kSec, QStringLiteral("Root%1-Local").arg(n), n == 1 ? QStringLiteral("/") : QString());
    }
    Ini->WriteString(kSec, QStringLiteral("FTP-Root"), QStringLiteral("/alt/"));
    TRootMapEditState s;
    s.Load(*Ini, kSec, QStringLiteral("E:\\"));
    ASSERT_EQ(s.Count(), 4);
    // Taken from the end, so that removing row 3 does not shift row 2.
    s.Delete(3);
    s.Delete(2);
    s.Update(1, QStringLiteral("/r2"), QStringLiteral("E:\\r2"), QStringLiteral("/srv/r2"));
    s.Save(*Ini, kSec);
    // Save changes the open TIniFile; the fresh reader below needs the file itself to be written.
    Ini->UpdateFile();

    TIniFile disk(Dir.File(QStringLiteral("Servers.ini")), false);
    auto get = [&](const QString &K) { return disk.ReadString(kSec, K, QStringLiteral("<none>")); };
    EXPECT_EQ(get(QStringLiteral("Root-Count")), QStringLiteral("2"));
    EXPECT_EQ(get(QStringLiteral("Root1-Ftp")), QStringLiteral("/r1/"));
    // Each root is closed in its own style: "\" for the drive, "/" for server and local folder.
    EXPECT_EQ(get(QStringLiteral("Root1-Drive")), QStringLiteral("E:\\r1\\"));
    EXPECT_EQ(get(QStringLiteral("Root1-Local")), QStringLiteral("/")); // the root folder stays "/"
    EXPECT_EQ(get(QStringLiteral("Root2-Local")), QStringLiteral("/srv/r2/"));
    // This key mirrors the drive root of the first row, separator included.
    EXPECT_EQ(get(QStringLiteral("Datei-Root")), QStringLiteral("E:\\r1\\"));
    EXPECT_EQ(get(QStringLiteral("FTP-Root")), QStringLiteral("/alt/")); // not this editor's key
    // Lowering "Root-Count" alone would leave the keys of rows 3 and 4 in the section.
    for (int n = 3; n <= 4; ++n)
        for (const char *k : {"Root%1-Ftp", "Root%1-Drive", "Root%1-Local"})
            EXPECT_EQ(get(QString::fromLatin1(k).arg(n)), QStringLiteral("<none>")) << k << n;
    // An empty local root stays empty.
    TRootMapEditState again;
    again.Load(disk, kSec, QStringLiteral("E:\\"));
    ASSERT_EQ(again.Count(), 2);
    EXPECT_EQ(again.Rows()[0].LocalRoot, QStringLiteral("/"));
    TIniFile other(Dir.File(QStringLiteral("Other.ini")), false);
    TRootMapEditState one;
    one.Add(QStringLiteral("/a"), QStringLiteral("A:\\"), QString());
    one.Save(other, kSec);
    // The key is there with an empty value: no "/" was added, which would have turned "no folder"
    // into the root folder, and the key was not left out.
    EXPECT_EQ(other.ReadString(kSec, QStringLiteral("Root1-Local"), QStringLiteral("<none>")), QString());
}

// Drives the controls of the frame. No language table is loaded, so a box shows the text's key.
TEST_F(RootMapEdit, EditorControls) {
    TRootMapFrame f;
    f.LoadRoots(*Ini, kSec, QStringLiteral("E:\\"));
    f.show();
    ASSERT_EQ(f.LBRoots->count(), 1);
    EXPECT_EQ(f.LBRoots->currentRow(), 0);
    EXPECT_EQ(f.EditRootFtp->text(), QStringLiteral("/"));
    // A refused add shows the box and changes nothing.
    f.EditRootFtp->setText(QStringLiteral("/"));
    QTest::mouseClick(f.BtnRootAdd, Qt::LeftButton);
    EXPECT_EQ(f.LBRoots->count(), 1);
    ASSERT_EQ(Dlg.Questions.size(), 1);
    EXPECT_EQ(Dlg.Questions[0].Text, QStringLiteral("Set-Root-Dup-Spk"));
    // Typed fields and Add.
    f.EditRootFtp->clear();
    // The typed characters go in at the cursor, so the old drive root has to be cleared first.
    f.EditRootDrive->clear();
    QTest::keyClicks(f.EditRootDrive, QStringLiteral("m:\\Musik"));
    QTest::mouseClick(f.BtnRootAdd, Qt::LeftButton);
    ASSERT_EQ(f.LBRoots->count(), 2);
    EXPECT_EQ(f.LBRoots->currentRow(), 1);
    // The server root was left empty and is made from "m:".
    EXPECT_EQ(f.LBRoots->item(1)->text(), QStringLiteral("/M/  |  m:\\Musik"));
    EXPECT_EQ(Dlg.Questions.size(), 1); // success is not boxed
    // Selecting the first line shows it in the fields.
    f.LBRoots->setCurrentRow(0);
    // Setting the row from code sends no click, so the handler is called by hand.
    f.LBRootsClick();
    EXPECT_EQ(f.EditRootDrive->text(), QStringLiteral("E:\\"));
    QTest::mouseClick(f.BtnRootDel, Qt::LeftButton);
    EXPECT_EQ(f.LBRoots->count(), 1);
    // Deleting the first row moves the other one up, and the fields have to show it; with the old
    // values left in them, an update would write the deleted row over the one that remains.
    EXPECT_EQ(f.EditRootFtp->text(), QStringLiteral("/M/"));
}

} // namespace
