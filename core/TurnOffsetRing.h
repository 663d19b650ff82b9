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
};

// The offsets from the centre of every point of one turn, in the order they are plotted.
using TurnOffsets = std::vector<CurveOffset>;

// Fills offsets with the points of turn i, from the same geometry the plain loop uses.
void ComputeTurnOffsets(const TurnInputs& inputs, int16_t turn, TurnOffsets& offsets);

// Worker threads that compute the offsets of later turns ahead of the interface
// thread, in a ring of per-turn arrays. The workers see only the fixed inputs.
// Destroying the ring stops and joins them, wherever the run stopped.
class TurnOffsetRing
{
public:
    TurnOffsetRing(const TurnInputs& inputs, int workers);
    ~TurnOffsetRing();
    TurnOffsetRing(const TurnOffsetRing&) = delete;
    TurnOffsetRing& operator=(const TurnOffsetRing&) = delete;

    // False when no worker could be started: the caller computes the points itself.
    bool Running() const { return !m_workers.empty(); }

    // Turn i (1-based, taken in order), computed; valid until Release(i). While it is
    // not ready the caller computes later turns itself rather than sit idle, and
    // computes turn i itself when the worker that has it does not finish soon.
    const TurnOffsets& Acquire(int16_t turn);
    // Gives the slot of turn i back to the workers.
    void Release(int16_t turn);

    // Workers alive in this process, for checking that none outlives its run.
    static int LiveWorkers();

    // How many workers a run uses: up to two, none where only one core is available.
    static int WorkersForRun();
    // Fixes that number (a negative value restores the automatic choice).
    static void SetWorkersForRun(int workers);

private:
    // A cache line each: one thread fills a slot while another polls the next.
    struct alignas(64) Slot {
        TurnOffsets offsets;
        // The turn the slot holds, 0 while empty or being filled; written under the mutex.
        std::atomic<int16_t> readyTurn{0};
        int16_t busyTurn = 0; // the turn being filled into it
        bool abandoned = false; // that turn was computed elsewhere: drop the result
    };

    bool CanTakeTurn() const;
    // Takes the next turn and computes it with the lock released; returns holding it.
    void ComputeNextTurn(std::unique_lock<std::mutex>& lock);
    void Work();
    Slot& SlotOf(int16_t turn) { return m_slots[static_cast<size_t>((turn - 1) % m_slots.size())]; }
    const Slot& SlotOf(int16_t turn) const { return m_slots[static_cast<size_t>((turn - 1) % m_slots.size())]; }

    const TurnInputs m_inputs;
    std::vector<Slot> m_slots;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int16_t m_nextTurn = 1; // the next turn a worker takes
    int16_t m_released = 0; // every turn up to this one has been plotted
    bool m_stopping = false;
    std::atomic<unsigned> m_releases{0}; // counts releases, for workers polling for a free slot
    // A turn the interface thread computed itself because its worker was not getting on.
    int16_t m_ownTurn = 0;
    TurnOffsets m_own;
    std::vector<std::thread> m_workers;
};
