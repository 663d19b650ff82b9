// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "core/CurveGeometry.h"

#include <cmath>
#include <cstdlib>

// Works out how many turns close a curve and which float steps one turn visits.
double CurvePi()
{
    return 4.0 * std::atan(1.0);
}

float CurveTurnBound()
{
    return static_cast<float>(2.0 * CurvePi());
}

double CurveTurnCount(int16_t R, int16_t r)
{
    const double q = static_cast<double>(R) / static_cast<double>(r);
    if (q == std::floor(q))
        return 1;
    // The search ends by i = R at the latest, where e = |r|.
    for (int32_t i = 1; i <= R; ++i) {
        // With R = 6 and r = 4, i = 3 is the first to give a whole number, 2, so two turns.
        const double e = std::fabs(static_cast<double>(static_cast<int32_t>(r) * i) / static_cast<double>(R));
        if (e == std::floor(e) && e != 0)
            return e;
    }
    return std::fabs(static_cast<double>(r));
}

float CurveAngleStep(float level, double divisor)
{
    return static_cast<float>(static_cast<double>(level) * CurvePi() / divisor);
}

std::vector<float> TurnParameterSteps(float step)
{
    std::vector<float> steps;
    const float bound = CurveTurnBound();
    // The rounding of each addition carries on, so i * step could give other points. The step must
    // be above 0, or the loop never ends.
    for (float s = 0.0f; s <= bound; s = s + step)
        steps.push_back(s);
    return steps;
}

int32_t CurvePointsPerTurn(float step)
{
    int32_t count = 0;
    ForEachTurnParameter(1, step, [&count](double) { ++count; });
    return count;
}
