// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors

// Linked into the test programs of the ThreadSanitizer build only. Its runtime (GCC 12's)
// wraps clone() and runs its after-fork hook in the child even when the child shares the
// parent's memory, as it does when QProcess starts a program (CLONE_VM). The hook then
// marks the parent itself as the child of a threaded fork: from that moment every thread
// the parent starts runs with its accesses and its locks ignored, so its work goes
// unchecked and every hand-over through it is reported as a race of the threads on either
// side. A child that shares the memory runs nothing but the exec, so it is started through
// the C library unseen; every other clone still goes through the runtime.

#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

namespace {
using CloneFunction = int (*)(int (*)(void*), void*, int, void*, ...);

CloneFunction LibraryClone()
{
    static const CloneFunction clone = [] {
        void* library = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
        return library ? reinterpret_cast<CloneFunction>(dlsym(library, "clone")) : nullptr;
    }();
    return clone;
}
} // namespace

extern "C" int __interceptor_clone(int (*fn)(void*), void* stack, int flags, void* arg, pid_t* parentTid, void* tls,
                                   pid_t* childTid);

extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...)
{
    // The optional arguments, read as the C library reads them: only those the flags ask for matter.
    va_list more;
    va_start(more, arg);
    pid_t* const parentTid = va_arg(more, pid_t*);
    void* const tls = va_arg(more, void*);
    pid_t* const childTid = va_arg(more, pid_t*);
    va_end(more);
    if ((flags & CLONE_VM) != 0)
        if (const CloneFunction library = LibraryClone())
            return library(fn, stack, flags, arg, parentTid, tls, childTid);
    return __interceptor_clone(fn, stack, flags, arg, parentTid, tls, childTid);
}
