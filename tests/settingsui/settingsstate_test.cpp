// What the settings dialog loads and stores, without widgets: every key of
// every page round trip, passwords protected, the keys it must leave alone,
// the location layer, and the transfer-mode switch.
#include "core/kvxshared.h"
#include "core/settings/standortini.h"
#include "platform/inifile.h"
#include "settings/ui/settingsstate.h"
#include "support/testsupport.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Servers.ini holds one section per server profile and the tests edit this one. A section nobody
// wrote to, such as Server:Neu further down, loads with defaults.
const QString kSec = QStringLiteral("Server:Studio");
const QString kInit = QStringLiteral("Init");

// One key: where it lives, a stored value and the value the user changes it
// to (both unlike the default), and how the state holds it.
struct TKeyCase {
    // Also printed with a failed comparison, so the output names the broken key.
    const char *Key;
    bool Init;     // [Init] of the main INI file, else the profile section
    bool Password; // stored protected
    // Numbers and switches are kept as text too, so one value serves for writing the INI key,
    // comparing the state and comparing the raw entry.
    QString Stored, Changed;
    // Get must give exactly the text that the INI file holds, because its result is compared with
    // Stored and Changed without further conversion.
    std::function<QString(const TSettingsState &)> Get;
    std::function<void(TSettingsState &, const QString &)> Set;
};

// Expands to two lambdas with a comma between them, so one macro fills both Get and Set in a table
// row.
#define STR(field) [](const TSettingsState &s) { return s.field; }, [](TSettingsState &s, const QString &v) { s.field = v; }
// The number passes through decimal text. Text that is no number becomes 0 in toInt and then fails
// the comparison with the row's own value.
#define INT(field) [](const TSettingsState &s) { return QString::number(s.field); }, \
                   [](TSettingsState &s, const QString &v) { s.field = v.toInt(); }
// Only "1" sets the field; other text clears it. The getter yields "0" or "1", so rows must use
// just these two.
#define BOOL(field) [](const TSettingsState &s) { return QString::number(int(s.field)); }, \
                    [](TSettingsState &s, const QString &v) { s.field = v == QLatin1String("1"); }

