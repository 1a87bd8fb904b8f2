#pragma once
// The pre-listening player's reports to the main window. Any thread may post
// one; the window handles it on the main thread. The text is copied at once.
//   0 connecting, 1 failed (Number = the audio library's error code, 0 when
//   the stream ended), 2 buffering (Number = percent done), 7 stream title
//   (UTF-8), 8 the stream's response header line (local 8-bit code page).
// Other codes are ignored.

#include <QByteArray>

enum : int { srConnecting = 0, srFailed = 1, srBuffering = 2, srTitle = 7, srHeader = 8 };

void PostStreamReport(int Code, qint64 Number, const QByteArray &Text = QByteArray());
