// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__x86_64__) && defined(__SSE2__)
#include <emmintrin.h>
#endif

// Step divisors: pen width 1 plots single pixels, wider pens plot dots.
constexpr double kPixelDivisor = 11520;
constexpr double kPenDivisor = 3600;

struct CurveOffset {
    double x;
    double y;
};

// 4 * atan(1), the pi the curve is traced with.
double CurvePi();

// Turns of 2*pi after which the trochoid closes: |r| / gcd(R, |r|). r must not be 0.
double CurveTurnCount(int16_t R, int16_t r);

// Parameter increment between two points, level * pi / divisor rounded once to float.
float CurveAngleStep(float level, double divisor);

// Offset of the pen from the centre at parameter t (y grows upwards here).
// Inline: it is the body of the run's point loop.
inline CurveOffset CurvePoint(double t, int16_t R, int16_t r, float d)
{
    const int16_t sum = static_cast<int16_t>(R + r);
    const double k = static_cast<double>(sum) / static_cast<double>(r);
    const double m = k * t;
    const float p = static_cast<float>(r) + d;
    const double a = static_cast<double>(sum);
    const double pd = static_cast<double>(p);
    return {a * std::cos(t) - pd * std::cos(m), a * std::sin(t) - pd * std::sin(m)};
}

// The circles that trace the curve at parameter t, as offsets from the centre: the
// fixed circle of radius R, the rolling one of radius |r| about rollingCentre, and the
// pen at the end of the arm, on the curve itself.
struct CurveCircles {
    double fixedRadius;
    double rollingRadius;
    CurveOffset rollingCentre;
    CurveOffset pen;
};
inline CurveCircles CurveCirclesAt(double t, int16_t R, int16_t r, float d)
{
    const double a = static_cast<double>(static_cast<int16_t>(R + r));
    return {static_cast<double>(R), std::abs(static_cast<double>(r)), {a * std::cos(t), a * std::sin(t)},
            CurvePoint(t, R, r, d)};
}

// The loop bound of one turn: 2*pi rounded to single precision.
float CurveTurnBound();

// What every parameter of turn i adds its step to.
inline double TurnParameterBase(int16_t turn)
{
    return static_cast<double>(static_cast<int16_t>(2 * turn)) * CurvePi();
}

// Visits every parameter value of turn i (1-based) in the order a run plots them.
template <typename Visit>
void ForEachTurnParameter(int16_t turn, float step, Visit&& visit)
{
    const float bound = CurveTurnBound();
    const double base = TurnParameterBase(turn);
    for (float s = 0.0f; s <= bound; s = s + step)
        visit(base + static_cast<double>(s));
}

// The steps of one turn's parameters from its base, as ForEachTurnParameter accumulates
// them: the same for every turn, so that a turn can be computed in any order of parts.
std::vector<float> TurnParameterSteps(float step);

// Points in one turn at the given step, as the single-precision accumulation yields them.
int32_t CurvePointsPerTurn(float step);

// Pixel-mode rounding of a canvas coordinate: nearest, halves to even.
// On x86-64 this is the one instruction glibc's lrint is made of, without the call.
inline int32_t RoundToPixel(double v)
{
#if defined(__x86_64__) && defined(__SSE2__)
    return static_cast<int32_t>(_mm_cvtsd_si64(_mm_set_sd(v)));
#else
    return static_cast<int32_t>(std::lrint(v));
#endif
}
