/*
 * Moves settings between two INI files and a plain struct. Load clamps some numbers and remembers
 * the stored host and root apart from the editable ones; SetMode falls back on these copies when
 * local mode is left. Check reports bad ports, but Save does not call it, so the caller has to
 * check first. Save normalises the folders, writes the values, flushes both files and then renews
 * the remembered copies. ListLanguages stands apart and shares no state with the rest.
 */
#include "settingsstate.h"

#include "core/kvxshared.h"
#include "core/log.h"
#include "platform/inifile.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace {
const QString kInit = QStringLiteral("Init");

// The wrappers from here to WP let Load and Save name their keys as plain char literals. Key names
// have to stay within Latin-1, since QLatin1String takes each byte as one character.
QString S(TIniFile &Ini, const QString &Sec, const char *Key, const QString &Def = QString()) {
    return Ini.ReadString(Sec, QLatin1String(Key), Def);
}
int I(TIniFile &Ini, const QString &Sec, const char *Key, int Def) { return Ini.ReadInteger(Sec, QLatin1String(Key), Def); }
bool B(TIniFile &Ini, const QString &Sec, const char *Key, bool Def) { return Ini.ReadBool(Sec, QLatin1String(Key), Def); }
// Counterpart of WP: a password key has to be read and written through this pair, because S would
// return the stored text without going through ReadProtected.
QString P(TIniFile &Ini, const QString &Sec, const char *Key) {
    return ReadProtected(Ini, Sec, QLatin1String(Key), QString());
}

void WS(TIniFile &Ini, const QString &Sec, const char *Key, const QString &V) { Ini.WriteString(Sec, QLatin1String(Key), V); }
void WI(TIniFile &Ini, const QString &Sec, const char *Key, int V) { Ini.WriteInteger(Sec, QLatin1String(Key), V); }
void WB(TIniFile &Ini, const QString &Sec, const char *Key, bool V) { Ini.WriteBool(Sec, QLatin1String(Key), V); }
// A password that cannot be protected keeps its stored value (never blanked,
// never stored in clear).
void WP(TIniFile &Ini, const QString &Sec, const char *Key, const QString &V) {
    // A failure is only logged and Save goes on with the remaining keys. The log entry names the
    // key, not the password.
    if (!WriteProtected(Ini, Sec, QLatin1String(Key), V))
        WriteLog(false, QStringLiteral("SetFrm"), QStringLiteral("ButtonSaveClick"),
                 QStringLiteral("Password not protected, stored value kept"), QLatin1String(Key));
}

bool PortOk(int Port) { return Port >= 1 && Port <= 65535; }
} // namespace

QString TSettingsState::ProfileDefRoot(TIniFile &Servers, const QString &Section) {
    return Servers.ReadString(Section, QStringLiteral("Datei-Def-Root"), QStringLiteral("E:\\"));
}

// Examples: an empty text gives "/", "/pub" gives "/pub/", and "/pub/" comes back unchanged, so
// saving twice does not add a second slash.
QString TSettingsState::DirWithSlash(const QString &Dir) {
    if (Dir.endsWith(QLatin1Char('/')))
        return Dir;
    return Dir.trimmed() + QLatin1Char('/');
}