// Values must already be in the form that Save writes, or the raw comparison fails: folders end
// with a slash, for example. FTP-Passive goes from 1 to 2 and stays clear of 4, the local mode,
// which would empty FTP-Host and set FTP-Root to "/".
QList<TKeyCase> Cases() {
    return {
        // File server page.
        {"FTP-Host", false, false, "ftp.alt", "ftp.neu", STR(FTPHost)},
        {"FTP-Port", false, false, "2121", "2200", INT(FTPPort)},
        {"FTP-Passive", false, false, "1", "2", INT(FTPMode)},
        {"FTPS", false, false, "1", "0", BOOL(FTPS)},
        {"FTP-User", false, false, "anna", "bert", STR(FTPUser)},
        {"FTP-Pass", false, true, "geheim-ftp", "neu-ftp", STR(FTPPass)},
        {"FTP-Root", false, false, "/radio/", "/sender/", STR(FTPRoot)},
        {"FTP-Initial", false, false, "/radio/musik/", "/sender/jingles/", STR(FTPInitial)},
        // Playout and database page.
        {"BossTab", false, false, "0", "1", BOOL(BossTab)},
        {"Boss-Site", false, false, "http://alt:9000", "http://neu:9000", STR(BossSite)},
        {"Boss-User", false, false, "demo", "admin", STR(BossUser)},
        {"Boss-Pass", false, true, "pw-alt", "pw-neu", STR(BossPass)},
        {"SQL-Host", false, false, "db.alt", "db.neu", STR(SQLHost)},
        {"SQL-Port", false, false, "3307", "3308", INT(SQLPort)},
        {"SQL-DB", false, false, "radio", "boss", STR(SQLDB)},
        {"SQL-User", false, false, "leser", "schreiber", STR(SQLUser)},
        {"SQL-Pass", false, true, "sql-alt", "sql-neu", STR(SQLPass)},
        {"Relay-Root", false, false, "E:\\Relais\\", "F:\\Relais\\", STR(RelayRoot)},
        {"Trigger-Root", false, false, "E:\\Trigger\\", "F:\\Trigger\\", STR(TriggerRoot)},
        {"StationLive", false, false, "http://stream/alt", "http://stream/neu", STR(StationLive)},
        // Voice-guide page.
        {"VoiceGuide", true, false, "1", "0", BOOL(VoiceGuide)},
        {"VoiceEnabled", true, false, "1", "0", BOOL(VoiceEnabled)},
        {"Mouse-Move", true, false, "0", "1", BOOL(MouseMove)},
        {"Spell-Level", true, false, "1", "2", INT(SpellLevel)},
        {"Language", true, false, "en", "de", STR(Language)},
        // Audio page.
        {"Encoding", true, false, "0", "2", INT(RecFormat)},
        {"RecVolume", true, false, "20", "35", INT(RecVolume)},
        {"Audioquelle", true, false, "Mikrofon", "Line-In", STR(RecInput)},
        {"Audioausgabe", true, false, "Kopfhörer", "Lautsprecher", STR(AudioOutput)},
        // Extended page.
        {"Show-VU", true, false, "0", "1", BOOL(ShowVU)},
        {"OpenFtpFolderOnEnter", true, false, "1", "0", BOOL(OpenFtpFolderOnEnter)},
        {"Vers-Upd-Rem", true, false, "0", "1", BOOL(VersUpdRem)},
        {"Show-On-Air", false, false, "0", "1", BOOL(ShowOnAir)},
        {"Start-Tab-On-Air", false, false, "1", "0", BOOL(StartTabOnAir)},
        {"Launchpad-An", false, false, "1", "0", BOOL(LaunchpadOn)},
        {"Boss-L-Site", false, false, "http://lokal:9000", "http://lokal:9001", STR(BossLSite)},
        {"Boss-L-User", false, false, "lokal", "studio", STR(BossLUser)},
        {"Boss-L-Pass", false, true, "lok-alt", "lok-neu", STR(BossLPass)},
        {"NP-Port", false, false, "8100", "8200", INT(NPPort)},
        {"NP-ON", false, false, "1", "0", BOOL(NPOn)},
        {"NP-Int", false, false, "1", "0", BOOL(NPInt)},
    };
}

// Gives each test its own pair of INI files: Servers for the profile sections and Main for [Init]
// with the location layer above it. A test writes keys, takes a state from Loaded, changes it,
// saves it, and calls Open before reading whatever has to come from disk.
class SettingsState : public ::testing::Test {
protected:
    void SetUp() override { Open(); }
    // Replaces both objects with new ones on the same files. Whatever a test expects to find
    // afterwards must have been written to disk before this call.
    void Open() {
        Servers = std::make_unique<TIniFile>(Dir.File(QStringLiteral("Servers.ini")), false);
        Main = std::make_unique<TStandortIni>(Dir.File(QStringLiteral("Kalvora.ini")),
                                              Dir.File(QStringLiteral("Standorte.ini")));
    }
    // Goes by the same flag as Sec, so the two must be used together: an [Init] key is looked up
    // in Main, a profile key in Servers.
    TIniFile &Ini(const TKeyCase &C) { return C.Init ? static_cast<TIniFile &>(*Main) : *Servers; }
    QString Sec(const TKeyCase &C) const { return C.Init ? kInit : kSec; }
    // Loads with an empty in-use record, so neither a language nor a recording format in use is
    // handed in. The result is a copy of its own; changing it leaves the INI objects alone until
    // Save.
    TSettingsState Loaded() {
        TSettingsState s;
        s.Load(*Servers, *Main, kSec, {});
        return s;
    }
    // Declared before the INI objects and therefore destroyed after them, so their directory
    // outlives them.
    TProgramDir Dir;
    std::unique_ptr<TIniFile> Servers;
    std::unique_ptr<TStandortIni> Main;
};

