#include "transferrelay.h"

#include "transferprogress.h"

#include <QMutex>
#include <utility>

namespace {
QMutex gHookLock;
std::function<void(qint64)> gHook;
} // namespace

TTransferRelay::TTransferRelay(qint64 Size, TPost Post) : FSize(Size), FPost(std::move(Post)) {}

void TTransferRelay::SetStepHookForTests(std::function<void(qint64)> Hook) {
    QMutexLocker l(&gHookLock);
    gHook = std::move(Hook);
}

void TTransferRelay::Post(qint64 Count) {
    if (FPost)
        FPost(Count, FSize, FSince.isValid() ? FSince.elapsed() : 0);
    std::function<void(qint64)> hook;
    {
        QMutexLocker l(&gHookLock);
        hook = gHook;
    }
    if (hook)
        hook(Count);
}

void TTransferRelay::WorkBegin(TWorkMode, qint64) {
    FSince.start();
    FLastStep = 0;
    Post(0);
}

void TTransferRelay::Work(TWorkMode, qint64 Count) {
    // A transfer sent once more starts at 0 again: said only when it gets
    // beyond what was said before.
    const int step = TTransferProgress::Percent(Count, FSize);
    if (step <= FLastStep)
        return;
    FLastStep = step;
    Post(Count);
}

// The end (done or failed) is the caller's to say.
void TTransferRelay::WorkEnd(TWorkMode) {}