// A missing key yields its default, so an empty profile still gives a usable state, for example
// mode 0, FTP port 21 and database port 3306.
void TSettingsState::Load(TIniFile &Servers, TIniFile &MainIni, const QString &Section, const TInUse &InUse) {
    const QString &sec = Section;
    // File server. A profile without a host shows an empty field.
    FTPMode = qBound(0, I(Servers, sec, "FTP-Passive", 0), 4);
    // The mode is read first because the host and root shown depend on it; a stored 7 is clamped
    // to 4, which is smLocal. The two FStored fields keep what the file holds even in local mode,
    // where the visible host is empty and the visible root is "/".
    FStoredHost = S(Servers, sec, "FTP-Host");
    FStoredRoot = S(Servers, sec, "FTP-Root", QStringLiteral("/"));
    FTPHost = FTPMode == smLocal ? QString() : FStoredHost;
    // Ports are taken as stored, without clamping. A stored 0 stays 0 here, and Check is what
    // reports it.
    FTPPort = I(Servers, sec, "FTP-Port", 21);
    FTPS = B(Servers, sec, "FTPS", false);
    FTPUser = S(Servers, sec, "FTP-User");
    FTPPass = P(Servers, sec, "FTP-Pass");
    FTPRoot = FTPMode == smLocal ? QStringLiteral("/") : FStoredRoot;
    FTPInitial = S(Servers, sec, "FTP-Initial", QStringLiteral("/"));
    Roots.Load(Servers, sec, ProfileDefRoot(Servers, sec));

    // Playout and database.
    BossTab = B(Servers, sec, "BossTab", true);
    BossSite = S(Servers, sec, "Boss-Site");
    BossUser = S(Servers, sec, "Boss-User");
    BossPass = P(Servers, sec, "Boss-Pass");
    SQLHost = S(Servers, sec, "SQL-Host");
    SQLPort = I(Servers, sec, "SQL-Port", 3306);
    SQLDB = S(Servers, sec, "SQL-DB");
    SQLUser = S(Servers, sec, "SQL-User");
    SQLPass = P(Servers, sec, "SQL-Pass");
    RelayRoot = S(Servers, sec, "Relay-Root");
    TriggerRoot = S(Servers, sec, "Trigger-Root");
    StationLive = S(Servers, sec, "StationLive");

    // Extended.
    ShowOnAir = B(Servers, sec, "Show-On-Air", true);
    StartTabOnAir = B(Servers, sec, "Start-Tab-On-Air", false);
    LaunchpadOn = B(Servers, sec, "Launchpad-An", false);
    BossLSite = S(Servers, sec, "Boss-L-Site");
    BossLUser = S(Servers, sec, "Boss-L-User");
    BossLPass = P(Servers, sec, "Boss-L-Pass");
    NPPort = I(Servers, sec, "NP-Port", 8000);
    NPOn = B(Servers, sec, "NP-ON", false);
    NPInt = B(Servers, sec, "NP-Int", false);

    // Workstation.
    VoiceGuide = B(MainIni, kInit, "VoiceGuide", false);
    VoiceEnabled = B(MainIni, kInit, "VoiceEnabled", false);
    MouseMove = B(MainIni, kInit, "Mouse-Move", true);
    // The voice page uses this number directly as a list index, so it is held within 0 to 2.
    SpellLevel = qBound(0, I(MainIni, kInit, "Spell-Level", 0), 2);
    Language = S(MainIni, kInit, "Language", InUse.LangId);
    // Cleared on each load; the voice page's Pull sets it when a speech thread exists. Until then
    // Save leaves the four speech keys in the file untouched.
    VoiceRunning = false;
    VoiceOut = S(MainIni, kInit, "VoiceOut");
    VoiceName = S(MainIni, kInit, "VoiceName");
    VoiceSpd = I(MainIni, kInit, "VoiceSpd", 3);
    VoiceVol = I(MainIni, kInit, "VoiceVol", 90);
    // The format in use serves as the default and passes through the same clamp as a stored value.
    RecFormat = qBound(0, I(MainIni, kInit, "Encoding", InUse.RecFormat), 2);
    // A stored 0 becomes 1 and a stored 80 becomes 50.
    RecVolume = qBound(1, I(MainIni, kInit, "RecVolume", 10), 50);
    RecInput = S(MainIni, kInit, "Audioquelle");
    AudioOutput = S(MainIni, kInit, "Audioausgabe");
    ShowVU = B(MainIni, kInit, "Show-VU", true);
    OpenFtpFolderOnEnter = B(MainIni, kInit, "OpenFtpFolderOnEnter", false);
    VersUpdRem = B(MainIni, kInit, "Vers-Upd-Rem", true);
}

