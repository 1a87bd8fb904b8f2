#include "endjoblist.h"

#include "netpool.h"

#include <algorithm>
#include <type_traits>

// The pool is the runner's alone: no one else can start work on it.
template <class P> concept CanReachPool = requires { P::Pool(); };
static_assert(!CanReachPool<TNetPool>, "only the runner of jobs starts work on the network pool");
static_assert(!std::is_copy_constructible_v<TEndJob>, "a job has one owner");

void TEndJobList::Hold(TEndJob Job) {
    std::erase_if(FJobs, [](const TEndJob &J) { return !J.Running(); });
    if (Job.Running())
        FJobs.push_back(std::move(Job));
}

bool TEndJobList::Running() const {
    return std::any_of(FJobs.begin(), FJobs.end(), [](const TEndJob &J) { return J.Running(); });
}
