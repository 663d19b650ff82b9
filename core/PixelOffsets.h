// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include "core/CurveGeometry.h"

#include <cstdint>

// Offsets for a caller that only ever rounds a whole-pixel centre plus an offset to the
// nearest pixel, as a run in pixel mode and its outline do.
//
// Each offset rounds, about every centre an int32_t holds, to the same pixel as
// CurvePoint's. Most are computed four at a time with glibc's vector sine and cosine,
// which may differ from the scalar ones in the last few bits: a point whose vector
// offset lies so near a half pixel that those bits could decide it is computed with
// CurvePoint instead.
namespace PixelOffsets {

// False where the vector functions are not there (no AVX2 on this machine, another
// architecture), or the curve reaches too far for the bound below to hold: the caller
// then uses CurvePoint.
bool Available(int16_t R, int16_t r, float d);

// How near a half pixel a vector offset may lie and still decide its pixel.
constexpr double kMargin = 1.0 / (1 << 19);

// The margin for a caller that rounds a whole-pixel centre plus an offset to float first,
// and then to the nearest pixel, as a pen's dots are centred; it holds only about a
// centre that CoversFloatCentre accepts.
constexpr double kFloatMargin = 1.0 / (1 << 9);

// Whether offsets computed with kFloatMargin round about the centre (cx, cy), through
// float, to the same pixels as CurvePoint's: the centre and the curve's reach stay well
// inside the range where a float keeps a fraction of a pixel.
bool CoversFloatCentre(int32_t cx, int32_t cy, int16_t R, int16_t r, float d);

// out[k] for the parameter base + steps[k], k < count; only where Available(). A wider
// margin leaves more points to CurvePoint.
void Compute(double base, const float* steps, int count, int16_t R, int16_t r, float d, CurveOffset* out,
             double margin = kMargin);

} // namespace PixelOffsets
