#pragma once
// Progress of a transfer that runs on a worker, for the window to show. The
// session calls the relay on the worker with every buffer; the relay passes
// on only a new whole percent of the file (at most about a hundred steps a
// transfer, however small the buffers are). The post function runs on the
// worker: it queues the step to the window's thread, which drops what no
// longer belongs to what it shows.

#include "ftptypes.h"

#include <QElapsedTimer>
#include <functional>

class TTransferRelay : public ITransferObserver {
public:
    // Count bytes of Size are through, ElapsedMs after the transfer began
    // (measured on the worker, so a window that takes the steps late still
    // shows the transfer's own speed).
    using TPost = std::function<void(qint64 Count, qint64 Size, qint64 ElapsedMs)>;
    // Size: the bytes the transfer will move (at most 0: unknown; then only
    // the start is posted).
    TTransferRelay(qint64 Size, TPost Post);

    void WorkBegin(TWorkMode Mode, qint64 CountMax) override;
    void Work(TWorkMode Mode, qint64 Count) override;
    void WorkEnd(TWorkMode Mode) override;

    // Runs on the worker after each step was posted (tests hold a transfer
    // there to see it under way); empty: nothing.
    static void SetStepHookForTests(std::function<void(qint64 Count)> Hook);

private:
    void Post(qint64 Count);
    qint64 FSize;
    TPost FPost;
    int FLastStep = -1; // the last percent posted
    QElapsedTimer FSince;
};
