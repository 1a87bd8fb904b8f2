#pragma once
// Files and empty folders deleted on the file server off the window's
// thread: one after another on the network pool, through a background
// session of their own; the answer comes back on the asker's thread.

#include "ftptypes.h"

#include <QList>
#include <QObject>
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

// Settings: MainFileServer().BgSettings(), taken on the main thread. Done
// runs on Context's thread with one result per item, in their order, not at
// all once Context is gone.
using TServerDeleteDone = std::function<void(const QList<TServerDeleted> &)>;
void ServerDeleteAsync(const TFileServerSettings &Settings, const QList<TServerDelete> &Items, QObject *Context,
                       TServerDeleteDone Done);
