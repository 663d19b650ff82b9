// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "platform/FreeMemory.h"

#include "platform/Logging.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace FreeMemory {

void ReturnToSystem()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void ShareOneHeap()
{
#if defined(__GLIBC__)
    // By default each thread that allocates may get a heap of its own, up to eight per CPU,
    // and the library can give back only the free pages at the top of the first heap or
    // inside any: what a worker frees at the top of its own heap stays resident. The
    // threads allocate seldom, in large pieces, so sharing one heap costs them nothing measurable.
    if (mallopt(M_ARENA_MAX, 1) != 1)
        qCWarning(lcJobs) << "The threads' allocations cannot be kept in one heap";
#endif
}

} // namespace FreeMemory
