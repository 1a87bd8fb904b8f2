#pragma once
// A counting wake-up for the audio layer's feeding threads: callers post it;
// the rendering thread never does (waking a thread is a system call whose
// cost the render cannot bound), the feeding threads wake by themselves in time.

#include <cerrno>
#include <ctime>
#include <semaphore.h>

class TWakeup {
public:
    TWakeup() { sem_init(&FSem, 0, 0); }
    ~TWakeup() { sem_destroy(&FSem); }
    TWakeup(const TWakeup &) = delete;
    TWakeup &operator=(const TWakeup &) = delete;
    void Post() { sem_post(&FSem); }
    void Wait()
    {
        while (sem_wait(&FSem) != 0 && errno == EINTR) {
        }
    }
    // Waits for a post or Ms milliseconds, whichever comes first.
    void WaitFor(int Ms)
    {
        timespec Due;
        clock_gettime(CLOCK_MONOTONIC, &Due);
        Due.tv_sec += Ms / 1000;
        Due.tv_nsec += long(Ms % 1000) * 1000000L;
        if (Due.tv_nsec >= 1000000000L) {
            ++Due.tv_sec;
            Due.tv_nsec -= 1000000000L;
        }
        while (sem_clockwait(&FSem, CLOCK_MONOTONIC, &Due) != 0 && errno == EINTR) {
        }
    }

private:
    sem_t FSem;
};
