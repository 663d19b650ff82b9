// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "core/TurnOffsetRing.h"

#include "core/PixelOffsets.h"
#include "core/VectorUnit.h"
#include "platform/Job.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <system_error>

#include <sys/mman.h>

#if defined(__linux__)
#include <pthread.h>
#endif

namespace {

std::atomic<int> g_liveWorkers{0};
std::atomic<int> g_fixedWorkers{-1};

// A worker computes a turn point by point in about the time the plotting thread takes
// to plot, refresh and pump five of them, so more would wait; each costs a turn's offsets
// in memory. Pixel-mode offsets, four at a time, take about as long as one: there the
// workers beyond the first two mostly sleep.
constexpr int kMaxWorkers = 6;
// Turns that may be ready ahead of the one being plotted, beyond one per worker, so
// that a slow event pump does not leave the workers idle.
constexpr int kSpareSlots = 2;
// Chunks per turn: small enough that a stalled one is soon made up, large enough
// that claiming one costs nothing next to it.
constexpr int kChunksPerTurn = 8;
constexpr int kClaimShift = 8;
// How long the plotting thread polls for its turn before it lets other threads run,
// about a hundred microseconds.
constexpr int kSpins = 4000;
// How long the plotting thread leaves an untaken turn to a worker that is waking.
constexpr int64_t kWakeNs = 100'000;

void Pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

void ComputeTurnOffsets(const TurnInputs& inputs, int16_t turn, TurnOffsets& offsets)
{
    // Locals, so that what CurvePoint derives from them alone is computed once per turn,
    // and so that the array's end, stored at every point, is not in memory another
    // thread reads.
    const int16_t R = inputs.R;
    const int16_t r = inputs.r;
    const float d = inputs.d;
    TurnOffsets local;
    local.swap(offsets);
    local.clear();
    VectorUnit::ClearUpperState();
    ForEachTurnParameter(turn, inputs.step, [&](double t) { local.push_back(CurvePoint(t, R, r, d)); });
    offsets.swap(local);
}

TurnOffsetRing::TurnOffsetRing(const TurnInputs& inputs, int workers)
    : m_inputs(inputs)
    , m_slots(static_cast<size_t>(std::max(workers, 1) + kSpareSlots))
{
    const std::vector<float> steps = TurnParameterSteps(inputs.step);
    m_points = static_cast<int>(steps.size());
    const size_t stepBytes
        = (steps.size() * sizeof(float) + alignof(CurveOffset) - 1) / alignof(CurveOffset) * alignof(CurveOffset);
    const size_t turnBytes = static_cast<size_t>(m_points) * sizeof(CurveOffset);
    m_blockBytes = stepBytes + turnBytes * m_slots.size();
    void* block = mmap(nullptr, m_blockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED || m_points == 0) {
        // No workers: the caller computes the points itself.
        if (block != MAP_FAILED)
            munmap(block, m_blockBytes);
        return;
    }
    m_block = block;
    auto* bytes = static_cast<unsigned char*>(block);
    std::copy(steps.begin(), steps.end(), reinterpret_cast<float*>(bytes));
    m_steps = reinterpret_cast<const float*>(bytes);
    for (size_t i = 0; i < m_slots.size(); ++i)
        m_slots[i].offsets = reinterpret_cast<CurveOffset*>(bytes + stepBytes + i * turnBytes);
    m_pixelOffsets = inputs.wholePixels && PixelOffsets::Available(inputs.R, inputs.r, inputs.d);
    m_chunkPoints = std::max((m_points + kChunksPerTurn - 1) / kChunksPerTurn, 1);
    m_chunks = std::max((m_points + m_chunkPoints - 1) / m_chunkPoints, 1);
    for (int i = 0; i < workers; ++i) {
        ++g_liveWorkers;
        try {
            m_workers.emplace_back([this] {
#if defined(__linux__)
                pthread_setname_np(pthread_self(), "curve offsets");
#endif
                Work();
                --g_liveWorkers;
            });
        } catch (const std::system_error&) {
            // No more threads: the run goes on with those it has, or with none.
            --g_liveWorkers;
            break;
        }
    }
}

TurnOffsetRing::~TurnOffsetRing()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
    if (m_block)
        munmap(m_block, m_blockBytes);
}

bool TurnOffsetRing::CanTakeTurn() const
{
    // A turn may be taken once the turn that last used its slot has been plotted.
    return m_nextTurn <= m_inputs.turns && m_nextTurn - static_cast<int>(m_slots.size()) <= m_released;
}

TurnOffsetRing::Slot& TurnOffsetRing::TakeNextTurn(int16_t& turn)
{
    turn = m_nextTurn++;
    Slot& slot = SlotOf(turn);
    slot.busyTurn = turn;
    slot.chunksDone.store(0, std::memory_order_relaxed);
    slot.claim.store(int32_t{turn} << kClaimShift, std::memory_order_release);
    return slot;
}

