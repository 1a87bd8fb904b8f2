#pragma once
// The fixed commands of the command list as playlist entries: what a verb
// becomes as an entry line, its title and its parameter, asking the presenter
// for the parts a verb needs (relay name, show trigger, cast title, dummy
// track name) through the dialog seam.

#include "entrylines.h"

#include <QString>
#include <functional>

struct TCommandBuild {
    QString FileName;    // the entry line as the playlist stores it
    QString ExtInf;      // shown as the entry's title and sent as its cast title
    QString RawParam;    // the command's parameter
    bool IsExternalLink = false; // a relay start with a full web address typed in
    bool OK = false;     // the entry was built
};

// What the builders read of the profile and the file tab.
struct TCommandEnv {
    QString RelayRoot;   // the profile's relay start link
    QString TriggerRoot; // the profile's show-trigger script
    QString CurFTPDir;   // the file tab's server folder
    QString FolderRow;   // caption of the file tab's one selected folder row ("" otherwise)
    std::function<QString(const QString &)> FtpToDrive; // "" outside the mapped roots
};

// Builds the entry of a fixed command (verb in lower case, compared exactly).
// Default is the text an input box for the cast title starts with.
TCommandBuild BuildCommandEntry(const QString &Verb, const QString &Default, const TCommandEnv &Env);

// The dummy track: a placeholder file of a nominal 1200 seconds that the
// presenter names. Not OK when the name is empty, unchanged or cancelled,
// or the file tab's folder lies outside the mapped roots (said and shown).
struct TDummyTrack {
    bool OK = false;
    QString Caption, Folder, ExtInf; // Folder in drive form, ending in "\"
};
TDummyTrack BuildDummyTrack(const TCommandEnv &Env);

// The editor row of a built command.
TEntryRow CommandEntryRow(const TCommandBuild &Build);