// Runs the whole table through one Load and one Save instead of one per key. Text values differ
// from row to row, so two keys that share or swap a field show up as a mismatch.
TEST_F(SettingsState, EveryKeyOfEveryPageRoundTrips) {
    for (const TKeyCase &c : Cases()) {
        // Load has to open the protected form itself, since the state is compared with the plain
        // password below.
        if (c.Password)
            WriteProtected(Ini(c), Sec(c), QLatin1String(c.Key), c.Stored);
        else
            Ini(c).WriteString(Sec(c), QLatin1String(c.Key), c.Stored);
    }
    // Roots are numbered from 1 in the file but from 0 in the state, so Root1-Drive is expected in
    // row 0.
    Servers->WriteString(kSec, QStringLiteral("Root-Count"), QStringLiteral("1"));
    Servers->WriteString(kSec, QStringLiteral("Root1-Ftp"), QStringLiteral("/radio/"));
    Servers->WriteString(kSec, QStringLiteral("Root1-Drive"), QStringLiteral("E:\\Radio\\"));
    Servers->UpdateFile();
    Main->UpdateFile();

    TSettingsState s = Loaded();
    for (const TKeyCase &c : Cases())
        EXPECT_EQ(c.Get(s), c.Stored) << c.Key;
    // Stops the test here if the count is wrong, because at(0) needs an existing row.
    ASSERT_EQ(s.Roots.Count(), 1);
    EXPECT_EQ(s.Roots.Rows().at(0).DriveRoot, QStringLiteral("E:\\Radio\\"));

    // The new values are set only after all stored ones were compared, so a setter cannot hide a
    // key that Load missed.
    for (const TKeyCase &c : Cases())
        c.Set(s, c.Changed);
    s.Save(*Servers, *Main, kSec);

    // Read back from disk through fresh objects.
    Open();
    const TSettingsState again = Loaded();
    for (const TKeyCase &c : Cases()) {
        EXPECT_EQ(c.Get(again), c.Changed) << c.Key;
        // Reads past the state on purpose. If Load and Save agreed on a wrong key or format, the
        // comparison above would still pass; the raw entry for NP-Port must be "8200".
        const QString raw = Ini(c).ReadString(Sec(c), QLatin1String(c.Key), QString());
        if (c.Password) {
            // Never in clear on disk; the stored form opens to the typed text.
            EXPECT_NE(raw, c.Changed) << c.Key;
            // Inequality alone would accept the password with a prefix or suffix around it, so it
            // must not occur anywhere in the entry.
            EXPECT_FALSE(raw.contains(c.Changed)) << c.Key;
            EXPECT_EQ(UnprotectText(raw), c.Changed) << c.Key;
        } else {
            EXPECT_EQ(raw, c.Changed) << c.Key;
        }
    }
    // Searches the whole file, which also catches a plain copy under some other key or section.
    EXPECT_FALSE(Dir.ReadText(QStringLiteral("Servers.ini")).contains(QStringLiteral("pw-neu")));
}

