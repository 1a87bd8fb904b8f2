#include "allocpolicy.h"

#include <malloc.h>

namespace {
// glibc's own default until the policy is set.
int GTrimThreshold = 128 * 1024;
} // namespace

void SetAllocationPolicy() {
    GTrimThreshold = 32 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, GTrimThreshold);
}

void ReturnFreeMemory() {
    // A thread's own heap gives back its free top only when a large block
    // next to it is freed while the top is beyond the trim threshold: one
    // such block, freed with the threshold lowered for that moment.
    mallopt(M_TRIM_THRESHOLD, 256 * 1024);
    if (void *p = ::malloc(256 * 1024))
        ::free(p);
    mallopt(M_TRIM_THRESHOLD, GTrimThreshold);
    // Free blocks inside every heap, and the main heap's top.
    ::malloc_trim(0);
}
