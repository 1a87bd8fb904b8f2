#pragma once
// The origin an editor takes when it opens a file on the server: the file
// fetched (to a scratch copy the test never reads).
#include "files/serverwrite.h"

#include <QTemporaryDir>

inline TServerOrigin Fetched(IFileSession &S, const QString &Path) {
    static QTemporaryDir Dir;
    return ServerFetch(S, Path, Dir.filePath(QStringLiteral("fetched"))).value_or(TServerOrigin());
}
