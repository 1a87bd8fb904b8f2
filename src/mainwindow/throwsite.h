#pragma once
// The code address of the last C++ throw on this thread (nullptr when unknown).
void *LastThrowAddress();
