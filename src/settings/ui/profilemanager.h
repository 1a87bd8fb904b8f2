#pragma once
// The rules of the server-profile manager over "Servers.ini" and the main
// INI file, without widgets: new, duplicate, rename and delete. Every change
// is written to disk at once.

#include <QString>
#include <QStringList>

class TIniFile;

// What an operation did: Key is the message to report (empty: nothing to
// report), Arg its argument; Done says whether the files changed.
struct TProfileResult {
    bool Done = false;
    QString Key, Arg;
    static TProfileResult Fail(const QString &Key, const QString &Arg = QString()) { return {false, Key, Arg}; }
    static TProfileResult Ok(const QString &Key, const QString &Arg) { return {true, Key, Arg}; }
};

// A profile name must be usable as a section name and inside the name of its
// presets file ("Presets_<name>.ini"): no path separators, no characters that
// file systems or the INI format cannot hold, not "." or "..".
bool ValidProfileNameChars(const QString &Name);

// Copies every key with its value; existing keys of To are overwritten.
void CopyIniSection(TIniFile &Ini, const QString &From, const QString &To);

class TProfileManagerState {
public:
    // ActiveServer: the profile in use; FileDefRoot: the active drive default root.
    TProfileManagerState(TIniFile &Servers, TIniFile &MainIni, const QString &ActiveServer,
                         const QString &FileDefRoot);

    QStringList Names() const;
    QString Active() const { return FActive; }
    // After the main window switched the profile.
    void SetActive(const QString &Name) { FActive = Name; }
    bool IsActive(const QString &Name) const { return Name.compare(FActive, Qt::CaseInsensitive) == 0; }

    // Empty, existing (case ignored) or unusable names are refused.
    TProfileResult CheckNewProfileName(const QString &Name) const;
    // The name proposed for a copy.
    static QString DuplicateProposal(const QString &Name) { return Name + QStringLiteral("-2"); }

    TProfileResult New(const QString &Name);
    TProfileResult Duplicate(const QString &From, const QString &Name);
    // A change of letter case alone does nothing. Renaming the active profile
    // writes [Init] "ActiveServer" at once.
    TProfileResult Rename(const QString &Old, const QString &Name);
    // Fail with the reason, or Done = false and no key when it may be deleted.
    TProfileResult CheckDelete(const QString &Name) const;
    TProfileResult Delete(const QString &Name);

private:
    TIniFile &FServers;
    TIniFile &FMainIni;
    QString FActive, FFileDefRoot;
};
