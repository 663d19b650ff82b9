// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include "core/CurveGeometry.h"
#include "core/TurnOffsetRing.h"
#include "core/VectorUnit.h"

#include <cstdint>
#include <optional>
#include <vector>

// What the run and the outline share: one set-up from the controls and one source of
// every turn's points. Only what consumes the points differs (the surfaces, a mask).

// A run as the controls fix it when it starts: r = 0 draws as 10, the step follows
// the mode.
struct RunSetup {
    double turns; // CurveTurnCount; the run counts its progress against it
    TurnInputs inputs;
};
RunSetup SetUpRun(int16_t firstRadius, int16_t secondRadius, float innerOffset, float graphicLevel, bool pixels);

// The offsets of a run's turns from the centre, in plotting order: computed ahead by
// the run's workers where there are any, on the calling thread where there are none;
// four at a time with the vector functions wherever the inputs allow it.
class TurnSource
{
public:
    explicit TurnSource(const TurnInputs& inputs);

    // Hands visit(const CurveOffset&) every point of turn i (1-based), turns taken in order.
    // vectorExact says whether vector offsets round as CurvePoint's about this turn's
    // centre; where they do not, the turn takes CurvePoint's.
    template <typename Visit>
    void ForEachPoint(int16_t turn, Visit&& visit, bool vectorExact = true)
    {
        ForEachBlock(
            turn,
            [&visit](const CurveOffset* first, size_t count) {
                for (size_t k = 0; k < count; ++k)
                    visit(first[k]);
            },
            vectorExact);
    }

    // As ForEachPoint, handing block(const CurveOffset* first, size_t count) all of turn i's
    // points at once, in plotting order, for a consumer whose loop keeps its state in registers.
    template <typename Block>
    void ForEachBlock(int16_t turn, Block&& block, bool vectorExact = true)
    {
        if (m_ahead) {
            const TurnPoints offsets = m_ahead->Acquire(turn);
            if (m_vector && !vectorExact) {
                ComputeTurnOffsets(m_plain, turn, m_own);
                VectorUnit::ClearUpperState();
                block(m_own.data(), m_own.size());
            } else {
                VectorUnit::ClearUpperState();
                block(offsets.first, offsets.count);
            }
            m_ahead->Release(turn);
            return;
        }
        if (m_vector && vectorExact)
            ComputeVectorTurn(turn);
        else
            ComputeTurnOffsets(m_plain, turn, m_own);
        VectorUnit::ClearUpperState();
        block(m_own.data(), m_own.size());
    }

    // Whether the turns may come from the vector functions at all.
    bool VectorOffsets() const { return m_vector; }

    // Stops and joins the workers; no worker outlives the run, however it ended.
    void Stop() { m_ahead.reset(); }

private:
    void ComputeVectorTurn(int16_t turn);

    const TurnInputs m_inputs;
    // The same inputs for the scalar functions alone.
    TurnInputs m_plain;
    std::optional<TurnOffsetRing> m_ahead;
    bool m_vector = false;
    std::vector<float> m_steps;
    TurnOffsets m_own;
};