TEST_F(SettingsState, KeysTheDialogDoesNotEditKeepTheirValues) {
    // Save must neither drop nor reset these, though it writes other keys into the same section.
    const std::pair<const char *, const char *> kept[] = {
        {"StationID", "Studio 2"},      {"Datei-Def-Root", "F:\\"},    {"Preset-File", "Presets_Studio.ini"},
        {"Update-Folder", "/update/"},  {"Backend", "quorvel"},        {"Msg-Folder", "/msg/"},
        {"Usr-Upload-Dir", "/upload/"}, {"SQL-Lib", "libmariadb.so"},
    };
    for (const auto &k : kept)
        Servers->WriteString(kSec, QLatin1String(k.first), QString::fromUtf8(k.second));
    Main->WriteString(kInit, QStringLiteral("VoiceName"), QStringLiteral("German"));
    Main->WriteString(kInit, QStringLiteral("VoiceOut"), QStringLiteral("Kopfhörer"));
    Main->WriteString(kInit, QStringLiteral("VoiceSpd"), QStringLiteral("5"));
    TSettingsState s = Loaded();
    // No speech thread runs: its four keys stay as they are.
    s.VoiceRunning = false;
    // The state is made to differ from the file, otherwise the check could not fail: a Save that
    // ignored VoiceRunning would store "English" and -3.
    s.VoiceName = QStringLiteral("English");
    s.VoiceSpd = -3;
    s.Save(*Servers, *Main, kSec);
    Open();
    for (const auto &k : kept)
        EXPECT_EQ(Servers->ReadString(kSec, QLatin1String(k.first), QString()), QString::fromUtf8(k.second)) << k.first;
    EXPECT_EQ(Main->ReadString(kInit, QStringLiteral("VoiceName"), QString()), QStringLiteral("German"));
    EXPECT_EQ(Main->ReadString(kInit, QStringLiteral("VoiceOut"), QString()), QStringLiteral("Kopfhörer"));
    // The fallback 0 differs from the expected 5, so a key that was lost is noticed as well.
    EXPECT_EQ(Main->ReadInteger(kInit, QStringLiteral("VoiceSpd"), 0), 5);

    // With a thread its values are stored.
    TSettingsState t = Loaded();
    // Set by hand after loading; this flag decides whether Save writes the voice keys.
    t.VoiceRunning = true;
    t.VoiceName = QStringLiteral("English");
    t.VoiceOut = QStringLiteral("Lautsprecher");
    t.VoiceSpd = -3;
    t.VoiceVol = 40;
    t.Save(*Servers, *Main, kSec);
    Open();
    EXPECT_EQ(Main->ReadString(kInit, QStringLiteral("VoiceName"), QString()), QStringLiteral("English"));
    EXPECT_EQ(Main->ReadString(kInit, QStringLiteral("VoiceOut"), QString()), QStringLiteral("Lautsprecher"));
    // A negative speed has to survive the way through text and back.
    EXPECT_EQ(Main->ReadInteger(kInit, QStringLiteral("VoiceSpd"), 0), -3);
    EXPECT_EQ(Main->ReadInteger(kInit, QStringLiteral("VoiceVol"), 0), 40);
}

TEST_F(SettingsState, DefaultsOfAProfileComeFromItselfNeverFromTheActiveOne) {
    // A new profile: no host, no live stream, its own drive default root.
    Servers->WriteString(kSec, QStringLiteral("Datei-Def-Root"), QStringLiteral("G:\\"));
    TSettingsState s = Loaded();
    // An absent host stays empty, so the user sees that this profile has none instead of the host
    // of another one.
    EXPECT_EQ(s.FTPHost, QString());
    EXPECT_EQ(s.StationLive, QString());
    EXPECT_EQ(s.FTPPort, 21);
    EXPECT_EQ(s.SQLPort, 3306);
    EXPECT_EQ(s.NPPort, 8000);
    EXPECT_TRUE(s.BossTab);
    EXPECT_TRUE(s.ShowOnAir);
    // Without Root-Count, Load still makes one row, and its drive comes from this profile's
    // Datei-Def-Root, here G:\.
    ASSERT_EQ(s.Roots.Count(), 1);
    EXPECT_EQ(s.Roots.Rows().at(0).DriveRoot, QStringLiteral("G:\\"));
    // Without "Datei-Def-Root" the program's own default.
    TSettingsState other;
    other.Load(*Servers, *Main, QStringLiteral("Server:Neu"), {});
    EXPECT_EQ(other.Roots.Rows().at(0).DriveRoot, QStringLiteral("E:\\"));
    // The language and recording format in use are the defaults of their keys.
    TSettingsState::TInUse inUse;
    inUse.LangId = QStringLiteral("en");
    inUse.RecFormat = 2;
    // Loads into an object that was already filled, so Load must replace what the first call left.
    // Neither key is stored, so both results can only come from inUse.
    other.Load(*Servers, *Main, QStringLiteral("Server:Neu"), inUse);
    EXPECT_EQ(other.Language, QStringLiteral("en"));
    EXPECT_EQ(other.RecFormat, 2);
}

