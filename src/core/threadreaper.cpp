#include "core/threadreaper.h"
#include "core/netpool.h"
#include "core/threadwait.h"

#include <chrono>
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
    // they are waited for before the libraries they use go away, within the
    // end's one budget. One still in a call to a silent peer past it is let
    // go (the process ends; it is not joined).
    ~TReaper()
    {
        using namespace std::chrono;
        std::lock_guard L(M);
        const auto Until = steady_clock::now() + milliseconds(EndBound(EndWaitMs));
        for (TItem &I : Items) {
            if (!I.Thread.joinable())
                continue;
            if (I.Thread.get_id() != std::this_thread::get_id())
                while (!I.Finished->load() && steady_clock::now() < Until)
                    std::this_thread::sleep_for(milliseconds(5));
            if (I.Finished->load() && I.Thread.get_id() != std::this_thread::get_id())
                JoinThread(I.Thread, "ReapThread");
            else
                I.Thread.detach();
        }
    }
    // Without an end under way (a test binary's exit): each handed-over
    // thread ends within a second of its stop; this leaves room for more.
    static constexpr int EndWaitMs = 3000;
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
