/*
 * Turns "Server:<name>" sections into TServerProfile values, fills such sections from older key
 * layouts and builds the profile part of the window title. No state is kept here; it all lives in
 * the INI objects passed in. On an old setup the order matters: MigrateLegacyProfile first,
 * because it does nothing once the section exists, then MigrateProfileRoots, which derives the
 * first root row from keys in that section, and then ReadServerProfile, which takes Root1Local
 * from that row.
 */
#include "serverprofiles.h"

#include "core/kvxshared.h"
#include "core/log.h"
#include "platform/inifile.h"

#include <algorithm>

QString ProfileSectionName(const QString &Name) { return QStringLiteral("Server:") + Name; }

// The prefix is seven characters long, so "Server:Nord" gives "Nord". The count in mid() has to
// follow any change of the prefix here and in ProfileSectionName.
QStringList ListServerProfiles(const TIniFile &Servers) {
    QStringList r;
    for (const QString &s : Servers.ReadSections())
        if (s.startsWith(QLatin1String("Server:")))
            r << s.mid(7);
    // Names that differ only in case compare as equal; the stable sort leaves them in the order of
    // ReadSections.
    std::stable_sort(r.begin(), r.end(),
                     [](const QString &A, const QString &B) { return A.compare(B, Qt::CaseInsensitive) < 0; });
    return r;
}

// A missing key takes the default given here. These defaults repeat the initialisers of
// TServerProfile, so a change to one belongs in the other as well.
TServerProfile ReadServerProfile(TIniFile &S, const QString &Sec, const QString &CurrentFileDefRoot) {
    TServerProfile p;
    auto str = [&](const char *Key, const QString &Def = QString()) {
        return S.ReadString(Sec, QLatin1String(Key), Def);
    };
    auto pass = [&](const char *Key) { return ReadProtected(S, Sec, QLatin1String(Key), QString()); };
    p.StationID = str("StationID", QStringLiteral("Kalvora"));
    p.StationLive = str("StationLive");
    p.FTPHost = str("FTP-Host");
    p.FTPPort = S.ReadInteger(Sec, QStringLiteral("FTP-Port"), 21);
    p.FTPMode = S.ReadInteger(Sec, QStringLiteral("FTP-Passive"), 0);
    // A stored mode outside 0 to 4 falls back to 0: a 7 becomes 0, and both PassiveFtp() and
    // LocalMode() are then false.
    if (p.FTPMode < 0 || p.FTPMode > 4)
        p.FTPMode = 0;
    p.FTPS = S.ReadBool(Sec, QStringLiteral("FTPS"), false);
    p.FTPUser = str("FTP-User");
    p.FTPPass = pass("FTP-Pass");
    p.FTPRoot = str("FTP-Root", QStringLiteral("/"));
    p.FileDefRoot = str("Datei-Def-Root", CurrentFileDefRoot);
    // Has to come after FileDefRoot is read, since a profile without "Datei-Root" uses that value
    // and not CurrentFileDefRoot directly.
    p.FileRoot = str("Datei-Root", p.FileDefRoot);
    p.FTPInitial = str("FTP-Initial", QStringLiteral("/"));
    p.RelayRoot = str("Relay-Root");
    p.TriggerRoot = str("Trigger-Root");
    p.BossSite = str("Boss-Site");
    p.BossUser = str("Boss-User");
    p.BossPass = pass("Boss-Pass");
    p.BossLSite = str("Boss-L-Site");
    p.BossLUser = str("Boss-L-User");
    p.BossLPass = pass("Boss-L-Pass");
    p.Backend = str("Backend", QStringLiteral("radioboss"));
    p.LaunchpadOn = S.ReadBool(Sec, QStringLiteral("Launchpad-An"), false);
    p.NPPort = S.ReadInteger(Sec, QStringLiteral("NP-Port"), 8000);
    p.NPOn = S.ReadBool(Sec, QStringLiteral("NP-ON"), false);
    p.NPInt = S.ReadBool(Sec, QStringLiteral("NP-Int"), false);
    p.Root1Local = str("Root1-Local");
    return p;
}

