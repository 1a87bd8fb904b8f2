#pragma once
// The copy an end kept of the cue edit of Track, read back from the
// program's "Kopien" folder (none: nullopt).
#include "library/cueeditor/cuecopy.h"
#include "widgets/programend.h"

#include <QDir>
#include <QFile>
#include <optional>

inline std::optional<TCueCopy> KeptCueCopy(const QString &Track) {
    const QDir dir(KeptCopiesDir());
    for (const QString &n : dir.entryList({QLatin1Char('*') + CueCopyName(Track)}, QDir::Files)) {
        QFile f(dir.filePath(n));
        if (f.open(QIODevice::ReadOnly))
            return ReadCueCopy(f.readAll());
    }
    return std::nullopt;
}
