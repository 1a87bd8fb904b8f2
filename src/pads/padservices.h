#pragma once
// What the main window calls in the pad subsystem (Launchpad host, JSON API).
// The pad subsystem is not built yet: until it is, these entry points start
// nothing and handle no key.

#include <QString>

struct TApiTrack {
    bool Present = false;
    int Position = 0;
    QString Id, Path, Name;
};

struct TApiMark {
    QString Instance;
    QString Backend;
    TApiTrack Mark;
    bool OwnChoice = false;
    TApiTrack Playing;
    int Stand = 0;
};

void RemoteApiStart();
void RemoteApiStop();
void LaunchpadStart();
void LaunchpadStop();
void LaunchpadServerChanged();
void LaunchpadInstanceChanged();
bool LaunchpadShortCut(int Key, bool AltDown);
