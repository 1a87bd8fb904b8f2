#pragma once
// Program-wide helpers and records of the shared module.

#include <QList>
#include <QString>
#include <QStringList>

class TIniFile;

// One path-mapping row of a server profile.
struct TRootMap {
    QString FtpRoot, DriveRoot, LocalRoot;
};
using TRootMaps = QList<TRootMap>;

struct TOrphanEntry {
    qint32 TrackId = 0;
    QString Fn, DirFtp, FileName;
    qint32 DirIdx = 0;
    bool Missing = false;
    // Its folder could not be read whole: neither missing nor found, and
    // never marked, ticked, restored or deleted.
    bool Unchecked = false;
};
using TOrphanEntries = QList<TOrphanEntry>;

enum TOrphanPurpose { opCleanUp, opRestore };

struct TpCuePoint {
    QString Field;
    bool Modified = false;
    QString Caption, Hint;
    qint64 Old = -1, Pos = -1;
    long double Secs = 0;
    bool ToEnd = false;
    bool Prev = true;
};

// Versions
QString OwnVersion();
int VersionPart(const QString &Version, int Index);
bool IsNewerVersion(const QString &A, const QString &B);

// Folders
QString BackupDir();

// Protected passwords (per-user key, Base64 in the INI).
QString ProtectText(const QString &Plain);
QString UnprotectText(const QString &Stored);
QString ReadProtected(TIniFile &Ini, const QString &Section, const QString &Ident, const QString &Default);
// Writes ProtectText(Plain); when protection fails the stored value is left
// as it is and False is returned, so a failure never blanks a password.
bool WriteProtected(TIniFile &Ini, const QString &Section, const QString &Ident, const QString &Plain);

// Processes
void ListProcesses(QStringList *List);
int CountProcesses(const QString &ExeName, bool FullPath, bool StopAtFirst);
void KillProcesses(const QString &ExeName, bool FullPath);

// Rounding of the cue editor's gain values.
double ApplyDelta(double NewValue, double OldValue, double Current);
