#pragma once
// The code address of the last C++ throw on this thread (nullptr when unknown).
void *LastThrowAddress();

// The runtime's own throw routine, found through Lookup (steps 0, 1, 2 from
// the most to the least direct way; each may give nullptr); nullptr when no
// step finds one other than our wrapper.
void *FindRealThrow(void *(*Lookup)(int Step));
