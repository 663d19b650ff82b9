// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include "platform/OleColor.h"

#include <cstdint>

// What a drawing run draws with, fixed when it begins.
struct RunRecord {
    int16_t firstRadius = 0; // R
    int16_t secondRadius = 0; // r as drawn: a 0 on the bar is already 10 here
    float innerOffset = 0; // d
    float angleStep = 0;
    bool penMode = false; // dots of the pen width rather than single pixels
    OleColor penColor = 0;
};
