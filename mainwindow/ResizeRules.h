// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#pragma once

#include <QRect>

// The canvas inside its viewport, all in twips.
struct CanvasPlacement {
    float innerWidth = 0; // drawing area of Pic
    float innerHeight = 0;
    float outerWidth = 0; // Pic, border included
    float outerHeight = 0;
    float backingWidth = 0; // Pic1, whose size always equals Pic's
    float backingHeight = 0;
    float left = 0; // Pic
    float top = 0;
    float backingLeft = 0; // Pic1
    float backingTop = 0;
};

// The four rules that keep the canvas flush with the viewport after a resize:
// no gap beside a canvas larger than the viewport, a smaller one back at the corner.
void ApplyCanvasRules(CanvasPlacement& canvas, float frameWidth, float frameHeight);

// The whole window at start, frame included, in screen pixels: the design client
// size, grown only as far as the minimum outer size needs with this frame, and
// centred in the available area.
QRect StartWindowRect(const QSize& designClient, const QSize& frame, const QSize& minimumOuter, const QRect& available);
