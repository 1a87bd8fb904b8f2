/*
 * Exercises TStandortIni, which puts the values of one active location, kept in a second INI file,
 * in front of those in the main INI file, and the helpers that turn monitors and audio names into
 * device entries. The fixture writes the files as text before it creates the object on them. A
 * test then works through the object's methods and checks the result through the same object or,
 * for what must have been saved, through a separate reader of the file.
 */
#include "core/settings/standortini.h"
#include "support/testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace {

// A program folder with a main INI and a locations file written from text.
class Locations : public ::testing::Test {
protected:
    // Declared before Ini, so Ini is destroyed first, while the folder object still exists.
    TProgramDir Dir;
    std::unique_ptr<TStandortIni> Ini;

    // A null text writes no file, while QString("") is not null and writes an empty one. A test
    // can thus leave a file missing or keep one it wrote itself.
    void Open(const QString &MainText, const QString &LocText) {
        if (!MainText.isNull())
            Dir.WriteText(QStringLiteral("Kalvora.ini"), MainText);
        if (!LocText.isNull())
            Dir.WriteText(QStringLiteral("Standorte.ini"), LocText);
        Ini = std::make_unique<TStandortIni>(Dir.File(QStringLiteral("Kalvora.ini")),
                                             Dir.File(QStringLiteral("Standorte.ini")));
    }
    // A fresh reader of a file as it is on disk.
    QString OnDisk(const QString &File, const QString &Sec, const QString &Key) {
        TIniFile f(Dir.File(File), false);
        return f.ReadString(Sec, Key, QStringLiteral("<none>"));
    }
};

// One row: the text of the locations file, the devices present, and the name Detect must return,
// where "" means that no location fits.
struct DetectCase {
    const char *What;
    const char *LocText;
    QStringList Present;
    const char *Expected;
};

TEST_F(Locations, DetectChoosesLongestFullyPresentFingerprint) {
    const QStringList studio = {QStringLiteral("Monitor:DEL4321-77"), QStringLiteral("Monitor:DEL4321-78"),
                                QStringLiteral("Audio:Studio Pult")};
    // With the studio devices, Z has two entries present and A one, so Z wins although A sorts
    // first. For b and C the lengths are equal and 'C' (0x43) comes before 'b' (0x62), although b
    // stands first in the file. Lang names two devices but the headset is absent, so Kurz wins
    // with one. Doppelt needs two matching entries: the studio list has one, the last row's list
    // has two that differ only in case.
    const DetectCase cases[] = {
        {"no locations", "", studio, ""},
        {"longer present fingerprint wins whatever the names",
         "[Standort:A]\nErkennung=Monitor:DEL4321-77\n[Standort:Z]\nErkennung=Monitor:DEL4321-77;Audio:Studio Pult\n",
         studio, "Z"},
        {"equal length: first in ordinal order (upper case first)",
         "[Standort:b]\nErkennung=Monitor:DEL4321-78\n[Standort:C]\nErkennung=Monitor:DEL4321-77\n", studio, "C"},
        {"a missing device disqualifies the longer one",
         "[Standort:Lang]\nErkennung=Monitor:DEL4321-77;Audio:USB Headset\n[Standort:Kurz]\nErkennung=Monitor:DEL4321-77\n",
         studio, "Kurz"},
        {"empty or default-only fingerprint never wins",
         "[Standort:Leer]\nErkennung=\n[Standort:Std]\nErkennung=Audio:Default; ;\n", studio, ""},
        {"entries are trimmed and compared without case",
         "[Standort:S]\nErkennung= monitor:del4321-77 ; AUDIO:studio pult \n", studio, "S"},
        {"identity listed twice needs two present entries",
         "[Standort:Doppelt]\nErkennung=Monitor:DEL4321-77;Monitor:DEL4321-77\n", studio, ""},
        {"identity listed twice with two present entries",
         "[Standort:Doppelt]\nErkennung=Monitor:DEL4321-77;Monitor:DEL4321-77\n",
         {QStringLiteral("Monitor:DEL4321-77"), QStringLiteral("Monitor:del4321-77")}, "Doppelt"},
    };
    for (const auto &c : cases) {
        // Rewrites the locations file and builds a new object for each row, so no state in memory
        // carries over from the row before.
        Open(QString(""), QString::fromUtf8(c.LocText));
        EXPECT_EQ(Ini->Detect(c.Present), QString::fromUtf8(c.Expected)) << c.What;
    }
}

