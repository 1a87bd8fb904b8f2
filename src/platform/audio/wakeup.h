#pragma once
// A counting wake-up between threads that the rendering thread may post: a
// POSIX semaphore, whose post neither locks nor allocates.

#include <cerrno>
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

private:
    sem_t FSem;
};
