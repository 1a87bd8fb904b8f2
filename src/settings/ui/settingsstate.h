#pragma once
// What the settings dialog edits, without widgets: one server profile of
// "Servers.ini" and the workstation's own [Init] keys of the main INI file.
// Load reads every value, the transfer-mode switch keeps the file-server
// fields consistent, Check refuses what cannot be stored, Save writes it all.

#include "rootmapedit.h"

#include <QList>
#include <QPair>
#include <QString>

class TIniFile;

// Transfer modes as "FTP-Passive" stores them.
enum TSetFtpMode { smActive = 0, smPassive = 1, smAuto = 2, smSFTP = 3, smLocal = 4 };

struct TSettingsState {
    // ---- profile: file server
    QString FTPHost;
    int FTPPort = 21;
    int FTPMode = smActive;
    bool FTPS = false; // kept as stored while SFTP or local mode hides it
    QString FTPUser, FTPPass;
    QString FTPRoot = QStringLiteral("/");
    QString FTPInitial = QStringLiteral("/");
    TRootMapEditState Roots;

    // ---- profile: playout and database
    bool BossTab = true;
    QString BossSite, BossUser, BossPass;
    QString SQLHost;
    int SQLPort = 3306;
    QString SQLDB, SQLUser, SQLPass;
    QString RelayRoot, TriggerRoot, StationLive;

    // ---- profile: extended
    bool ShowOnAir = true, StartTabOnAir = false, LaunchpadOn = false;
    QString BossLSite, BossLUser, BossLPass;
    int NPPort = 8000;
    bool NPOn = false, NPInt = false;

    // ---- [Init]: voice guide and language
    bool VoiceGuide = false, VoiceEnabled = false, MouseMove = true;
    int SpellLevel = 0;
    QString Language = QStringLiteral("de");
    // The speech thread's values; stored only when VoiceRunning (a thread runs).
    bool VoiceRunning = false;
    QString VoiceOut, VoiceName;
    int VoiceSpd = 3, VoiceVol = 90;

    // ---- [Init]: audio
    int RecFormat = 1; // "Encoding": 0 OGG, 1 MP3, 2 WAV
    int RecVolume = 10;
    QString RecInput, AudioOutput; // "Audioquelle", "Audioausgabe"

    // ---- [Init]: extended
    bool ShowVU = true, OpenFtpFolderOnEnter = false, VersUpdRem = true;

    // What the loader needs besides the files: the language and the
    // recording format in use (defaults of their keys).
    struct TInUse {
        QString LangId = QStringLiteral("de");
        int RecFormat = 1;
    };

    // Section: "Server:" + the edited profile. Passwords come back in plain
    // text (a plain stored one is written back protected).
    void Load(TIniFile &Servers, TIniFile &MainIni, const QString &Section, const TInUse &InUse);
    // Writes every key (passwords protected) and flushes both files.
    void Save(TIniFile &Servers, TIniFile &MainIni, const QString &Section);

    // The message key of a value that cannot be stored (empty: all fine).
    QString Check() const;
    // "FTP-Root"/"FTP-Initial" as stored: trimmed, ending with "/" ("/" when empty).
    static QString DirWithSlash(const QString &Dir);

    // The transfer-mode switch: ports 21 and 22 follow FTP and SFTP (others
    // stay), an empty host is refilled with the stored one, local mode empties
    // the host and fixes the server root at "/".
    void SetMode(int Mode);
    bool HostEnabled() const { return FTPMode != smLocal; }
    bool LoginEnabled() const { return FTPMode != smLocal; } // port, user, password
    bool FTPSEnabled() const { return FTPMode != smSFTP && FTPMode != smLocal; }
    bool RootEnabled() const { return FTPMode != smLocal; }

    // The drive default root of Section's own profile ("E:\" when it has none).
    static QString ProfileDefRoot(TIniFile &Servers, const QString &Section);

private:
    QString FStoredHost, FStoredRoot;
};

// The languages offered: (code, name) of every "*.txt" in Dir that holds
// both "Lang-ID" and "Lang-Name", in file-name order. A file that cannot be
// read is logged and skipped.
QList<QPair<QString, QString>> ListLanguages(const QString &Dir);