QString TSettingsState::Check() const {
    // The FTP port counts only while a login is possible: port 0 passes in local mode but is
    // refused in the other four. SQLPort and NPPort are tested in each mode, NPPort even when NPOn
    // is false.
    if ((LoginEnabled() && !PortOk(FTPPort)) || !PortOk(SQLPort) || !PortOk(NPPort))
        return QStringLiteral("Set-Err-Port-Msg");
    return QString();
}

// Changes only the mode, host, port and root. User, password and the FTPS flag are left alone, so
// they are still there when the mode is switched back.
void TSettingsState::SetMode(int Mode) {
    Mode = qBound(0, Mode, 4);
    // Remembers the mode being left, which decides further down whether the root has to be
    // restored.
    const bool fromLocal = FTPMode == smLocal;
    if (Mode == smLocal) {
        // The typed host and root are dropped here, not saved aside. Leaving local mode later
        // brings back the stored ones, so unsaved edits to these two fields are lost. The port
        // stays as it is.
        FTPHost.clear();
        FTPRoot = QStringLiteral("/");
        FTPMode = Mode;
        return;
    }
    // Only the standard port of the other protocol is swapped: 21 becomes 22 for SFTP and 22
    // becomes 21 for the FTP modes, while a custom 2121 stays in both directions.
    if (Mode == smSFTP && FTPPort == 21)
        FTPPort = 22;
    else if (Mode != smSFTP && FTPPort == 22)
        FTPPort = 21;
    // A host that was typed is kept; one of spaces only counts as empty.
    if (FTPHost.trimmed().isEmpty())
        FTPHost = FStoredHost;
    // Between two remote modes the edited root stays. Only local mode had replaced it with "/", so
    // only then is the stored one put back.
    if (fromLocal)
        FTPRoot = FStoredRoot;
    FTPMode = Mode;
}

