// The Launchpad settings: the record through the INI files and back, what
// the dialog shows of a record and stores on OK, and the dialog by keys.

#include "core/settings/standortini.h"
#include "pads/padtexts.h"
#include "pads/ui/paddialogopeners.h"
#include "pads/ui/padsettingsform.h"
#include "padsuifixture.h"
#include "support/testsupport.h"

#include <QCheckBox>
#include <QTabBar>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// gtest prints a std::string as readable text when a comparison fails, so text checks that should
// explain themselves go through this.
std::string S(const QString &T) { return T.toStdString(); }

// Each entry carries the connector name first and the monitor's id third. The id is what a record
// stores once a monitor is chosen; the connector name is also accepted when a stored value is
// matched.
TMonitorEntries Monitors()
{
    return {{QStringLiteral("HDMI-A-1"), QStringLiteral("Links (HDMI-A-1)"), QStringLiteral("DEL1234-11"), {}},
            {QStringLiteral("DP-1"), QStringLiteral("Rechts (DP-1)"), QStringLiteral("SAM0001-22"), {}}};
}

// A record with every field away from its default.
TPadSettings Changed()
{
    TPadSettings S;
    S.Device = QStringLiteral("Novation-X");
    S.TapMs = 650;
    S.Threshold = 33;
    S.FadeMs = 1500;
    S.StartLive = true;
    S.SelectLayout = false;
    // The two monitor ids are those of Monitors(), and the output names below are spelled as in
    // the dialog tests' lists, so that loading finds them and collecting gives the same text back.
    S.FullScreenDevice = QStringLiteral("DEL1234-11");
    S.GuestScreenDevice = QStringLiteral("SAM0001-22");
    S.Variant = QStringLiteral("Remote");
    S.OutLive = QStringLiteral("Pult 1");
    S.OutPreview = QStringLiteral("Kopfhoerer");
    S.PreviewVol = 120;
    return S;
}

// Gives each test its own empty folder with the INI files in it. Dir is declared first and so
// destroyed last: the INI objects are gone before the folder is removed.
struct PadSettingsFiles : ::testing::Test {
    QTemporaryDir Dir;
    std::unique_ptr<TStandortIni> Main;
    std::unique_ptr<TIniFile> Servers;
    void SetUp() override { Open(); }
    // Called again in mid-test to read what really reached the disk. make_unique builds the new
    // object before the assignment destroys the old one, so values have to be in the file before
    // this call; writing them in the old object's destructor would be too late.
    void Open()
    {
        Main = std::make_unique<TStandortIni>(Dir.filePath("Kalvora.ini"), Dir.filePath("Standorte.ini"));
        Servers = std::make_unique<TIniFile>(Dir.filePath("Servers.ini"));
    }
    // AProfileThreshold stands in for the threshold of the device profile, which counts while the
    // INI file holds none. With the default of 1, empty files give exactly a default TPadSettings.
    TPadSettings Read(int AProfileThreshold = 1) { return ReadPadSettings(*Main, *Servers, "Studio", AProfileThreshold); }
};

} // namespace

TEST_F(PadSettingsFiles, DefaultsWhenNothingIsStored)
{
    TPadSettings Def;
    EXPECT_EQ(Read(), Def);
    // The device profile's threshold counts while "Schwelle" is absent or 0.
    EXPECT_EQ(Read(17).Threshold, 17);
    Main->WriteInteger("Launchpad", "Schwelle", 0);
    EXPECT_EQ(Read(17).Threshold, 17);
    // A stored number above the range is cut to 127; it does not fall back to the profile's 17 as
    // 0 does.
    Main->WriteInteger("Launchpad", "Schwelle", 500);
    EXPECT_EQ(Read(17).Threshold, 127);
    // Text that is no number gives the default volume of 100, not 0.
    Servers->WriteString("Server:Studio", "Launchpad-LautstaerkeVorhoeren", "laut");
    EXPECT_EQ(Read().PreviewVol, 100);
    // The full-screen monitor falls back to [Launchpad]; the on-air one to the full-screen one.
    Main->WriteString("Launchpad", "VollbildMonitor", " DP-1 ");
    // The spaces around the stored name are trimmed.
    EXPECT_EQ(Read().FullScreenDevice, "DP-1");
    // Reading leaves this field empty although a full-screen monitor is stored: DP-1 is not copied
    // into the record.
    EXPECT_EQ(Read().GuestScreenDevice, "");
}

