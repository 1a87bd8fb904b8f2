#pragma once
// What the on-air and API benchmarks share: a playout list of N songs.

#include "backend/backendtypes.h"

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

} // namespace BenchOnAir