TEST_F(Locations, FingerprintAndMissingDevices) {
    {
        // Written with a byte-order mark, as editors on other systems do.
        QFile f(Dir.File(QStringLiteral("Standorte.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The hex escape ends at BF because '[' is no hex digit. The inner block closes the file,
        // which flushes it before Open creates the reader.
        f.write("\xEF\xBB\xBF[Standort:Studio]\r\nErkennung=Monitor:X;Audio:Default;Monitor:X;Audio:Pult\r\n");
    }
    Open(QString(""), QString());
    // Audio:Default is left out, while the repeated Monitor:X stays twice and the order of the
    // file is kept.
    EXPECT_EQ(Ini->Fingerprint(QStringLiteral("Studio")),
              (QStringList{QStringLiteral("Monitor:X"), QStringLiteral("Monitor:X"), QStringLiteral("Audio:Pult")}));
    // A present entry covers one listed entry: the single Monitor:x uses up one of the two
    // Monitor:X, so the other is reported missing, in the location's spelling.
    EXPECT_EQ(Ini->MissingDevices(QStringLiteral("Studio"), {QStringLiteral("Monitor:x"), QStringLiteral("Audio:Pult")}),
              QStringList{QStringLiteral("Monitor:X")});
    EXPECT_TRUE(Ini->Fingerprint(QStringLiteral("Nirgends")).isEmpty());
}

TEST_F(Locations, OverridableWritesGoToTheActiveLocationOnly) {
    Open(QStringLiteral("[Start]\nLeft=10\n[Init]\nLanguage=de\nVoiceOut=Haupt\n"),
         QStringLiteral("[Standort:Studio]\nErkennung=Monitor:A\nStart.Left=500\n"));
    // No location is active yet, so the 500 in the locations file has no effect.
    EXPECT_EQ(Ini->ReadInteger(QStringLiteral("Start"), QStringLiteral("Left"), 0), 10);
    ASSERT_TRUE(Ini->Activate(QStringLiteral("Studio")));
    EXPECT_EQ(Ini->Active(), QStringLiteral("Studio"));
    // The location stores this value under section, dot, key, here Start.Left, and it is found
    // whatever the case of the request.
    EXPECT_EQ(Ini->ReadInteger(QStringLiteral("start"), QStringLiteral("LEFT"), 0), 500);
    // Missing in the location: the main file's value.
    EXPECT_EQ(Ini->ReadString(QStringLiteral("Init"), QStringLiteral("VoiceOut"), QString()), QStringLiteral("Haupt"));

    EXPECT_TRUE(Ini->WriteInteger(QStringLiteral("Start"), QStringLiteral("Left"), 777));
    // Neither file has Maximized yet, still it goes to the location: the target depends on which
    // key is written, not on whether the location already has it.
    EXPECT_TRUE(Ini->WriteBool(QStringLiteral("Start"), QStringLiteral("Maximized"), true));
    EXPECT_TRUE(Ini->WriteString(QStringLiteral("Init"), QStringLiteral("Language"), QStringLiteral("en")));
    EXPECT_EQ(OnDisk(QStringLiteral("Standorte.ini"), QStringLiteral("Standort:Studio"), QStringLiteral("Start.Left")),
              QStringLiteral("777"));
    EXPECT_EQ(OnDisk(QStringLiteral("Standorte.ini"), QStringLiteral("Standort:Studio"), QStringLiteral("Start.Maximized")),
              QStringLiteral("1"));
    EXPECT_EQ(OnDisk(QStringLiteral("Kalvora.ini"), QStringLiteral("Start"), QStringLiteral("Left")), QStringLiteral("10"));
    EXPECT_EQ(OnDisk(QStringLiteral("Kalvora.ini"), QStringLiteral("Start"), QStringLiteral("Maximized")),
              QStringLiteral("<none>"));
    // Not overridable: the main file, never the location.
    EXPECT_EQ(OnDisk(QStringLiteral("Kalvora.ini"), QStringLiteral("Init"), QStringLiteral("Language")), QStringLiteral("en"));
    EXPECT_EQ(OnDisk(QStringLiteral("Standorte.ini"), QStringLiteral("Standort:Studio"), QStringLiteral("Init.Language")),
              QStringLiteral("<none>"));
    EXPECT_TRUE(Ini->ValueExists(QStringLiteral("Start"), QStringLiteral("Maximized")));

    // Back to no location: the main file again.
    ASSERT_TRUE(Ini->Activate(QString()));
    // The write of 777 went to the location, so the main file still has its 10.
    EXPECT_EQ(Ini->ReadInteger(QStringLiteral("Start"), QStringLiteral("Left"), 0), 10);
    EXPECT_FALSE(Ini->ValueExists(QStringLiteral("Start"), QStringLiteral("Maximized")));
}

TEST_F(Locations, ActivateUnknownKeepsTheActiveOne) {
    Open(QString(""), QStringLiteral("[Standort:Studio]\nErkennung=Monitor:A\n"));
    ASSERT_TRUE(Ini->Activate(QStringLiteral("Studio")));
    // A failed switch must leave the earlier location in force, or later reads and writes would
    // silently use other values.
    EXPECT_FALSE(Ini->Activate(QStringLiteral("Heim")));
    EXPECT_EQ(Ini->Active(), QStringLiteral("Studio"));
}

TEST_F(Locations, LocationOnlyKeys) {
    Open(QString(""), QString(""));
    EXPECT_FALSE(Ini->WriteLocation(QStringLiteral("Launchpad.Ausgang"), QStringLiteral("USB")));
    // Open has already created the file empty, so the check accepts a file that is absent or still
    // empty.
    EXPECT_FALSE(QFileInfo::exists(Dir.File(QStringLiteral("Standorte.ini"))) &&
                 !Dir.ReadText(QStringLiteral("Standorte.ini")).isEmpty());
    EXPECT_EQ(Ini->ReadLocation(QStringLiteral("Launchpad.Ausgang"), QStringLiteral("Profil")), QStringLiteral("Profil"));

    // Learn also makes the new location active, which is why WriteLocation succeeds next without a
    // call to Activate.
    ASSERT_TRUE(Ini->Learn(QStringLiteral("Studio"), {QStringLiteral("Monitor:A")}));
    EXPECT_TRUE(Ini->WriteLocation(QStringLiteral("Launchpad.Ausgang"), QStringLiteral("USB")));
    EXPECT_EQ(Ini->ReadLocation(QStringLiteral("Launchpad.Ausgang"), QStringLiteral("Profil")), QStringLiteral("USB"));
    EXPECT_EQ(OnDisk(QStringLiteral("Standorte.ini"), QStringLiteral("Standort:Studio"), QStringLiteral("Launchpad.Ausgang")),
              QStringLiteral("USB"));
}

TEST_F(Locations, LearnCopiesTheValuesInEffect) {
    Open(QStringLiteral("[Start]\nLeft=10\nTop=\n[Init]\nAudioausgabe=Haupt\n"),
         QStringLiteral("[Standort:Alt]\nErkennung=Monitor:A\nStart.Left=500\nLaunchpad.Ausgang=Pult\nLaunchpad.AusgangVorhoeren=\n"));
    ASSERT_TRUE(Ini->Activate(QStringLiteral("Alt")));
    ASSERT_TRUE(Ini->Learn(QStringLiteral("Neu"), {QStringLiteral(" Monitor:B "), QStringLiteral("Audio:X")}));
    EXPECT_EQ(Ini->Active(), QStringLiteral("Neu"));
    const QString sec = QStringLiteral("Standort:Neu");
    // Untrimmed and in the order passed.
    EXPECT_EQ(OnDisk(QStringLiteral("Standorte.ini"), sec, QStringLiteral("Erkennung")),
              QStringLiteral("Monitor:B ;Audio:X"));
    // Alt was active while learning, so its 500 is copied rather than the main file's 10.
    EXPECT_EQ(OnDisk(QStringLiteral("Standorte.ini"), sec, QStringLiteral("Start.Left")), QStringLiteral("500"));
    EXPECT_EQ(OnDisk(QStringLiteral("Standorte.ini"), sec, QStringLiteral("Init.Audioausgabe")), QStringLiteral("Haupt"));
    // An empty value is not copied, so the new section lacks the key altogether instead of holding
    // an empty one.
    EXPECT_EQ(OnDisk(QStringLiteral("Standorte.ini"), sec, QStringLiteral("Start.Top")), QStringLiteral("<none>"));
    EXPECT_EQ(OnDisk(QStringLiteral("Standorte.ini"), sec, QStringLiteral("Launchpad.Ausgang")), QStringLiteral("Pult"));
    EXPECT_EQ(OnDisk(QStringLiteral("Standorte.ini"), sec, QStringLiteral("Launchpad.AusgangVorhoeren")),
              QStringLiteral("<none>"));

    // Learning the active one again keeps its values and replaces the fingerprint.
    Ini->WriteInteger(QStringLiteral("Start"), QStringLiteral("Left"), 42);
    ASSERT_TRUE(Ini->Learn(QStringLiteral("Neu"), {QStringLiteral("Monitor:C")}));
    EXPECT_EQ(Ini->Fingerprint(QStringLiteral("Neu")), QStringList{QStringLiteral("Monitor:C")});
    EXPECT_EQ(Ini->ReadInteger(QStringLiteral("Start"), QStringLiteral("Left"), 0), 42);
    EXPECT_EQ(OnDisk(QStringLiteral("Standorte.ini"), sec, QStringLiteral("Launchpad.Ausgang")), QStringLiteral("Pult"));
    // Neu was learned twice but is listed once.
    EXPECT_EQ(Ini->Names(), (QStringList{QStringLiteral("Alt"), QStringLiteral("Neu")}));
}

TEST_F(Locations, DeleteActiveAndOther) {
    Open(QStringLiteral("[Start]\nLeft=10\n"),
         QStringLiteral("[Standort:Studio]\nErkennung=Monitor:A\nStart.Left=500\n[Standort:Heim]\nErkennung=Monitor:B\n"));
    ASSERT_TRUE(Ini->Activate(QStringLiteral("Studio")));
    ASSERT_TRUE(Ini->Delete(QStringLiteral("Heim")));
    EXPECT_EQ(Ini->Active(), QStringLiteral("Studio"));
    // The name matches without case. Deleting the active location also deactivates it, so Left
    // reads 10 from the main file instead of 500.
    ASSERT_TRUE(Ini->Delete(QStringLiteral("STUDIO")));
    EXPECT_TRUE(Ini->Active().isEmpty());
    EXPECT_EQ(Ini->ReadInteger(QStringLiteral("Start"), QStringLiteral("Left"), 0), 10);
    EXPECT_TRUE(Ini->Names().isEmpty());
    // Read from disk again, to see that the sections are gone from the file and not just from
    // memory.
    TIniFile disk(Dir.File(QStringLiteral("Standorte.ini")), false);
    EXPECT_TRUE(disk.ReadSections().isEmpty());
}

TEST_F(Locations, MainIniIsCreatedPrivate) {
    // Both texts are null, so the fixture creates no file and the mode checked below comes from
    // the write that creates the main INI.
    Open(QString(), QString());
    Ini->WriteString(QStringLiteral("Init"), QStringLiteral("Language"), QStringLiteral("de"));
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(Dir.File(QStringLiteral("Kalvora.ini"))).constData(), &st), 0);
    // The mask drops the file type bits; 0600 is read and write for the owner and nothing for
    // group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(LocationDevices, PresentDevicesAndCaptions) {
    TMonitorEntries mons(2);
    mons[0].Id = QStringLiteral("DEL4321-77");
    mons[0].Caption = QStringLiteral("1: DELL U2415, 1920 x 1200, HDMI-A-1 (Hauptmonitor)");
    mons[1].Id = QStringLiteral("HDMI-A-2");
    mons[1].Caption = QStringLiteral("2: X, 800 x 600, HDMI-A-2");
    // Of the three audio names, "default" and the empty one are dropped. Monitors come first, and
    // each entry gets the prefix of its kind.
    const QStringList present =
        PresentDevices(mons, {QStringLiteral("Studio Pult"), QStringLiteral("default"), QString()});
    EXPECT_EQ(present, (QStringList{QStringLiteral("Monitor:DEL4321-77"), QStringLiteral("Monitor:HDMI-A-2"),
                                    QStringLiteral("Audio:Studio Pult")}));
    // The caption loses its list number "1: " and gets the kind in front; the identity is looked
    // up without case.
    EXPECT_EQ(DeviceCaption(QStringLiteral("monitor:del4321-77"), mons),
              QStringLiteral("Monitor: DELL U2415, 1920 x 1200, HDMI-A-1 (Hauptmonitor)"));
    EXPECT_EQ(DeviceCaption(QStringLiteral("Monitor:GSM5B7F-1"), mons),
              QStringLiteral("Monitor: GSM5B7F-1 (nicht angeschlossen)"));
    // DeviceCaption is given no list of audio devices, so an audio entry carries no mark about
    // being connected; its prefix is put into the usual spelling.
    EXPECT_EQ(DeviceCaption(QStringLiteral("AUDIO:Pult"), mons), QStringLiteral("Audio: Pult"));
    EXPECT_EQ(DeviceCaption(QStringLiteral("anderes"), mons), QStringLiteral("anderes"));
}

} // namespace
