#include "core/threadreaper.h"
#include "core/threadwait.h"

#include <mutex>
#include <vector>

namespace {
struct TReaper {
    struct TItem {
        std::thread Thread;
        std::shared_ptr<std::atomic<bool>> Finished;
    };
    std::mutex M;
    std::vector<TItem> Items;

    void JoinFinished()
    {
        for (auto It = Items.begin(); It != Items.end();) {
            // A thread that hands over another while it ends itself is not joined by itself.
            if (It->Finished->load() && It->Thread.get_id() != std::this_thread::get_id()) {
                TWindowWaitAllowed allowed("ThreadReaped");
                JoinThread(It->Thread, "ReapThread");
                It = Items.erase(It);
            } else {
                ++It;
            }
        }
    }
    // At the program's end the remaining threads have been told to stop:
    // they are waited for before the libraries they use go away.
    ~TReaper()
    {
        std::lock_guard L(M);
        for (TItem &I : Items)
            if (I.Thread.joinable() && I.Thread.get_id() != std::this_thread::get_id())
                JoinThread(I.Thread, "ReapThread");
            else if (I.Thread.joinable())
                I.Thread.detach();
    }
};

TReaper &Reaper()
{
    static TReaper R;
    return R;
}
} // namespace

void ReapThread(std::thread Thread, std::shared_ptr<std::atomic<bool>> Finished)
{
    if (!Thread.joinable())
        return;
    TReaper &R = Reaper();
    std::lock_guard L(R.M);
    R.JoinFinished();
    R.Items.push_back({std::move(Thread), std::move(Finished)});
}

int ThreadsToReap()
{
    TReaper &R = Reaper();
    std::lock_guard L(R.M);
    R.JoinFinished();
    return int(R.Items.size());
}