int TurnOffsetRing::ComputeChunks(Slot& slot, int16_t turn)
{
    const int16_t R = m_inputs.R;
    const int16_t r = m_inputs.r;
    const float d = m_inputs.d;
    const double base = TurnParameterBase(turn);
    const int32_t mine = int32_t{turn} << kClaimShift;
    const int points = m_points;
    int computed = 0;
    VectorUnit::ClearUpperState();
    int32_t claim = slot.claim.load(std::memory_order_acquire);
    for (;;) {
        const int chunk = claim - mine;
        if ((claim >> kClaimShift) != turn || chunk >= m_chunks)
            break;
        if (!slot.claim.compare_exchange_weak(claim, claim + 1, std::memory_order_acq_rel))
            continue;
        const int first = chunk * m_chunkPoints;
        const int last = std::min(first + m_chunkPoints, points);
        CurveOffset* out = slot.offsets;
        const float* steps = m_steps;
        if (m_pixelOffsets) {
            PixelOffsets::Compute(base, steps + first, last - first, R, r, d, out + first,
                                  m_inputs.floatCentres ? PixelOffsets::kFloatMargin : PixelOffsets::kMargin);
        } else {
            for (int k = first; k < last; ++k)
                out[k] = CurvePoint(base + static_cast<double>(steps[k]), R, r, d);
        }
        ++computed;
        if (slot.chunksDone.fetch_add(1, std::memory_order_acq_rel) + 1 == m_chunks) {
            // The last chunk of the turn: whoever computed it hands the turn over.
            const std::lock_guard<std::mutex> lock(m_mutex);
            slot.busyTurn = 0;
            slot.readyTurn = turn;
            break;
        }
        claim = slot.claim.load(std::memory_order_acquire);
    }
    return computed;
}

void TurnOffsetRing::Work()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_stopping || m_nextTurn > m_inputs.turns)
            return;
        if (CanTakeTurn()) {
            int16_t turn = 0;
            Slot& slot = TakeNextTurn(turn);
            lock.unlock();
            ComputeChunks(slot, turn);
            lock.lock();
            continue;
        }
        // Counted as idle while waiting, so the plotting thread leaves the next turn to it.
        // It sleeps rather than polls: the ring holds turns enough to cover its waking,
        // and a poll would take time from the plotting thread on a busy machine.
        ++m_idleWorkers;
        m_changed.wait(lock, [&] { return m_stopping || m_nextTurn > m_inputs.turns || CanTakeTurn(); });
        --m_idleWorkers;
    }
}

TurnPoints TurnOffsetRing::Acquire(int16_t turn)
{
    Slot& slot = SlotOf(turn);
    if (slot.readyTurn.load(std::memory_order_acquire) == turn)
        return {slot.offsets, static_cast<size_t>(m_points)};
    const int64_t waitingSince = NowNs();
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (slot.readyTurn == turn)
            return {slot.offsets, static_cast<size_t>(m_points)};
        // Untaken: no worker is free, or the one that is has not woken.
        if (m_nextTurn == turn && (m_idleWorkers == 0 || NowNs() - waitingSince > kWakeNs)) {
            int16_t taken = 0;
            TakeNextTurn(taken);
        }
        const bool busy = slot.busyTurn == turn;
        lock.unlock();
        // The chunks its worker has not claimed yet are computed here, beside it.
        if (busy)
            m_ownChunks += ComputeChunks(slot, turn);
        for (int i = 0; i < kSpins && slot.readyTurn.load(std::memory_order_acquire) != turn; ++i)
            Pause();
        if (slot.readyTurn.load(std::memory_order_acquire) == turn)
            return {slot.offsets, static_cast<size_t>(m_points)};
        // Lets a worker sharing this core finish its chunk.
        std::this_thread::yield();
        lock.lock();
    }
}

void TurnOffsetRing::Release(int16_t turn)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        SlotOf(turn).readyTurn = 0;
        m_released = turn;
    }
    // One slot is free: one worker is enough to fill it.
    m_changed.notify_one();
}

int TurnOffsetRing::LiveWorkers()
{
    return g_liveWorkers;
}

int TurnOffsetRing::WorkersForRun()
{
    const int fixed = g_fixedWorkers;
    if (fixed >= 0)
        return fixed;
    // The plotting thread keeps one core; the rest may compute ahead.
    return std::clamp(UsableCpus() - 1, 0, kMaxWorkers);
}

void TurnOffsetRing::SetWorkersForRun(int workers)
{
    g_fixedWorkers = workers;
}
