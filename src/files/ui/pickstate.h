#pragma once
// The remote file picker without widgets: the server path rules, the start
// folder, the extension filter, the outcome of a listing and the spoken texts.

#include "files/fileserver.h"

#include <QStringList>
#include <functional>

// pmSave: a folder and a file name typed there (an existing file's row
// fills the name); the result is the path of the file to write.
enum TPickMode { pmFile, pmDir, pmSave };

QString TrimSlash(const QString &Path);
QString ParentDir(const QString &Path);
QString JoinPath(const QString &Folder, const QString &Name);

// Lower-case entries of a comma list; an empty list lets every file through.
QStringList ParsePickExts(const QString &Exts);
bool PickExtAllowed(const QStringList &Exts, const QString &FileName);

// Where the picker opens for the value Path (drive form when MapToDrive); in
// save mode a Path ending in "/" is the folder to open.
struct TPickStartDirs {
    QString CurFTPDir, FTPInitial, FTPRoot;
};
QString PickStartFolder(const QString &Path, TPickMode Mode, bool MapToDrive, const TPickStartDirs &Dirs,
                        const std::function<QString(const QString &)> &DriveToFtp);

struct TPickState {
    TPickMode Mode = pmFile;
    QStringList Exts;
    QString FTPRoot = QStringLiteral("/");
    QString Dir;     // the folder shown; empty until one was listed
    TListRows Rows;  // its rows, filtered
    // Some names of the folder could not be read: a name not among the rows
    // may still be there, where it is one those lines could be (Gaps).
    bool Partial = false;
    TListingGaps Gaps;

    // Takes a listing of Requested; false (nothing changed) when it failed.
    // The folder shown is the one the listing resolved.
    bool ApplyListing(const QString &Requested, const TLoadDirResult &R, bool FtpMode);
    bool IsFolderRow(int Row) const;
    bool IsUpRow(int Row) const;
    QString SelectionText(int Row) const;
    // "Pick-Dir-Msg" or "Pick-Empty-Msg" for the folder shown.
    QString DirAnnouncement() const;
    // The announcement when the list takes the focus.
    QString ListEnterText(int Row) const;
    // Backspace: the folder to go to, or empty at the profile's top folder.
    QString BackspaceTarget() const;
    // The folder a row opens (".." or a folder row); empty for a file row.
    QString OpenTarget(int Row) const;
    // Save mode: the file Name (trimmed) in the folder shown, with the first
    // extension of the filter added when it has none of them; empty when
    // the name is empty or names a folder path.
    QString SavePath(const QString &Name) const;
    // Save mode: whether the name is taken in the folder shown: present when
    // listed (Folder: by a folder), cannot tell when not listed and a line
    // that could not be read may be it.
    TExists SaveTarget(const QString &FileName, bool *Folder = nullptr) const;
    // Why a name SaveTarget cannot tell about is not taken.
    QString SaveUnknownText(const QString &FileName) const;
    // The breadcrumb: (caption, folder) pairs; separators have an empty folder.
    struct TCrumbLabel {
        QString Caption, Path;
        bool Separator = false;
        bool Root = false;
    };
    QList<TCrumbLabel> Breadcrumb() const;
};
