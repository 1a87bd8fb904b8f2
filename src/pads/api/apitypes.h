#pragma once
// What the JSON API reports and the callables through which it reads and
// switches shows and reads the cue mark.

#include <QString>
#include <QStringList>
#include <functional>

// One title of the on-air list.
struct TApiTrack {
    bool Present = false;
    int Position = 0; // 1-based place in the on-air list
    QString Id, Path, Name;
};

// The cue mark as the API reports it.
struct TApiMark {
    QString Instance; // "lokal" or "haupt"
    QString Backend;  // "radioboss" or "quorvel"
    TApiTrack Mark;
    bool OwnChoice = false; // the presenter placed the mark himself
    TApiTrack Playing;
    int Stand = 0; // change counter, set by the API after the mark was read
};

using TApiReadShows = std::function<bool(QString &Current, QStringList &Shows)>;
using TApiWriteShow = std::function<bool(const QString &Show, QString &Canonical)>;
using TApiReadMark = std::function<bool(TApiMark &Mark)>;
