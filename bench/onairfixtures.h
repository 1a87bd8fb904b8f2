#pragma once
// What the on-air and API benchmarks share: a playout list of N songs and
// the process's peak memory.

#include "backend/backendtypes.h"

#include <QByteArray>
#include <QFile>
#include <QList>

namespace BenchOnAir {

inline TPlaylistData MakeList(int N) {
    TPlaylistData d;
    d.Name = QStringLiteral("C:\\RadioBOSS\\Playlists\\bench.m3u8");
    for (int i = 0; i < N; ++i) {
        TPlayEntry e;
        e.FileName = QStringLiteral("D:\\Music\\Pop\\Artist %1 - Title %1.mp3").arg(i);
        e.CastTitle = QStringLiteral("Artist %1 - Title %1").arg(i);
        e.ItemType = QStringLiteral("song");
        e.Index = QString::number(i + 1);
        e.StartTime = QStringLiteral("12:00:00");
        d.Entries.append(e);
    }
    return d;
}

// Peak resident memory of this process in KiB (-1 when unknown).
inline long PeakKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

} // namespace BenchOnAir
