#pragma once
// The release a built program runs as, carried in its own file as one line
// ("KV-RELEASE:" and 16 hex digits), so that Update reads what is installed
// from the program itself and not from what a command line claims.

#include <QByteArray>
#include <QString>
#include <functional>

namespace UpdManifest {

inline QByteArray ReleaseMarker() { return QByteArrayLiteral("KV-RELEASE:"); }
// Looks through a program's file (up to MaxProgramBytes) a piece at a time:
// Look gets what was read with the last Keep - 1 bytes before it (so that a
// text across two pieces is seen) and ends the search by returning true.
bool SearchProgram(const QString &File, qsizetype Keep, const std::function<bool(const QByteArray &)> &Look);
// The line a program carries for Release.
QByteArray ReleaseLine(quint64 Release);
// The release File carries (read up to MaxProgramBytes); false when it names none.
bool ProgramRelease(const QString &File, quint64 &Release);

} // namespace UpdManifest
