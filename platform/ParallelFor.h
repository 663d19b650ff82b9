// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

// The CPUs this process may run on: its affinity, not the machine's count.
inline std::size_t UsableCpus()
{
#if defined(__linux__)
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        return static_cast<std::size_t>(std::max(CPU_COUNT(&allowed), 1));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

// How many pieces the export's work is cut into is made from this. The pieces decide the
// bytes of an exported file, so it follows the machine, not the CPUs this process may use.
inline std::size_t ExportThreads()
{
    return std::max(1u, std::thread::hardware_concurrency());
}

// Calls work(i) for every i in [0, count) over the cores, in no set order. Once
// stop() holds, the items not yet begun are skipped.
template <typename Stop, typename Work>
void ParallelFor(std::size_t count, Stop&& stop, Work&& work)
{
    const std::size_t threads = std::min(UsableCpus(), count);
    std::atomic<std::size_t> next{0};
    const auto loop = [&] {
        for (std::size_t i; (i = next++) < count && !stop();)
            work(i);
    };
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t)
        pool.emplace_back(loop);
    loop();
    for (std::thread& t : pool)
        t.join();
}
