// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include "document/VectorShadow.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// One run as it stands on the canvas, in the terms of the main window's controls.
struct CanvasRun {
    int16_t firstRadius = 0; // R
    int16_t secondRadius = 0; // r as drawn: never 0
    int16_t innerOffset = 0; // d
    int16_t graphicLevelBar = 0; // the graphic-level bar's value, 1..16; 0 if no level gives the step
    int16_t penWidth = 1;
    OleColor penColor = 0;
    int64_t points = 0; // plotted by its turns on this canvas, any a crop cut off included
    int32_t centreX = 0; // of its first turn, pixels
    int32_t centreY = 0;
    std::size_t index = 0; // in the shadow's runs, oldest first
    bool hidden = false;
};

// The graphic-level bar value whose step a run took, or 0.
int16_t GraphicLevelBarOf(const RunRecord& run);

// The runs the canvas shows now, newest first. A run whose canvas changed under it
// (cleared, cropped, restored) while it drew counts once for each part that is left.
std::vector<CanvasRun> CanvasRunsNewestFirst(const VectorShadow& shadow);
