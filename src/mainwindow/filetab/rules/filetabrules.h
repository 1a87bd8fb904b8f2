#pragma once
// The rules of the file tab's actions that need no widget: the path of a
// name in a folder, the new name of a renamed file, and the hints of the
// file tab's pop-up menu.

#include <QList>
#include <QPair>
#include <QString>
#include <functional>

// Folder + "/" + Name, without a doubled "/" when the folder is "/".
QString JoinServerPath(const QString &Folder, const QString &Name);

// The extension of a server file name: from its last "." on ("" without one).
QString ServerFileExt(const QString &Name);

// The name a rename gives: the answer, and for a file whose answer does not
// end with the old name's extension (in any letter case), that extension
// appended ("b" for "a.mp3" gives "b.mp3"; "b.MP3" stays as it is).
QString FtpRenameTarget(const QString &OldName, const QString &Answer, bool IsFile);

// A name for a new or renamed file or folder that may be used: not empty,
// not "." or "..", without "/", "\" or control characters.
bool IsAcceptableNewName(const QString &Name);
// The name as it may be shown and spoken (control characters as "?").
QString ShownName(const QString &Name);

// What the hints of the file tab's pop-up menu are built from.
struct TFtpHintTerms {
    QString N;             // the selected row's name (empty unless exactly one row is selected)
    QString F;             // the folder row's name, else the file tab's folder
    QString PlaylistName;  // the open playlist's file name (empty: none)
    QString PlayListRow;   // the selected playlist editor row's caption
    int Selected = 0;      // number of selected rows
};
// (action name, hint) for every action of the menu that has a hint;
// Enabled tells whether an action is on.
QList<QPair<QString, QString>> FtpMenuHints(const TFtpHintTerms &Terms,
                                            const std::function<bool(const QString &Action)> &Enabled);