TEST_F(SettingsState, FoldersAreStoredWithTheirSlash) {
    TSettingsState s = Loaded();
    // Blanks are cut off before the slash is added: " /radio " becomes "/radio" and then
    // "/radio/". An empty folder becomes "/".
    s.FTPRoot = QStringLiteral(" /radio ");
    s.FTPInitial = QString();
    s.Save(*Servers, *Main, kSec);
    // Save corrects the state as well as the file, so the dialog's values match the disk without
    // loading again.
    EXPECT_EQ(s.FTPRoot, QStringLiteral("/radio/"));
    EXPECT_EQ(Servers->ReadString(kSec, QStringLiteral("FTP-Root"), QString()), QStringLiteral("/radio/"));
    EXPECT_EQ(Servers->ReadString(kSec, QStringLiteral("FTP-Initial"), QString()), QStringLiteral("/"));
}

TEST_F(SettingsState, FtpsKeepsItsStoredValueInSftpMode) {
    // 3 is the stored number of SFTP mode.
    Servers->WriteString(kSec, QStringLiteral("FTP-Passive"), QStringLiteral("3"));
    Servers->WriteString(kSec, QStringLiteral("FTPS"), QStringLiteral("1"));
    TSettingsState s = Loaded();
    EXPECT_TRUE(s.FTPS);
    // The field and its availability are separate: FTPS keeps the user's choice, while FTPSEnabled
    // follows from the mode.
    EXPECT_FALSE(s.FTPSEnabled());
    s.Save(*Servers, *Main, kSec);
    // With false as fallback, a key that Save removed or cleared would fail here.
    EXPECT_TRUE(Servers->ReadBool(kSec, QStringLiteral("FTPS"), false));
    // Back in passive mode the box shows it ticked again.
    s.SetMode(smPassive);
    EXPECT_TRUE(s.FTPSEnabled());
    EXPECT_TRUE(s.FTPS);
}

TEST_F(SettingsState, LocalModeStoresNoHostAndTheRootSlashAndKeepsTheLocalRoot) {
    Servers->WriteString(kSec, QStringLiteral("FTP-Host"), QStringLiteral("ftp.sender"));
    Servers->WriteString(kSec, QStringLiteral("FTP-Root"), QStringLiteral("/radio/"));
    TSettingsState s = Loaded();
    s.SetMode(smLocal);
    // Row 0 is the default row that Load makes. The arguments after the index are the server root,
    // the drive root and the local root.
    s.Roots.Update(0, QStringLiteral("/"), QStringLiteral("E:\\"), QStringLiteral("/"));
    s.Save(*Servers, *Main, kSec);
    // The fallback "x" tells a host stored as empty from a key that is absent.
    EXPECT_EQ(Servers->ReadString(kSec, QStringLiteral("FTP-Host"), QStringLiteral("x")), QString());
    EXPECT_EQ(Servers->ReadInteger(kSec, QStringLiteral("FTP-Passive"), 0), 4);
    EXPECT_EQ(Servers->ReadString(kSec, QStringLiteral("FTP-Root"), QString()), QStringLiteral("/"));
    // The local root "/" of this computer is stored as it is.
    EXPECT_EQ(Servers->ReadString(kSec, QStringLiteral("Root1-Local"), QString()), QStringLiteral("/"));
}

TEST_F(SettingsState, DuplicateServerRootsAreFoundWithTheirSlash) {
    TSettingsState s = Loaded();
    // Done must be true, or the duplicate below would have nothing to collide with.
    ASSERT_TRUE(s.Roots.Update(0, QStringLiteral("/Musik/"), QStringLiteral("E:\\Musik"), QString()).Done);
    // "/musik" counts as the same root as "/Musik/", so neither case nor the closing slash makes a
    // difference. The drive differs, so the server root alone causes the refusal, and Key names
    // the message for it.
    EXPECT_EQ(s.Roots.Add(QStringLiteral("/musik"), QStringLiteral("F:\\"), QString()).Key,
              QStringLiteral("Set-Root-Dup-Spk"));
}