// Not const: the folder fields are normalised in place and the remembered host and root are
// renewed. The order of the INI writes does not matter within a file, but both flushes come after
// the last write.
void TSettingsState::Save(TIniFile &Servers, TIniFile &MainIni, const QString &Section) {
    const QString &sec = Section;
    // 1. File server.
    WS(Servers, sec, "FTP-Host", FTPMode == smLocal ? QString() : FTPHost.trimmed());
    // Port, user and password are written in local mode too, so a later switch to a remote mode
    // finds them again.
    WI(Servers, sec, "FTP-Port", FTPPort);
    WI(Servers, sec, "FTP-Passive", FTPMode);
    WB(Servers, sec, "FTPS", FTPS);
    WS(Servers, sec, "FTP-User", FTPUser);
    WP(Servers, sec, "FTP-Pass", FTPPass);
    // 2. Folders end with "/".
    FTPRoot = FTPMode == smLocal ? QStringLiteral("/") : DirWithSlash(FTPRoot);
    // The normalised text goes back into the field as well, so the state and the file agree after
    // saving.
    FTPInitial = DirWithSlash(FTPInitial);
    WS(Servers, sec, "FTP-Root", FTPRoot);
    WS(Servers, sec, "FTP-Initial", FTPInitial);
    // 3. Root mapping.
    Roots.Save(Servers, sec);
    // 4. Playout and database.
    WB(Servers, sec, "BossTab", BossTab);
    WS(Servers, sec, "Boss-Site", BossSite.trimmed());
    WS(Servers, sec, "Boss-User", BossUser);
    WP(Servers, sec, "Boss-Pass", BossPass);
    WS(Servers, sec, "SQL-Host", SQLHost.trimmed());
    WI(Servers, sec, "SQL-Port", SQLPort);
    WS(Servers, sec, "SQL-DB", SQLDB);
    WS(Servers, sec, "SQL-User", SQLUser);
    WP(Servers, sec, "SQL-Pass", SQLPass);
    WS(Servers, sec, "Relay-Root", RelayRoot);
    WS(Servers, sec, "Trigger-Root", TriggerRoot);
    WS(Servers, sec, "StationLive", StationLive.trimmed());
    // 5. Workstation: voice guide, language, audio. The speech values only
    // when a speech thread runs (they are the thread's own).
    WB(MainIni, kInit, "VoiceGuide", VoiceGuide);
    WB(MainIni, kInit, "VoiceEnabled", VoiceEnabled);
    WB(MainIni, kInit, "Mouse-Move", MouseMove);
    // Clamped again because the field is public and may have changed since Load.
    WI(MainIni, kInit, "Spell-Level", qBound(0, SpellLevel, 2));
    WS(MainIni, kInit, "Language", Language);
    if (VoiceRunning) {
        WS(MainIni, kInit, "VoiceOut", VoiceOut);
        WS(MainIni, kInit, "VoiceName", VoiceName);
        WI(MainIni, kInit, "VoiceVol", VoiceVol);
        WI(MainIni, kInit, "VoiceSpd", VoiceSpd);
    }
    WI(MainIni, kInit, "Encoding", RecFormat);
    WS(MainIni, kInit, "Audioquelle", RecInput);
    WI(MainIni, kInit, "RecVolume", RecVolume);
    WS(MainIni, kInit, "Audioausgabe", AudioOutput);
    // 6. Extended.
    WB(Servers, sec, "Show-On-Air", ShowOnAir);
    WB(Servers, sec, "Start-Tab-On-Air", StartTabOnAir);
    WB(MainIni, kInit, "Show-VU", ShowVU);
    WB(MainIni, kInit, "OpenFtpFolderOnEnter", OpenFtpFolderOnEnter);
    WB(MainIni, kInit, "Vers-Upd-Rem", VersUpdRem);
    WB(Servers, sec, "Launchpad-An", LaunchpadOn);
    WS(Servers, sec, "Boss-L-Site", BossLSite.trimmed());
    WS(Servers, sec, "Boss-L-User", BossLUser);
    WP(Servers, sec, "Boss-L-Pass", BossLPass);
    WI(Servers, sec, "NP-Port", NPPort);
    WB(Servers, sec, "NP-ON", NPOn);
    WB(Servers, sec, "NP-Int", NPInt);
    // 7. To disk.
    MainIni.UpdateFile();
    Servers.UpdateFile();
    // From now on SetMode falls back on what was just saved. After saving in local mode that is an
    // empty host and the root "/", the same as a fresh Load would give.
    FStoredHost = FTPMode == smLocal ? QString() : FTPHost.trimmed();
    FStoredRoot = FTPRoot;
}

// A folder that does not exist gives an empty list. Two files with the same code both appear, as
// duplicates are not filtered.
QList<QPair<QString, QString>> ListLanguages(const QString &Dir) {
    QList<QPair<QString, QString>> out;
    const QStringList files = QDir(Dir).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    for (const QString &name : files) {
        const QString path = QDir(Dir).filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            WriteLog(false, QStringLiteral("SetFrm"), QStringLiteral("FormCreate"), f.errorString(),
                     QStringLiteral("Language file: ") + path);
            continue;
        }
        QString id, lang;
        QStringDecoder utf8(QStringDecoder::Utf8);
        // The file is decoded as a whole before it is split, so a multi-byte character cannot be
        // cut in two.
        const QString text = utf8.decode(f.readAll());
        for (QString line : text.split(QLatin1Char('\n'))) {
            // Trimming also removes the carriage return that Windows line ends leave after the
            // split.
            line = line.trimmed();
            const int eq = int(line.indexOf(QLatin1Char('=')));
            // Skips lines without "=" (index -1) and lines with nothing before it (index 0).
            if (eq <= 0)
                continue;
            // The split is at the first "=", so " Lang-ID = de" gives the code "de" and a value
            // may itself contain "=". If a key occurs twice in a file, the later line wins.
            const QString key = line.left(eq).trimmed();
            if (key == QLatin1String("Lang-ID"))
                id = line.mid(eq + 1).trimmed();
            else if (key == QLatin1String("Lang-Name"))
                lang = line.mid(eq + 1).trimmed();
        }
        if (!id.isEmpty() && !lang.isEmpty())
            out.append({id, lang});
    }
    return out;
}
