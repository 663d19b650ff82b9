// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "document/CanvasRuns.h"

#include "core/CurveGeometry.h"

#include <cmath>
#include <iterator>

// Turns the record's runs into rows in terms of the controls, finding each bar value by trying the
// 16 levels for an exactly equal step.
int16_t GraphicLevelBarOf(const RunRecord& run)
{
    const double divisor = run.penMode ? kPenDivisor : kPixelDivisor;
    for (int16_t level = 1; level <= 16; ++level)
        if (CurveAngleStep(static_cast<float>(level), divisor) == run.angleStep)
            return level;
    return 0;
}

std::vector<CanvasRun> CanvasRunsNewestFirst(const VectorShadow& shadow)
{
    std::vector<CanvasRun> result;
    const std::vector<ShadowRun>& runs = shadow.Runs();
    result.reserve(runs.size());
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
        // A run without turns has no first turn to take the width and centre from, so it gives no
        // row.
        if (it->turns.empty())
            continue;
        const RunRecord& r = it->run;
        CanvasRun c;
        c.firstRadius = r.firstRadius;
        c.secondRadius = r.secondRadius;
        c.innerOffset = static_cast<int16_t>(std::lrint(r.innerOffset));
        c.graphicLevelBar = GraphicLevelBarOf(r);
        // Pixel mode sets single pixels whatever the pen width.
        c.penWidth = r.penMode ? it->turns.front().width : int16_t{1};
        c.penColor = r.penColor;
        c.points = static_cast<int64_t>(it->turns.size()) * CurvePointsPerTurn(r.angleStep);
        c.centreX = it->turns.front().centreX;
        c.centreY = it->turns.front().centreY;
        // base() is one past the element, hence the minus 1: with three runs the newest gives 3 -
        // 1 = 2. Turnless runs count too, so the index fits the shadow's own list.
        c.index = static_cast<std::size_t>(std::distance(runs.begin(), it.base()) - 1);
        c.hidden = it->hidden;
        result.push_back(c);
    }
    return result;
}