TEST_F(SettingsState, WithALocationTheDeviceKeysGoToIt) {
    // Written before a location is known, so that "Haupt" lands in the main file itself.
    Main->WriteString(kInit, QStringLiteral("Audioausgabe"), QStringLiteral("Haupt"));
    Main->WriteString(kInit, QStringLiteral("VoiceOut"), QStringLiteral("Haupt"));
    ASSERT_TRUE(Main->Learn(QStringLiteral("Studio"), {QStringLiteral("Audio:Studio-Karte")}));
    TSettingsState s = Loaded();
    s.AudioOutput = QStringLiteral("Studio-Karte");
    // Without this flag Save would skip VoiceOut and its check would prove nothing.
    s.VoiceRunning = true;
    s.VoiceOut = QStringLiteral("Studio-Kopfhörer");
    s.Language = QStringLiteral("en");
    s.Save(*Servers, *Main, kSec);
    // A plain INI object on the same file sees the main file without the location layer. The
    // device keys must still read "Haupt" there, while Language, which belongs to no location,
    // must have changed.
    TIniFile plain(Dir.File(QStringLiteral("Kalvora.ini")), false);
    EXPECT_EQ(plain.ReadString(kInit, QStringLiteral("Audioausgabe"), QString()), QStringLiteral("Haupt"));
    EXPECT_EQ(plain.ReadString(kInit, QStringLiteral("VoiceOut"), QString()), QStringLiteral("Haupt"));
    EXPECT_EQ(plain.ReadString(kInit, QStringLiteral("Language"), QString()), QStringLiteral("en"));
    // Read through the layer, the location's value wins over the one in the main file.
    EXPECT_EQ(Main->ReadString(kInit, QStringLiteral("Audioausgabe"), QString()), QStringLiteral("Studio-Karte"));
    EXPECT_EQ(Main->ReadString(kInit, QStringLiteral("VoiceOut"), QString()), QStringLiteral("Studio-Kopfhörer"));
}

TEST_F(SettingsState, PortsOutsideTheirRangeAreRefused) {
    TSettingsState s = Loaded();
    // An empty text means that everything is valid; otherwise Check returns the key of the message
    // to show.
    EXPECT_EQ(s.Check(), QString());
    s.NPPort = 0;
    EXPECT_EQ(s.Check(), QStringLiteral("Set-Err-Port-Msg"));
    // Put back to a valid value first, so the next refusal can only come from the FTP port, where
    // 70000 lies above the highest port, 65535.
    s.NPPort = 8000;
    s.FTPPort = 70000;
    EXPECT_EQ(s.Check(), QStringLiteral("Set-Err-Port-Msg"));
    // Local mode has no port.
    s.SetMode(smLocal);
    EXPECT_EQ(s.Check(), QString());
}

