// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

namespace VectorUnit {

// Marks the upper halves of the 256-bit vector registers clean (vzeroupper) on a
// CPU that has them, and does nothing elsewhere. Qt's raster fills can return with
// them dirty; the SSE code of a point loop and the AVX libm it calls then pay a
// state-transition stall on every call. Values in registers are not touched.
void ClearUpperState();

} // namespace VectorUnit
