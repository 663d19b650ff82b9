// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QPoint>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

// The round dot a pen wider than one pixel sets, as the surface draws it and the
// outline predicts it: one geometry for both.

// Row extents of the dot relative to its centre pixel, both ends inclusive.
struct DotRow {
    int dy;
    int x1;
    int x2;
};

// The rows of the dot a pen of this width draws; width 1 (or less) is the one pixel.
std::vector<DotRow> DotRowsFor(int16_t width);

// The pixel a dot is centred on, from a position in pixels: nearest, halves to even.
inline QPoint DotCentre(double x, double y)
{
    return {static_cast<int>(std::lrint(x)), static_cast<int>(std::lrint(y))};
}

// Hands fill(y, x1, x2) every row of the dot centred on (cx, cy) that meets an area of
// width x height pixels from (0, 0), cut to that area.
template <typename Fill>
void ForEachClippedDotRow(const DotRow* rows, std::size_t count, int cx, int cy, int width, int height, Fill&& fill)
{
    for (const DotRow* row = rows; row != rows + count; ++row) {
        const int y = cy + row->dy;
        if (y < 0 || y >= height)
            continue;
        const int x1 = std::max(cx + row->x1, 0);
        const int x2 = std::min(cx + row->x2, width - 1);
        if (x1 <= x2)
            fill(y, x1, x2);
    }
}
