// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <cstdint>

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
CurveOffset CurvePoint(double t, int16_t R, int16_t r, float d);

// The loop bound of one turn: 2*pi rounded to single precision.
float CurveTurnBound();

// Visits every parameter value of turn i (1-based) in the order a run plots them.
template <typename Visit>
void ForEachTurnParameter(int16_t turn, float step, Visit&& visit)
{
    const double pi = CurvePi();
    const float bound = CurveTurnBound();
    const double base = static_cast<double>(static_cast<int16_t>(2 * turn)) * pi;
    for (float s = 0.0f; s <= bound; s = s + step)
        visit(base + static_cast<double>(s));
}

// Points in one turn at the given step, as the single-precision accumulation yields them.
int32_t CurvePointsPerTurn(float step);

// Pixel-mode rounding of a canvas coordinate: nearest, halves to even.
int32_t RoundToPixel(double v);
