// Remembers where each exception was thrown, so that AppException can name
// the code address as the old error reports did. The C++ runtime's throw
// entry point is wrapped: record the caller, then hand over to the real one.
#include "throwsite.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <typeinfo>

extern "C" [[noreturn]] void __cxa_throw(void *Obj, std::type_info *Type, void (*Dest)(void *));

namespace {
thread_local void *tLastThrow = nullptr;
using ThrowFn = void (*)(void *, std::type_info *, void (*)(void *));

void *DefaultLookup(int Step) {
    switch (Step) {
    case 0:
        return dlsym(RTLD_NEXT, "__cxa_throw");
    case 1:
        return dlvsym(RTLD_NEXT, "__cxa_throw", "CXXABI_1.3");
    case 2: {
        // The runtime is loaded already; ask it directly.
        void *h = dlopen("libstdc++.so.6", RTLD_LAZY | RTLD_NOLOAD);
        void *f = h ? dlsym(h, "__cxa_throw") : nullptr;
        if (h)
            dlclose(h);
        return f;
    }
    default:
        return nullptr;
    }
}

ThrowFn RealThrow() {
    static const ThrowFn real = reinterpret_cast<ThrowFn>(FindRealThrow(DefaultLookup));
    return real;
}
} // namespace

void *LastThrowAddress() { return tLastThrow; }

void *FindRealThrow(void *(*Lookup)(int Step)) {
    void *self = reinterpret_cast<void *>(&__cxa_throw);
    for (int step = 0; step < 3; ++step) {
        void *f = Lookup(step);
        if (f && f != self)
            return f;
    }
    return nullptr;
}

extern "C" [[noreturn]] void __cxa_throw(void *Obj, std::type_info *Type, void (*Dest)(void *)) {
    tLastThrow = __builtin_return_address(0);
    if (const ThrowFn real = RealThrow())
        real(Obj, Type, Dest);
    // Without the runtime's own routine no exception can be raised at all:
    // end with a message instead of calling through a null pointer.
    std::fputs("Kalvora: the C++ runtime's throw routine was not found\n", stderr);
    std::abort();
}
