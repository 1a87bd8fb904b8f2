#pragma once
// Sending a playlist file to the on-air list: reading the file's entries and
// the one change of the on-air list they make, apart from the window.

#include "onair/liverequests.h"

#include <QStringList>

struct TSendJob {
    bool Replace = false; // clear the on-air list first
    bool AsNext = false;  // insert after the playing entry (else append)
    bool Local = false;   // the instance shown when the send started
    QStringList Entries;  // entry lines in file order
    QStringList Titles;   // the text after the first "," of each entry's "#EXTINF" line, or empty
};

// Walks the lines: "#EXTINF:" (any case) sets the pending title, other "#"
// lines and blank lines are skipped, every other line is an entry.
void ReadSendEntries(const QString &Text, QStringList &Entries, QStringList &Titles);

// The send as one change of the on-air list (Caption: the playlist's name):
// in replace mode the list is cleared first, and nothing more is sent when
// that is refused or unanswered; then one insert per entry, after the playing
// one in file order (next) or at the end. A refused entry never stops the
// rest; no answer does. A stream or command entry carries its title.
TLiveChange LiveSendChange(const TSendJob &Job, const QString &Caption);
