// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include "core/CurveGeometry.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// What the offsets of a run depend on: fixed when the run begins.
struct TurnInputs {
    int16_t R;
    int16_t r; // already 10 where the bar stands at 0
    float d;
    float step;
    int16_t turns;
    // The caller rounds a whole-pixel centre plus each offset to a pixel and uses the
    // offsets for nothing else, so they may come from PixelOffsets.
    bool wholePixels = false;
    // It rounds them to float first, as a pen's dots are centred: the offsets then take
    // PixelOffsets::kFloatMargin, and hold only about a centre CoversFloatCentre accepts.
    bool floatCentres = false;
};

// The offsets from the centre of every point of one turn, in the order they are plotted.
using TurnOffsets = std::vector<CurveOffset>;

// A turn's offsets where the ring keeps them: valid until the turn is released.
struct TurnPoints {
    const CurveOffset* first;
    size_t count;
    const CurveOffset* begin() const { return first; }
    const CurveOffset* end() const { return first + count; }
    size_t size() const { return count; }
};

// Fills offsets with the points of turn i, from the same geometry the plain loop uses.
void ComputeTurnOffsets(const TurnInputs& inputs, int16_t turn, TurnOffsets& offsets);

// Worker threads that compute the offsets of a run's turns ahead of the thread that
// plots them, in a ring of per-turn arrays; anything that walks a run's turns in order
// may use it. The workers see only the fixed inputs. Destroying the ring stops and
// joins them, wherever the run stopped.
//
// A turn is computed in chunks that any thread may claim, so that the thread waiting
// for a turn computes the rest of it beside the worker that has it, and a worker that
// loses its core holds up no more than one chunk. No point is computed twice.
class TurnOffsetRing
{
public:
    TurnOffsetRing(const TurnInputs& inputs, int workers);
    ~TurnOffsetRing();
    TurnOffsetRing(const TurnOffsetRing&) = delete;
    TurnOffsetRing& operator=(const TurnOffsetRing&) = delete;

    // False when no worker could be started: the caller computes the points itself.
    bool Running() const { return !m_workers.empty(); }
    // Whether the offsets come from PixelOffsets rather than CurvePoint.
    bool VectorOffsets() const { return m_pixelOffsets; }

    // Turn i (1-based, taken in order), computed; valid until Release(i). The calling
    // thread computes only what no worker is computing: the chunks of turn i not yet
    // claimed, or turn i itself when no worker has taken it.
    TurnPoints Acquire(int16_t turn);
    // Gives the slot of turn i back to the workers.
    void Release(int16_t turn);

    // Chunks the calling thread of Acquire computed itself so far.
    int OwnChunks() const { return m_ownChunks; }
    // The workers have finished turn i and it waits in its slot.
    bool Ready(int16_t turn) const { return SlotOf(turn).readyTurn.load(std::memory_order_acquire) == turn; }

    // Workers alive in this process, for checking that none outlives its run.
    static int LiveWorkers();

    // How many workers a run uses: one per core beside the caller's, up to six; none
    // where only one core is available.
    static int WorkersForRun();
    // Fixes that number (a negative value restores the automatic choice).
    static void SetWorkersForRun(int workers);

private:
    // A cache line each: one thread fills a slot while another polls the next.
    struct alignas(64) Slot {
        CurveOffset* offsets = nullptr; // a whole turn's, written by chunk
        // The turn the slot holds, 0 while empty or being filled; written under the mutex.
        std::atomic<int16_t> readyTurn{0};
        // The turn being filled, times 256, plus its next unclaimed chunk: a thread that
        // comes late to a turn the slot no longer holds claims nothing.
        std::atomic<int32_t> claim{0};
        std::atomic<int> chunksDone{0};
        int16_t busyTurn = 0; // the turn being filled into it; written under the mutex
    };

    bool CanTakeTurn() const;
    // Takes the next turn into its slot; called holding the lock.
    Slot& TakeNextTurn(int16_t& turn);
    // Claims and computes chunks of turn i until none is left; returns how many.
    int ComputeChunks(Slot& slot, int16_t turn);
    void Work();
    Slot& SlotOf(int16_t turn) { return m_slots[static_cast<size_t>((turn - 1) % m_slots.size())]; }
    const Slot& SlotOf(int16_t turn) const { return m_slots[static_cast<size_t>((turn - 1) % m_slots.size())]; }

    const TurnInputs m_inputs;
    // The parameter of every point of a turn, less the turn's base: the same for every turn.
    const float* m_steps = nullptr;
    int m_points = 0;
    // The steps and every slot's offsets in one mapping of their own, given back whole
    // when the ring goes: in the allocator's heap they would keep the freed canvases
    // below them from being returned.
    void* m_block = nullptr;
    size_t m_blockBytes = 0;
    bool m_pixelOffsets = false;
    int m_chunkPoints = 1;
    int m_chunks = 1;
    std::vector<Slot> m_slots;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int16_t m_nextTurn = 1; // the next turn a worker takes
    int16_t m_released = 0; // every turn up to this one has been plotted
    bool m_stopping = false;
    int m_idleWorkers = 0; // workers waiting for a free slot; they take the next turn first
    int m_ownChunks = 0;
    std::vector<std::thread> m_workers;
};
