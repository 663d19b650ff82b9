// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "core/VectorUnit.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace VectorUnit {

#if defined(__x86_64__) || defined(__i386__)

namespace {

// Only this function is built for AVX; it is called only where the CPU and the
// operating system support it, so no other code changes its instructions.
__attribute__((target("avx"))) void ZeroUpper()
{
    _mm256_zeroupper();
}

bool HasAvx()
{
    // Checks the CPU and that the system saves the 256-bit state.
    static const bool has = __builtin_cpu_supports("avx");
    return has;
}

} // namespace

void ClearUpperState()
{
    if (HasAvx())
        ZeroUpper();
}

#else

void ClearUpperState() {}

#endif

} // namespace VectorUnit
