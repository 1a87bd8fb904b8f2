#pragma once
// Server profiles: one section "Server:<name>" of "Servers.ini" per station
// setup (file server, playout instances, track database, options). These are
// the plain reads and one-time migrations; the main window applies them.

#include <QString>
#include <QStringList>

class TIniFile;

// "Server:" + Name.
QString ProfileSectionName(const QString &Name);
// The profile names: sections starting with "Server:" (case-sensitive),
// without that prefix, sorted without regard to case.
QStringList ListServerProfiles(const TIniFile &Servers);

// The values a profile sets in the main window, as read from its section.
struct TServerProfile {
    QString StationID = QStringLiteral("Kalvora");
    QString StationLive;
    QString FTPHost;
    int FTPPort = 21;
    int FTPMode = 0;        // "FTP-Passive": 0 active, 1 passive, 2 automatic, 3 SFTP, 4 local folder
    bool FTPS = false;
    QString FTPUser, FTPPass;
    QString FTPRoot = QStringLiteral("/");
    QString FileDefRoot, FileRoot;
    QString FTPInitial = QStringLiteral("/");
    QString RelayRoot, TriggerRoot;
    QString BossSite, BossUser, BossPass;
    QString BossLSite, BossLUser, BossLPass;
    QString Backend = QStringLiteral("radioboss");
    bool LaunchpadOn = false;
    int NPPort = 8000;
    bool NPOn = false, NPInt = false;
    QString Root1Local;

    bool PassiveFtp() const { return FTPMode == 1; }
    bool LocalMode() const { return FTPMode == 4; }
    bool MainInstance() const { return !BossSite.isEmpty() && !BossPass.isEmpty(); }
    bool LocalInstance() const { return !BossLSite.trimmed().isEmpty() && !BossLPass.trimmed().isEmpty(); }
    // The now-playing listener runs only with a playout instance to send to.
    bool NPEnabled() const { return NPOn && (MainInstance() || (!BossLSite.isEmpty() && !BossLPass.isEmpty())); }
    bool NPLocal() const { return NPInt || BossSite.isEmpty() || BossPass.isEmpty(); }
};

// Reads the profile section; CurrentFileDefRoot is the default of
// "Datei-Def-Root". Passwords are read protected (a plain value is stored
// back protected).
TServerProfile ReadServerProfile(TIniFile &Servers, const QString &Section, const QString &CurrentFileDefRoot);

// Copies the keys of the layout before profiles existed from the main INI
// file into Section, once: nothing happens when the section exists. Returns
// True when it copied. Passwords are stored protected.
bool MigrateLegacyProfile(TIniFile &MainIni, TIniFile &Servers, const QString &Section, const QString &FileDefRoot);

// Gives a profile without root rows its first row from its old keys.
// Returns True when it wrote one.
bool MigrateProfileRoots(TIniFile &Servers, const QString &Section, const QString &FileDefRoot);

// The part of the window title after the program name: the profile (only
// with more than one), the suffix and the location text (already formatted).
QString ProfileTitlePart(const QString &Suffix, int ProfileCount, const QString &ActiveServer,
                         const QString &LocationText);
