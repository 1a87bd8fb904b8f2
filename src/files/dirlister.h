#pragma once
// Folder listings of the file panels in the background: one worker thread of
// our own with one file-server session that it keeps open between listings
// (opened again when the settings change or the connection dropped). The
// answer goes back to the caller's thread as a value; the caller recognises
// and drops answers for folders it no longer shows.

#include "panellisting.h"

#include <QObject>
#include <functional>
#include <memory>

struct TDirRequest {
    TFileServerSettings Settings; // a copy (MainFileServer().BgSettings())
    QString Dir;                  // as FTPLoadDir takes it
    TPanelKind Panel = TPanelKind::Other;
    QString PanelDir;             // the panel's folder when the request was made
};

class TDirLister {
public:
    TDirLister();
    // Stops: the running listing gives up (its session's cancel hook), is
    // waited for a few seconds at most, and the session is closed.
    ~TDirLister();
    using TDone = std::function<void(const TLoadDirResult &)>;
    // Lists in the worker; Done runs on Context's thread (not at all when
    // Context is gone by then).
    void List(const TDirRequest &Request, QObject *Context, TDone Done);
    // Tests: runs on the worker before each listing (holds a listing back).
    void SetGateForTests(std::function<void()> Gate);

private:
    struct TWorker;
    std::unique_ptr<TWorker> FWorker;
};
