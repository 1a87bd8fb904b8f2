#pragma once
// Special lines as rows of the playlist lists: the line a row stands for,
// the ".command" form of a playout command, its title, and the row a line
// makes (caption, folder, image).

#include <QString>

// The line of a row: folder (sub-item 0) and caption, without ".command".
QString CommandLineOf(const QString &Caption, const QString &Folder);
// A recognised playout command gets ".command"; entry lines stay as they are.
QString NormalizeCommandLine(const QString &Line);
// The title a command line shows and sends as its cast title.
QString CommandTitle(const QString &Line);
// The colon tail: what follows the last ":" that has text before it.
QString ColonTail(const QString &Text);

struct TEntryRow {
    QString Caption, Folder;
    int ImageIndex = 0;
    bool IsCommand = false; // the "#EXTINF" line becomes "#EXTINF:0," + title
    QString ExtInf;
};
TEntryRow EntryRowFromLine(const QString &Line);
