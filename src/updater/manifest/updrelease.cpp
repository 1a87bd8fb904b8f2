/*
 * Writes a release as a fixed-width line and finds that line again in a program's file, reading
 * piece by piece so the whole file is never held in memory.
 */
#include "updrelease.h"

#include "updmanifest.h"

#include <QFile>

namespace UpdManifest {

bool SearchProgram(const QString &File, qsizetype Keep, const std::function<bool(const QByteArray &)> &Look) {
    QFile f(File);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray window;
    qint64 total = 0;
    while (total < MaxProgramBytes) {
        const QByteArray piece = f.read(1 << 20);
        if (piece.isEmpty())
            break;
        total += piece.size();
        window += piece;
        if (Look(window))
            return true;
        // One byte less than a whole line: a line cut by the piece's end is completed next time,
        // and one already checked is not seen twice.
        window = window.right(Keep - 1);
    }
    return false;
}

QByteArray ReleaseLine(quint64 Release) {
    // Padding keeps the width fixed: 26 gives fourteen zeros and "1a", in the lower case
    // ProgramRelease insists on.
    return ReleaseMarker() + QByteArray::number(Release, 16).rightJustified(16, '0') + '\n';
}

bool ProgramRelease(const QString &File, quint64 &Release) {
    const QByteArray marker = ReleaseMarker();
    const qsizetype whole = marker.size() + 17;
    return SearchProgram(File, whole, [&](const QByteArray &Window) {
        for (qsizetype at = Window.indexOf(marker); at >= 0 && at + whole <= Window.size();
             at = Window.indexOf(marker, at + 1)) {
            // The marker's own text in a program is not followed by a line.
            const QByteArray digits = Window.mid(at + marker.size(), 16);
            bool ok = Window[at + whole - 1] == '\n';
            for (const char c : digits)
                ok = ok && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
            // Release is assigned only once all 16 digits and the newline fit, so a failed search
            // leaves it unchanged.
            if (ok && (Release = digits.toULongLong(&ok, 16), ok))
                return true;
        }
        return false;
    });
}

} // namespace UpdManifest