// The transfer-mode switch, case by case.
TEST_F(SettingsState, ModeSwitchTable) {
    // One switch: the mode, port and host before it, then the fields and enabled inputs expected
    // after it.
    struct TCase {
        const char *Name;
        int From, FromPort;
        const char *Host; // what the field shows before the switch
        int To;
        int Port;
        const char *WantHost, *WantRoot;
        // Host, login and root are open in all modes but local; FTPS is closed in SFTP mode too.
        bool HostOn, LoginOn, FtpsOn, RootOn;
    } cases[] = {
        {"ftp to sftp: 21 becomes 22", smActive, 21, "ftp.sender", smSFTP, 22, "ftp.sender", "/radio/", true, true, false, true},
        {"sftp to passive: 22 becomes 21", smSFTP, 22, "ftp.sender", smPassive, 21, "ftp.sender", "/radio/", true, true, true, true},
        {"sftp to automatic", smSFTP, 22, "ftp.sender", smAuto, 21, "ftp.sender", "/radio/", true, true, true, true},
        {"2121 stays for sftp", smActive, 2121, "ftp.sender", smSFTP, 2121, "ftp.sender", "/radio/", true, true, false, true},
        {"2121 stays for ftp", smSFTP, 2121, "ftp.sender", smActive, 2121, "ftp.sender", "/radio/", true, true, true, true},
        {"empty host gets the stored one", smActive, 21, "", smPassive, 21, "ftp.stored", "/radio/", true, true, true, true},
        {"typed host stays", smActive, 21, "ftp.typed", smSFTP, 22, "ftp.typed", "/radio/", true, true, false, true},
        {"to local: no host, root /", smPassive, 21, "ftp.sender", smLocal, 21, "", "/", false, false, false, false},
        {"from local: stored host and root", smLocal, 21, "", smActive, 21, "ftp.stored", "/radio/", true, true, true, true},
        {"from local to sftp", smLocal, 21, "", smSFTP, 22, "ftp.stored", "/radio/", true, true, false, true},
    };
    for (const TCase &c : cases) {
        // Written anew for each case, so that no case depends on the one before it.
        Servers->WriteString(kSec, QStringLiteral("FTP-Host"), QStringLiteral("ftp.stored"));
        Servers->WriteString(kSec, QStringLiteral("FTP-Root"), QStringLiteral("/radio/"));
        Servers->WriteInteger(kSec, QStringLiteral("FTP-Passive"), c.From);
        TSettingsState s = Loaded();
        // Set on the state and not in the file, as if the user had typed it.
        s.FTPPort = c.FromPort;
        // In local mode the host field is left as Load filled it, so the empty Host in those rows
        // is not applied.
        if (c.From != smLocal)
            s.FTPHost = QString::fromUtf8(c.Host);
        // SetMode gets no INI file, so the "ftp.stored" and "/radio/" that it brings back must
        // have been remembered by Load.
        s.SetMode(c.To);
        EXPECT_EQ(s.FTPMode, c.To) << c.Name;
        // Only the standard ports are exchanged: 21 becomes 22 for SFTP and 22 becomes 21 on the
        // way back, while a port of the user's own such as 2121 stays.
        EXPECT_EQ(s.FTPPort, c.Port) << c.Name;
        EXPECT_EQ(s.FTPHost, QString::fromUtf8(c.WantHost)) << c.Name;
        EXPECT_EQ(s.FTPRoot, QString::fromUtf8(c.WantRoot)) << c.Name;
        EXPECT_EQ(s.HostEnabled(), c.HostOn) << c.Name;
        EXPECT_EQ(s.LoginEnabled(), c.LoginOn) << c.Name;
        EXPECT_EQ(s.FTPSEnabled(), c.FtpsOn) << c.Name;
        EXPECT_EQ(s.RootEnabled(), c.RootOn) << c.Name;
    }
}

TEST_F(SettingsState, LanguageListNeedsIdAndName) {
    QDir().mkpath(Dir.File(QStringLiteral("L")));
    Dir.WriteText(QStringLiteral("L/de.txt"), QStringLiteral("Lang-ID=de\nLang-Name=Deutsch\nX=1\n"));
    // The name comes before the ID and both have blanks around the equals sign; neither may
    // matter.
    Dir.WriteText(QStringLiteral("L/en.txt"), QStringLiteral("X=1\nLang-Name = English\nLang-ID = en\n"));
    // Has an ID but no name, so it must be left out.
    Dir.WriteText(QStringLiteral("L/fr.txt"), QStringLiteral("Lang-ID=fr\n"));
    // Has both entries but not the .txt ending, so it must be left out too.
    Dir.WriteText(QStringLiteral("L/notes.md"), QStringLiteral("Lang-ID=xx\nLang-Name=No\n"));
    const auto langs = ListLanguages(Dir.File(QStringLiteral("L")));
    // Guards the two at() calls below, which need both entries. Their order is part of the check:
    // de before en.
    ASSERT_EQ(langs.size(), 2);
    EXPECT_EQ(langs.at(0), qMakePair(QStringLiteral("de"), QStringLiteral("Deutsch")));
    EXPECT_EQ(langs.at(1), qMakePair(QStringLiteral("en"), QStringLiteral("English")));
}

} // namespace