// The dialog reads the start mode as the host starts the pads: in any
// letter case, so that OK does not rewrite a stored "live" as preview.
TEST_F(PadSettingsFiles, StartModeInAnyLetterCase)
{
    const struct {
        const char *Stored;
        bool Live;
    } Cases[] = {{"Live", true}, {"live", true}, {"LIVE", true}, {"Vorhoeren", false}, {"vorhoeren", false}, {"", false}};
    // Each round overwrites the same key, and the last one stores an empty text, which has to read
    // as preview.
    for (const auto &C : Cases) {
        Main->WriteString("Launchpad", "Startmodus", C.Stored);
        EXPECT_EQ(Read().StartLive, C.Live) << C.Stored;
    }
}

TEST_F(PadSettingsFiles, EveryFieldRoundTripsThroughTheFiles)
{
    const TPadSettings W = Changed();
    // The last argument decides whether the variant is written; the tests below also pass false.
    WritePadSettings(*Main, *Servers, "Studio", W, true);
    Open(); // read back from disk
    // The profile threshold of 5 differs from the stored 33, so a threshold that was not written
    // would come back as 5 and fail here.
    EXPECT_EQ(Read(5), W);
    EXPECT_EQ(Main->ReadString("Launchpad", "Startmodus", ""), "Live");
    EXPECT_EQ(Servers->ReadString("Server:Studio", "Launchpad-Ausgang", ""), "Pult 1");
    TPadSettings P = W;
    P.StartLive = false;
    // Writing over the live record shows that preview is stored as a word of its own and that the
    // old "Live" does not stay behind.
    WritePadSettings(*Main, *Servers, "Studio", P, true);
    EXPECT_EQ(Main->ReadString("Launchpad", "Startmodus", ""), "Vorhoeren");
}

TEST_F(PadSettingsFiles, VariantOnlyWhenChosenAndOutputsToTheActiveLocation)
{
    // The record says "Remote", but without the flag the key is not even created, so reading gives
    // the default variant.
    WritePadSettings(*Main, *Servers, "Studio", Changed(), false);
    EXPECT_FALSE(Servers->ValueExists("Server:Studio", "Launchpad-Variante"));
    EXPECT_EQ(Read().Variant, "Eigenwiedergabe");

    // From here on a location is active: the outputs written below go to it although Activate has
    // not been called yet.
    ASSERT_TRUE(Main->Learn("Studio B", {}));
    TPadSettings L = Changed();
    L.OutLive = QStringLiteral("Pult B");
    // The profile already holds "Kopfhoerer" here. An empty output stored at the location must be
    // read back as empty and not be filled in from the profile.
    L.OutPreview = QString();
    L.PreviewVol = 80;
    WritePadSettings(*Main, *Servers, "Studio", L, true);
    // The profile keeps its outputs; the location holds its own.
    EXPECT_EQ(Servers->ReadString("Server:Studio", "Launchpad-Ausgang", ""), "Pult 1");
    EXPECT_EQ(Servers->ReadString("Server:Studio", "Launchpad-LautstaerkeVorhoeren", ""), "120");
    Open();
    ASSERT_TRUE(Main->Activate("Studio B"));
    EXPECT_EQ(Read(), L);
    // An empty name leaves the location, and the outputs come from the server profile again.
    ASSERT_TRUE(Main->Activate(QString()));
    EXPECT_EQ(Read().OutLive, "Pult 1");
}

// What the dialog shows of a record and what OK makes of it.
TEST(PadSettingsState, LoadThenCollectKeepsEveryField)
{
    const QStringList Devices{"Novation-Mini-MK3", "Novation-X"};
    const QStringList Outputs{"Pult 1", "Kopfhoerer"};
    for (const int Mode : {0, 1, 2}) {
        SCOPED_TRACE(Mode);
        TPadSettings In = Changed();
        // Out starts as a default record. Only mode 2 is expected to carry a chosen variant
        // across, so the other modes are compared with the default one.
        if (Mode != 2)
            In.Variant = QStringLiteral("Eigenwiedergabe");
        TPadSettingsState St;
        St.Load(In, Devices, Outputs, Monitors(), "Studio", Mode);
        TPadSettings Out;
        St.Collect(Out);
        EXPECT_EQ(Out, In);
    }
}

