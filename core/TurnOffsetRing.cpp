// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "core/TurnOffsetRing.h"

#include "core/VectorUnit.h"

#include <algorithm>
#include <atomic>
#include <system_error>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

namespace {

std::atomic<int> g_liveWorkers{0};
std::atomic<int> g_fixedWorkers{-1};

constexpr int kMaxWorkers = 2;
// Enough turns ahead that a slow event pump does not leave the workers idle.
constexpr int kSlotsPerWorker = 4;
// How long the interface thread polls for a turn a worker is computing, about a
// hundred microseconds, before it computes that turn itself.
constexpr int kSpins = 4000;

void Pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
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
    , m_slots(static_cast<size_t>(kSlotsPerWorker * std::max(workers, 1)))
{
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
    m_releases.fetch_add(1, std::memory_order_release);
    m_changed.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

bool TurnOffsetRing::CanTakeTurn() const
{
    // A turn may be taken once the turn that last used its slot has been plotted.
    return m_nextTurn <= m_inputs.turns && m_nextTurn - static_cast<int>(m_slots.size()) <= m_released
           && SlotOf(m_nextTurn).busyTurn == 0;
}

void TurnOffsetRing::ComputeNextTurn(std::unique_lock<std::mutex>& lock)
{
    const int16_t turn = m_nextTurn++;
    Slot& slot = SlotOf(turn);
    slot.busyTurn = turn;
    lock.unlock();
    ComputeTurnOffsets(m_inputs, turn, slot.offsets);
    lock.lock();
    slot.busyTurn = 0;
    if (slot.abandoned)
        slot.abandoned = false;
    else
        slot.readyTurn = turn;
    m_changed.notify_all();
}

void TurnOffsetRing::Work()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (!m_stopping && m_nextTurn <= m_inputs.turns && !CanTakeTurn()) {
            // The turn being plotted frees a slot soon; waking from sleep can take longer.
            const unsigned seen = m_releases.load(std::memory_order_acquire);
            lock.unlock();
            for (int i = 0; i < kSpins && m_releases.load(std::memory_order_acquire) == seen; ++i)
                Pause();
            lock.lock();
        }
        m_changed.wait(lock, [&] { return m_stopping || m_nextTurn > m_inputs.turns || CanTakeTurn(); });
        if (m_stopping || m_nextTurn > m_inputs.turns)
            return;
        ComputeNextTurn(lock);
    }
}

const TurnOffsets& TurnOffsetRing::Acquire(int16_t turn)
{
    Slot& slot = SlotOf(turn);
    if (slot.readyTurn.load(std::memory_order_acquire) == turn)
        return slot.offsets;
    std::unique_lock<std::mutex> lock(m_mutex);
    // Rather than wait, the calling thread computes the next free turn, this one included.
    while (slot.readyTurn != turn && CanTakeTurn())
        ComputeNextTurn(lock);
    lock.unlock();
    for (int i = 0; i < kSpins; ++i) {
        if (slot.readyTurn.load(std::memory_order_acquire) == turn)
            return slot.offsets;
        Pause();
    }
    lock.lock();
    if (slot.readyTurn == turn)
        return slot.offsets;
    // Its worker may have lost its core: the same turn computed here costs no more
    // than the plain loop, and whatever the worker makes of it is dropped.
    if (m_nextTurn == turn)
        ++m_nextTurn;
    else
        slot.abandoned = true;
    m_ownTurn = turn;
    lock.unlock();
    ComputeTurnOffsets(m_inputs, turn, m_own);
    return m_own;
}

void TurnOffsetRing::Release(int16_t turn)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_ownTurn == turn)
            m_ownTurn = 0;
        else
            SlotOf(turn).readyTurn = 0;
        m_released = turn;
    }
    m_releases.fetch_add(1, std::memory_order_release);
    m_changed.notify_all();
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
    // The interface thread keeps one core; the rest may compute ahead.
    int cores = static_cast<int>(std::thread::hardware_concurrency());
#if defined(__linux__)
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        cores = CPU_COUNT(&allowed);
#endif
    return std::clamp(cores - 1, 0, kMaxWorkers);
}

void TurnOffsetRing::SetWorkersForRun(int workers)
{
    g_fixedWorkers = workers;
}
