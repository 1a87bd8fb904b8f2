#include "allocpolicy.h"

#include <malloc.h>

void SetAllocationPolicy() {
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024);
}

void ReturnFreeMemory() { ::malloc_trim(0); }
