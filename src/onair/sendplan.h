#pragma once
// Sending a playlist file to the on-air list: reading the file's entries and
// the worker's requests, apart from the window.

#include "backend/backendintf.h"

#include <QStringList>

struct TSendJob {
    bool Replace = false; // clear the on-air list first
    bool AsNext = false;  // insert after the playing entry (else append)
    bool Local = false;   // the instance shown when the send started
    QStringList Entries;  // entry lines in file order
    QStringList Titles;   // the text after the first "," of each entry's "#EXTINF" line, or empty
};

struct TSendReport {
    int OK = 0;
    int Fail = 0;
    bool ClearFailed = false; // replace mode: the list could not be cleared, nothing was sent
};

// Walks the lines: "#EXTINF:" (any case) sets the pending title, other "#"
// lines and blank lines are skipped, every other line is an entry.
void ReadSendEntries(const QString &Text, QStringList &Entries, QStringList &Titles);

// The worker's part: clear (replace mode), then one insert per entry; in next
// mode the entries go backwards with position -2, else forwards with -1.
// An exception ends the loop; the counts so far are returned.
TSendReport RunSendJob(const TSendJob &Job, IPlayoutControl &Ctl);
