#pragma once
// Warnings a window shows in a label (a field that is missing, a file name
// that several playlists would share). What a sighted presenter sees appear
// is heard too: each warning is said when it appears, queued behind what is
// being said (never cutting it off); the ones a window opens with are said
// after its opening. A warning that stays is not said again while the
// presenter types on, and one that goes is not said.

#include <QStringList>

class QLabel;

// Shows Warnings (joined by a blank) in Label, which names them to a screen
// reader too, and says those that were not shown before.
void ShowWarnings(QLabel *Label, const QStringList &Warnings);