namespace {
enum TKind { kStr, kInt, kBool, kPass };
// One old key: where it stood in the main INI file, how it is read, and its key in the profile
// section. Default is text for each kind; a kInt row converts it with toInt(), and a kBool row
// takes only "1" as true.
struct TLegacyKey {
    const char *Section, *Key;
    TKind Kind;
    const char *Default; // "\x01" stands for the current default drive root
    const char *To;
};
// MigrateLegacyProfile recognises this marker by its address, not by its text, so a table row must
// name this constant and not repeat the literal.
const char *const kFileDefRoot = "\x01";

// Several old sections are folded into one, so the target keys carry what the section name used to
// tell: "Site" of "Boss" becomes "Boss-Site", and "Site" of "Boss-Local" becomes "Boss-L-Site".
const TLegacyKey kLegacy[] = {
    {"Init", "StationID", kStr, "Kalvora", "StationID"},
    {"Init", "StationLive", kStr, "", "StationLive"},
    {"Init", "FTP-Host", kStr, "", "FTP-Host"},
    {"Init", "FTP-User", kStr, "", "FTP-User"},
    {"Init", "FTP-Pass", kPass, "", "FTP-Pass"},
    {"Init", "Relay-Root", kStr, "", "Relay-Root"},
    {"Init", "Trigger-Root", kStr, "", "Trigger-Root"},
    {"Init", "FTP-Port", kInt, "21", "FTP-Port"},
    {"Init", "FTP-Passive", kInt, "0", "FTP-Passive"},
    {"Init", "FTPS", kBool, "0", "FTPS"},
    {"Init", "FTP-Root", kStr, "/", "FTP-Root"},
    {"Init", "FTP-Initial", kStr, "/", "FTP-Initial"},
    {"Init", "Datei-Def-Root", kStr, kFileDefRoot, "Datei-Def-Root"},
    {"Init", "Datei-Root", kStr, kFileDefRoot, "Datei-Root"},
    {"Boss", "Site", kStr, "", "Boss-Site"},
    {"Boss", "User", kStr, "", "Boss-User"},
    {"Boss", "Pass", kPass, "", "Boss-Pass"},
    {"Boss", "Alarm", kStr, "", "Boss-Alarm"},
    {"Boss", "Listeners", kBool, "0", "Boss-Listeners"},
    {"Boss-Local", "Site", kStr, "", "Boss-L-Site"},
    {"Boss-Local", "User", kStr, "", "Boss-L-User"},
    {"Boss-Local", "Pass", kPass, "", "Boss-L-Pass"},
    {"SQL", "ServerHost", kStr, "", "SQL-Host"},
    {"SQL", "ServerPort", kStr, "", "SQL-Port"},
    {"SQL", "ServerDB", kStr, "", "SQL-DB"},
    {"SQL", "DBUser", kStr, "", "SQL-User"},
    {"SQL", "DBPass", kPass, "", "SQL-Pass"},
    {"Init", "PresetFile", kStr, "Presets.ini", "Preset-File"},
    {"Init", "BossTab", kBool, "1", "BossTab"},
    {"Init", "Show-On-Air", kBool, "1", "Show-On-Air"},
    {"Init", "Start-Tab-On-Air", kBool, "0", "Start-Tab-On-Air"},
    {"Start", "Preset", kStr, "", "Preset"},
    {"AdminTools", "LocalPath", kStr, kFileDefRoot, "Admin-LocalPath"},
};
} // namespace

// Each table row is written, with its default where the main file lacks the key, so the section
// then exists and a later call stops at the first test. MainIni is only read here and keeps its
// old values.
bool MigrateLegacyProfile(TIniFile &Main, TIniFile &Servers, const QString &Section, const QString &FileDefRoot) {
    if (Servers.SectionExists(Section))
        return false;
    for (const TLegacyKey &k : kLegacy) {
        const QString sec = QLatin1String(k.Section), key = QLatin1String(k.Key), to = QLatin1String(k.To);
        const QString def = k.Default == kFileDefRoot ? FileDefRoot : QString::fromLatin1(k.Default);
        switch (k.Kind) {
        case kStr:
            Servers.WriteString(Section, to, Main.ReadString(sec, key, def));
            break;
        case kInt:
            Servers.WriteInteger(Section, to, Main.ReadInteger(sec, key, def.toInt()));
            break;
        case kBool:
            Servers.WriteBool(Section, to, Main.ReadBool(sec, key, def == QLatin1String("1")));
            break;
        case kPass: {
            // Stored protected in the profile; an old plain value is not
            // carried over in the clear. A value that cannot be protected is
            // copied as it stood rather than lost.
            const QString stored = Main.ReadString(sec, key, QString());
            // An empty result is taken to mean that the stored text was plain, and the stored text
            // itself is then protected.
            const QString unprot = UnprotectText(stored);
            const QString plain = unprot.isEmpty() ? stored : unprot;
            if (!WriteProtected(Servers, Section, to, plain))
                Servers.WriteString(Section, to, stored);
            break;
        }
        }
    }
    // A failed save is only logged; the result still says that the values were copied into
    // Servers.
    if (!Servers.UpdateFile())
        WriteLog(false, QStringLiteral("MainForm"), QStringLiteral("MigrateLegacySettings"),
                 QStringLiteral("Servers.ini could not be written"), QStringLiteral("File: ") + Servers.FileName());
    return true;
}

// A missing "Root-Count" and a count of 0 both mean that there is no row yet. Writing the count as
// 1 makes later calls return at this test. The old keys stay in place.
bool MigrateProfileRoots(TIniFile &S, const QString &Sec, const QString &FileDefRoot) {
    if (S.ReadInteger(Sec, QStringLiteral("Root-Count"), 0) > 0)
        return false;
    S.WriteInteger(Sec, QStringLiteral("Root-Count"), 1);
    S.WriteString(Sec, QStringLiteral("Root1-Ftp"), S.ReadString(Sec, QStringLiteral("FTP-Root"), QStringLiteral("/")));
    S.WriteString(Sec, QStringLiteral("Root1-Drive"), S.ReadString(Sec, QStringLiteral("Datei-Root"), FileDefRoot));
    // In mode 4 the local folder is taken from "FTP-Host"; in the other modes the row gets an
    // empty local path.
    S.WriteString(Sec, QStringLiteral("Root1-Local"),
                  S.ReadInteger(Sec, QStringLiteral("FTP-Passive"), 0) == 4
                      ? S.ReadString(Sec, QStringLiteral("FTP-Host"), QString())
                      : QString());
    S.UpdateFile();
    return true;
}

// With two profiles, "Nord" active and the suffix "Test", the result is "- Nord Test"; with one
// profile it is just "Test".
QString ProfileTitlePart(const QString &Suffix, int ProfileCount, const QString &ActiveServer,
                         const QString &LocationText) {
    QString t = Suffix;
    if (ProfileCount > 1)
        t = Suffix.isEmpty() ? QStringLiteral("- ") + ActiveServer
                             : QStringLiteral("- ") + ActiveServer + QLatin1Char(' ') + Suffix;
    // A null LocationText means no location. The trim removes the leading blank when there is
    // nothing before the bracket, so "Studio" alone gives "(Studio)".
    if (!LocationText.isNull())
        t = (t + QStringLiteral(" (") + LocationText + QLatin1Char(')')).trimmed();
    return t;
}
