#pragma once
// Fetches one listener message for the Launchpad's message keys, off the
// main thread: a background file-server session of its own (opened per
// fetch from the settings the caller copied), the copy in the private
// temporary folder under the message's base name only, every older copy
// removed first so the folder keeps the last message alone. A newer fetch
// retires the older one: its transfer gives up and its answer is dropped
// unseen; the fetcher's end gives up its fetch the same way. Each fetch is a
// job of the program's end, which waits for it within its bound.

#include "core/endjobs.h"
#include "files/ftptypes.h"

#include <QString>
#include <functional>
#include <memory>

class QObject;

class TLpMsgFetch {
public:
    using TDone = std::function<void(quint64 AGen, bool AOk, const QString &ALocal)>;

    // ADone runs on AContext's thread, never after the fetcher or the context is gone.
    TLpMsgFetch(QObject *AContext, TDone ADone);
    ~TLpMsgFetch();
    TLpMsgFetch(const TLpMsgFetch &) = delete;
    TLpMsgFetch &operator=(const TLpMsgFetch &) = delete;

    // The folder the copies go to (created when missing).
    static QString LocalDir();
    // The local copy of a message name; empty for anything but a plain
    // message name (no folder part can leave the folder).
    static QString LocalPathOf(const QString &AName);

    // Starts the fetch of AServerPath as AName; the generation it answers with.
    quint64 Fetch(const TFileServerSettings &ASettings, const QString &AServerPath, const QString &AName);
    // Answers of everything fetched so far are dropped.
    void Retire();
    bool Busy() const;

    struct TShared;

private:
    std::shared_ptr<TShared> F;
    TEndJob FJob; // the newest fetch

};