TEST(PadSettingsState, LimitsDefaultsAndKeptChoices)
{
    struct Case {
        const char *Field, *Text;
        int Want;
    };
    // Numbers outside the range go to the nearest limit (tap "50" gives 100, "5000" gives 2000),
    // while empty or non-numeric text gives the default. For fade and volume 0 is a valid value
    // and must not be taken for a missing one.
    const Case Cases[] = {
        {"tap", "50", 100},  {"tap", "5000", 2000}, {"tap", "abc", 400}, {"tap", "", 400},
        {"fade", "25000", 20000}, {"fade", "x", 3000}, {"fade", "0", 0},
        {"vol", "200", 150}, {"vol", "", 100},    {"vol", "0", 0},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(std::string(C.Field) + "=" + C.Text);
        TPadSettingsState St;
        St.Load(TPadSettings(), {}, {}, {}, "Studio", 0);
        // Both branches are lvalues of the same type, so Field refers to the text inside St, and
        // the assignment below changes the state that Collect reads.
        QString &Field = QString(C.Field) == "tap" ? St.TapText : QString(C.Field) == "fade" ? St.FadeText : St.VolText;
        Field = QString::fromLatin1(C.Text);
        TPadSettings Out;
        St.Collect(Out);
        EXPECT_EQ(QString(C.Field) == "tap" ? Out.TapMs : QString(C.Field) == "fade" ? Out.FadeMs : Out.PreviewVol, C.Want);
    }

    // A stored output that is not connected is the last item, chosen, and stays stored.
    TPadSettings In;
    In.OutLive = QStringLiteral("USB weg");
    // Differs from the connected output only in letter case: it is matched to that item, adds no
    // extra one, and Collect returns the list's spelling.
    In.OutPreview = QStringLiteral("kopfhoerer");
    In.FullScreenDevice = QStringLiteral("ABC-gone");
    In.GuestScreenDevice = QStringLiteral("dp-1");
    In.Device = QStringLiteral("Unbekannt");
    TPadSettingsState St;
    St.Load(In, {"A", "B"}, {"Pult 1", "Kopfhoerer"}, Monitors(), "Studio", 1);
    EXPECT_EQ(St.Live.Items, QStringList({"(Standardgeraet)", "Pult 1", "Kopfhoerer", "USB weg"}));
    // Item 0 is the default device and 1 and 2 are the connected outputs, so the missing one lands
    // at 3.
    EXPECT_EQ(St.Live.Index, 3);
    EXPECT_EQ(St.Preview.Index, 2);
    EXPECT_EQ(St.Monitor.Items.last(), "ABC-gone");
    EXPECT_EQ(St.Monitor.Index, 3);
    EXPECT_EQ(St.Guest.Index, 2); // matched by the connector's name
    EXPECT_EQ(St.Device.Index, 0); // a missing profile: the first one
    EXPECT_EQ(St.Variant.Index, 0);
    EXPECT_EQ(S(St.VariantNote), "Bei RadioBOSS immer Eigenwiedergabe");
    TPadSettings Out = In;
    // Set to something other than the variant shown, so that a Collect writing it in mode 1 would
    // be noticed.
    Out.Variant = QStringLiteral("Lokal");
    St.Collect(Out);
    EXPECT_EQ(Out.OutLive, "USB weg");
    EXPECT_EQ(Out.OutPreview, "Kopfhoerer");
    EXPECT_EQ(Out.FullScreenDevice, "ABC-gone");
    EXPECT_EQ(Out.GuestScreenDevice, "SAM0001-22");
    EXPECT_EQ(Out.Device, "A");
    EXPECT_EQ(Out.Variant, "Lokal"); // mode 1 never changes it
    // The first monitor item stores an empty id; no profiles leave the device as it was.
    St.Monitor.Index = 0;
    St.Load(In, {}, {}, Monitors(), "Studio", 2);
    // Has to follow Load, which selects an item of its own for the stored monitor.
    St.Monitor.Index = 0;
    // Out starts with "ABC-gone" and "Unbekannt": the first must be emptied by Collect, the second
    // left alone because there is no profile to choose.
    Out = In;
    St.Collect(Out);
    EXPECT_EQ(Out.FullScreenDevice, "");
    EXPECT_EQ(Out.Device, "Unbekannt");
}

