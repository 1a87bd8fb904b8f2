#pragma once
// Files the player cannot measure, and files another program may still be
// writing.

#include <QString>
#include <functional>

// Decodes FileName to "playtrack_fixed.wav" in its folder (16-bit PCM at the
// file's own rate and channels) so that the player gets a file of exact
// length; FileName then names the WAV file. False (FileName unchanged,
// Error set) when the file cannot be decoded or the WAV not written. Slow
// for long files: it belongs on a worker.
bool MakeKnownLength(QString &FileName, QString *Error = nullptr);

// True as soon as FileName can be opened for reading with a shared lock
// (no other program holds it locked for writing); tries every 25 ms and
// gives up with false once the waited time reaches TimeoutMs. Sleep is the
// wait between tries (tests count instead of sleeping).
bool WaitFileUnlocked(const QString &FileName, int TimeoutMs, const std::function<void(int Ms)> &Sleep = {});
