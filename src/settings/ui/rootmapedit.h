#pragma once
// The rows that map the file server's folders to the playout system's drive
// paths (and to local folders in local mode), as the settings dialog edits
// them: loaded from a profile section, checked, and stored only on save.

#include "core/kvxshared.h"

#include <QString>

class TIniFile;

class TRootMapEditState {
public:
    // Reads the rows of Section; a profile of the older layout (no
    // "Root-Count") gives one row from its single-root keys.
    void Load(const TIniFile &Ini, const QString &Section, const QString &FileDefRoot);
    // Writes the rows, removes the keys of rows no longer there and sets
    // "Datei-Root" to the first drive root.
    void Save(TIniFile &Ini, const QString &Section) const;

    const TRootMaps &Rows() const { return FRows; }
    int Count() const { return int(FRows.size()); }
    static QString LineText(const TRootMap &Row);

    // "/X/" for a drive path starting with a letter and ":", else "/".
    static QString DriveLetterRoot(const QString &DrivePath);
    // The message key of a refusal (empty: the fields are fine). Except is the
    // row being updated (-1 for a new row).
    QString Check(const QString &Ftp, const QString &Drive, int Except) const;

    // Each returns the message key to report; Done tells whether rows changed.
    struct TResult {
        bool Done = false;
        QString Key;
        int Select = -1; // the line to select afterwards
    };
    TResult Add(QString Ftp, const QString &Drive, const QString &Local);
    TResult Update(int Index, const QString &Ftp, const QString &Drive, const QString &Local);
    TResult Delete(int Index);

private:
    TRootMaps FRows;
};
