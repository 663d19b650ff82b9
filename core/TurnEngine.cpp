// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "core/TurnEngine.h"

#include "core/PixelOffsets.h"

// Fixes a run's inputs from the control values, then supplies each turn's points from workers or
// the calling thread. A zero second radius becomes 10 before the turn count is derived, so count
// and curve agree. The constructor chooses the source once; ComputeVectorTurn relies on the steps
// it stores when there is no ring.
RunSetup SetUpRun(int16_t firstRadius, int16_t secondRadius, float innerOffset, float graphicLevel, bool pixels)
{
    const int16_t r = secondRadius == 0 ? int16_t{10} : secondRadius;
    const double turns = CurveTurnCount(firstRadius, r);
    const float step = CurveAngleStep(graphicLevel, pixels ? kPixelDivisor : kPenDivisor);
    return {turns, TurnInputs{firstRadius, r, innerOffset, step, static_cast<int16_t>(turns), pixels}};
}

TurnSource::TurnSource(const TurnInputs& inputs)
    : m_inputs(inputs)
    , m_plain(inputs)
{
    m_plain.wholePixels = false;
    m_plain.floatCentres = false;
    if (const int workers = TurnOffsetRing::WorkersForRun(); workers > 0 && inputs.turns > 1) {
        m_ahead.emplace(inputs, workers);
        // A ring whose workers could not start leaves the points to the calling thread.
        if (!m_ahead->Running())
            m_ahead.reset();
    }
    m_vector = m_ahead ? m_ahead->VectorOffsets()
                       : inputs.wholePixels && PixelOffsets::Available(inputs.R, inputs.r, inputs.d);
    if (!m_ahead && m_vector)
        m_steps = TurnParameterSteps(inputs.step);
}

void TurnSource::ComputeVectorTurn(int16_t turn)
{
    // Compute writes by index, so the buffer must have its full size first.
    m_own.resize(m_steps.size());
    // An offset of 3.499 is 0.001 from a half pixel: kFloatMargin (1/512) sends it to CurvePoint,
    // kMargin (1/524288) keeps it.
    PixelOffsets::Compute(TurnParameterBase(turn), m_steps.data(), static_cast<int>(m_steps.size()), m_inputs.R,
                          m_inputs.r, m_inputs.d, m_own.data(),
                          m_inputs.floatCentres ? PixelOffsets::kFloatMargin : PixelOffsets::kMargin);
}
