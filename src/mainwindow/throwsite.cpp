// Remembers where each exception was thrown, so that AppException can name
// the code address as the old error reports did. The C++ runtime's throw
// entry point is wrapped: record the caller, then hand over to the real one.
#include "throwsite.h"

#include <dlfcn.h>
#include <typeinfo>

namespace {
thread_local void *tLastThrow = nullptr;
using ThrowFn = void (*)(void *, std::type_info *, void (*)(void *));
}

void *LastThrowAddress() { return tLastThrow; }

extern "C" [[noreturn]] void __cxa_throw(void *Obj, std::type_info *Type, void (*Dest)(void *)) {
    tLastThrow = __builtin_return_address(0);
    static ThrowFn real = reinterpret_cast<ThrowFn>(dlsym(RTLD_NEXT, "__cxa_throw"));
    real(Obj, Type, Dest);
    __builtin_unreachable();
}
