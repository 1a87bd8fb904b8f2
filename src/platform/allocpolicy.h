#pragma once
// The program's memory allocation policy, set first thing in main().
//
// glibc moves its thresholds for mapping and returning memory with what the
// process has freed so far, so the cost of loading a large settings file,
// a playlist or a listing a second time depends on what ran before: the same
// load may map and fault all its memory anew each time. Fixed thresholds
// keep that steady: blocks of 4 MiB and more (decoded audio, large replies)
// are mapped and go back to the system when freed; smaller ones are reused
// from the heap, and a free heap top beyond 32 MiB is returned.
void SetAllocationPolicy();

// Hands what the allocator holds free back to the system: after a burst of
// short-lived buffers that is over, so that the program's memory goes back
// to what it was. The free top of a thread's own heap goes back only when
// that thread calls it: each thread that held the burst's buffers calls it.
void ReturnFreeMemory();