namespace {
// Runs the real dialog on a record in memory, without INI files. The script works on the open form
// and must end by closing it, with OK, Enter or Esc.
struct PadSettingsDialog : ::testing::Test {
    TScriptedDialogs Dialogs;
    TSaidTexts Said;
    void SetUp() override { Dialogs.RunModals << "PadSettings"; }
    bool Run(TPadSettings &ASettings, int AMode, const std::function<void(TSettingsForm &)> &AScript)
    {
        // Without this flag a dialog that never opened would skip the script and all its checks,
        // and the test could still pass.
        bool Saw = false;
        // Set up before the dialog opens, because EditPadSettings returns only after it has
        // closed.
        WhenModal<TSettingsForm>(AScript, &Saw);
        const bool Ok = EditPadSettings(ASettings, {"Novation-Mini-MK3", "Novation-X"}, {"Pult 1", "Kopfhoerer"},
                                        "Studio", AMode, QRect(100, 100, 400, 300), Monitors());
        EXPECT_TRUE(Saw);
        return Ok;
    }
};
} // namespace

TEST_F(PadSettingsDialog, KeysChangeTheFieldsAndOkStoresThem)
{
    TPadSettings Set;
    const bool Ok = Run(Set, 2, [&](TSettingsForm &F) {
        // Opening says the device list with its label.
        EXPECT_EQ(Said.Take(), QStringList({"Geraet"}));
        QTest::keyClick(F.focusWidget(), Qt::Key_Down); // the second profile
        QTest::keyClick(F.focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(F.focusWidget(), F.FTapEdit);
        // Selects the old text, so that the typed digits replace it instead of being added to it.
        QTest::keyClick(F.FTapEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(F.FTapEdit, "9x9"); // the letter is refused
        EXPECT_EQ(S(F.FTapEdit->text()), "99");
        QTest::keyClick(F.FTapEdit, Qt::Key_Tab);
        // These two steps pass from the threshold to the fade time and on to the start mode.
        QTest::keyClick(F.focusWidget(), Qt::Key_Tab);
        QTest::keyClick(F.focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(F.focusWidget(), F.FStartCombo);
        QTest::keyClick(F.FStartCombo, Qt::Key_Up); // live
        for (int I = 0; I < 3; ++I)
            QTest::keyClick(F.focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(F.focusWidget(), F.FLayoutCheck);
        QTest::keyClick(F.FLayoutCheck, Qt::Key_Space);
        // Take hands over what was said since the last Take. There are seven texts for seven focus
        // moves: typing, the arrow key and the space bar add none.
        const QStringList Spoken = Said.Take();
        EXPECT_EQ(Spoken, QStringList({"Tippzeit (ms)", "Anschlag-Schwelle (1-127)", "Ausblenden bei Taste 7 (ms)",
                                       "Beim Start", "Monitor fuer Pads und Cue-Editor (Bediener)",
                                       "Monitor fuer die Sendeansicht (Gaeste)",
                                       "Beim Verbinden das Layout User am Launchpad waehlen"}));
        QTest::keyClick(F.FLayoutCheck, Qt::Key_Tab);
        EXPECT_EQ(F.focusWidget(), F.FVariantCombo);
        QTest::keyClick(F.FVariantCombo, Qt::Key_Down); // local
        F.FOk->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(Said.Take().last(), "OK");
        QTest::keyClick(F.FOk, Qt::Key_Return);
    });
    ASSERT_TRUE(Ok);
    EXPECT_EQ(Set.Device, "Novation-X");
    EXPECT_EQ(Set.TapMs, 100); // 99 is below the limit
    EXPECT_TRUE(Set.StartLive);
    EXPECT_FALSE(Set.SelectLayout);
    EXPECT_EQ(Set.Variant, "Lokal");
}

TEST_F(PadSettingsDialog, EscLeavesTheRecordAsItWasAndEnterInAFieldDoesNotClose)
{
    TPadSettings Set = Changed();
    const TPadSettings Before = Set;
    bool OpenAfterEnter = false;
    const bool Ok = Run(Set, 0, [&](TSettingsForm &F) {
        EXPECT_TRUE(F.FVariantCombo->isHidden());
        F.FVolEdit->setFocus(Qt::TabFocusReason);
        QTest::keyClick(F.FVolEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(F.FVolEdit, "5");
        QTest::keyClick(F.FVolEdit, Qt::Key_Return);
        // Noted while the script still runs, since the dialog is closed either way by the time Run
        // returns.
        OpenAfterEnter = F.isVisible();
        // Esc must also drop the 5 typed above, which is why the whole record is compared
        // afterwards.
        QTest::keyClick(F.FVolEdit, Qt::Key_Escape);
    });
    EXPECT_TRUE(OpenAfterEnter);
    EXPECT_FALSE(Ok);
    EXPECT_EQ(Set, Before);
}

// Ctrl+Tab and Ctrl+Shift+Tab step between the dialog's two pages (the
// general settings and the server profile's), each way round, and say the
// page reached with the control the focus lands on, in one text.
TEST_F(PadSettingsDialog, CtrlTabStepsBetweenThePagesAndSaysThem)
{
    TPadSettings Set = Changed();
    Run(Set, 0, [&](TSettingsForm &F) {
        const QString General = LpText(QStringLiteral("st.general"));
        const QString Server = F.State().ServerCaption;
        ASSERT_FALSE(Server.isEmpty());
        // With two pages, stepping either way reaches the other one. The control that gets the
        // focus depends only on the page reached: the device list on the general page, the live
        // output on the server page.
        struct {
            const char *Name;
            QWidget *From;
            Qt::KeyboardModifiers Mods;
            QWidget *To;
            QString Page;
        } Cases[] = {
            {"Ctrl+Tab from the general page", F.FDeviceCombo, Qt::ControlModifier, F.FLiveCombo, Server},
            {"Ctrl+Tab from the last page wraps", F.FVolEdit, Qt::ControlModifier, F.FDeviceCombo,
             General},
            {"Ctrl+Shift+Tab from the server page", F.FLiveCombo,
             Qt::ControlModifier | Qt::ShiftModifier, F.FDeviceCombo, General},
            {"Ctrl+Shift+Tab from the first page wraps", F.FLayoutCheck,
             Qt::ControlModifier | Qt::ShiftModifier, F.FLiveCombo, Server},
        };
        for (const auto &C : Cases) {
            SCOPED_TRACE(C.Name);
            C.From->setFocus(Qt::TabFocusReason);
            // Drops what moving to the starting control said, so that Heard holds only the text of
            // the key press.
            Said.Take();
            QTest::keyClick(C.From, Qt::Key_Tab, C.Mods);
            EXPECT_EQ(QApplication::focusWidget(), C.To);
            const QStringList Heard = Said.Take();
            ASSERT_EQ(Heard.size(), 1) << S(Heard.join(" | "));
            EXPECT_TRUE(Heard.first().startsWith(C.Page + QStringLiteral(", "))) << S(Heard.first());
            // The 2 stands for the comma and the space after the page name; anything longer means
            // that a control was named too.
            EXPECT_GT(Heard.first().size(), C.Page.size() + 2) << "the control is said after the page";
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
}

// OK is the default button: Enter on a list (not in a field) stores.
TEST_F(PadSettingsDialog, OkIsTheDefaultButton)
{
    TPadSettings Set = Changed();
    const bool Ok = Run(Set, 0, [&](TSettingsForm &F) {
        EXPECT_TRUE(F.FOk->isDefault());
        EXPECT_FALSE(F.FCancel->isDefault());
        F.FDeviceCombo->setFocus(Qt::TabFocusReason);
        QTest::keyClick(F.FDeviceCombo, Qt::Key_Return);
    });
    EXPECT_TRUE(Ok);
}

namespace {
// Compares files byte for byte. A missing file gives "(none)" and an empty one gives no bytes, so
// a file that was merely created also counts as a change.
QByteArray Bytes(const QString &APath)
{
    QFile F(APath);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray("(none)");
}

// Covers the whole way in one call: RunPadSettings reads the INI files, shows the dialog and, on
// OK, writes the files back.
struct PadSettingsRun : PadSettingsFiles {
    TScriptedDialogs Dialogs;
    TSaidTexts Said;
    QString PadFolder() const { return Dir.filePath("Launchpad"); }
    void SetUp() override
    {
        // Must come first: it creates Main, which is written to below.
        PadSettingsFiles::SetUp();
        Dialogs.RunModals << "PadSettings";
        QDir().mkpath(PadFolder() + "/Geraete");
        // The files stay empty, as only their names matter here. The text file must not turn up
        // among the device profiles.
        for (const char *N : {"Novation-Mini-MK3.ini", "Novation-X.ini", "liesmich.txt"}) {
            QFile F(PadFolder() + "/Geraete/" + N);
            ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        }
        // Stored in lower case on purpose: the file is named "Novation-Mini-MK3", and the two must
        // count as the same device.
        Main->WriteString("Launchpad", "Geraet", "novation-mini-mk3");
    }
    TPadSettingsRun Run(int AMode, const std::function<void(TSettingsForm &)> &AScript)
    {
        bool Saw = false;
        WhenModal<TSettingsForm>(AScript, &Saw);
        TPadSettingsRun R = RunPadSettings(*Main, *Servers, "Studio", 9, PadFolder(), {"Pult 1"}, AMode, QRect());
        EXPECT_TRUE(Saw);
        return R;
    }
};
} // namespace

TEST_F(PadSettingsRun, EscWritesNothingOkWritesAndSaysWhetherTheDeviceChanged)
{
    EXPECT_EQ(PadDeviceProfileNames(PadFolder()), QStringList({"Novation-Mini-MK3", "Novation-X"}));
    const QByteArray MainBefore = Bytes(Dir.filePath("Kalvora.ini")), ServersBefore = Bytes(Dir.filePath("Servers.ini"));
    TPadSettingsRun R = Run(1, [](TSettingsForm &F) {
        QTest::keyClick(F.FDeviceCombo, Qt::Key_Down);
        QTest::keyClick(F.FDeviceCombo, Qt::Key_Escape);
    });
    EXPECT_FALSE(R.Ok);
    // The arrow key had already moved to the other profile, but a cancelled dialog reports no
    // change.
    EXPECT_FALSE(R.DeviceChanged());
    EXPECT_EQ(Bytes(Dir.filePath("Kalvora.ini")), MainBefore);
    EXPECT_EQ(Bytes(Dir.filePath("Servers.ini")), ServersBefore);

    // Only the tap time changed: the same device (its name in other case).
    R = Run(1, [](TSettingsForm &F) {
        F.FTapEdit->setFocus(Qt::TabFocusReason);
        QTest::keyClick(F.FTapEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(F.FTapEdit, "500");
        F.FOk->click();
    });
    ASSERT_TRUE(R.Ok);
    EXPECT_FALSE(R.DeviceChanged());
    EXPECT_EQ(R.Old.Threshold, 9); // the profile's own, until stored
    Open();
    EXPECT_EQ(Main->ReadInteger("Launchpad", "TippzeitMs", 0), 500);
    // OK stores the whole record, not just the edited field, so the 9 taken from the profile is
    // now a stored value.
    EXPECT_EQ(Main->ReadInteger("Launchpad", "Schwelle", 0), 9);
    EXPECT_FALSE(Servers->ValueExists("Server:Studio", "Launchpad-Variante")); // mode 1 never stores it

    R = Run(2, [](TSettingsForm &F) {
        QTest::keyClick(F.FDeviceCombo, Qt::Key_Down);
        F.FOk->click();
    });
    EXPECT_TRUE(R.DeviceChanged());
    EXPECT_EQ(S(R.S.Device), "Novation-X");
    Open();
    EXPECT_EQ(S(Main->ReadString("Launchpad", "Geraet", "")), "Novation-X");
    // In mode 2 the variant is stored even though the script did not touch it.
    EXPECT_EQ(S(Servers->ReadString("Server:Studio", "Launchpad-Variante", "")), "Eigenwiedergabe");
}
