// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "canvas/PenDot.h"

#include <climits>

// Measures each pixel's centre against a circle as wide as the pen and keeps, row by row, the span
// of those inside it.
std::vector<DotRow> DotRowsFor(int16_t width)
{
    std::vector<DotRow> dot;
    const int w = std::max<int16_t>(width, 1);
    const double half = w / 2.0;
    // An even width has no middle pixel, so it reaches one further up and left: width 4 spans -2
    // to 1.
    const int origin = w / 2;
    for (int j = 0; j < w; ++j) {
        int x1 = INT_MAX;
        int x2 = INT_MIN;
        for (int i = 0; i < w; ++i) {
            const double dx = i + 0.5 - half;
            const double dy = j + 0.5 - half;
            if (dx * dx + dy * dy <= half * half) {
                x1 = std::min(x1, i - origin);
                x2 = std::max(x2, i - origin);
            }
        }
        if (x1 <= x2)
            dot.push_back({j - origin, x1, x2});
    }
    return dot;
}
