#pragma once
// Files and empty folders deleted on the file server off the window's
// thread: one after another, as one job of the program's end, through a
// background session of their own; the answer comes back on the main thread.

#include "core/endjoblist.h"
#include "ftptypes.h"

#include <QList>
#include <QString>
#include <functional>

struct TServerDelete {
    QString Path;        // server path
    bool Folder = false; // an empty folder
};

struct TServerDeleted {
    bool Ok = false;
    QString Reason; // on failure: the server's word or its silence, for the presenter; empty: none
};

// What is said of Count files deleted (empty for none).
QString ServerDeletedText(int Count);

// Settings: MainFileServer().BgSettings(), taken on the main thread; Jobs
// holds the job. Done runs on the main thread with one result per item, in
// their order, not at all once Jobs is gone or the end gave the job up.
using TServerDeleteDone = std::function<void(const QList<TServerDeleted> &)>;
void ServerDeleteAsync(const TFileServerSettings &Settings, const QList<TServerDelete> &Items, TEndJobList &Jobs,
                       TServerDeleteDone Done);
