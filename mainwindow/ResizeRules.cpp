// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "mainwindow/ResizeRules.h"

void ApplyCanvasRules(CanvasPlacement& c, float frameWidth, float frameHeight)
{
    // Each rule reads what the rules before it left; all comparisons are strict.
    if (c.innerWidth > frameWidth && c.left + c.outerWidth < frameWidth) {
        // The backing is as wide as the canvas with its border, so the right edges meet: width 504
        // in a frame of 400 gives left -104.
        c.left = frameWidth - c.backingWidth;
        c.backingLeft = c.left;
    }
    if (c.innerHeight > frameHeight && c.top + c.outerHeight < frameHeight) {
        c.top = frameHeight - c.backingHeight;
        c.backingTop = c.top;
    }
    // A canvas exactly as wide as the frame meets neither this rule nor the first, and keeps its
    // left.
    if (c.innerWidth < frameWidth && c.left + c.outerWidth < frameWidth) {
        c.left = 0;
        c.backingLeft = 0;
    }
    if (c.innerHeight < frameHeight && c.top + c.outerHeight < frameHeight) {
        c.top = 0;
        c.backingTop = 0;
    }
}

QRect StartWindowRect(const QSize& designClient, const QSize& frame, const QSize& minimumOuter, const QRect& available)
{
    const QSize outer = (designClient + frame).expandedTo(minimumOuter);
    // An 800 pixel window in 1920 available starts 560 in; one larger than the area overhangs it
    // on both sides.
    return QRect(available.x() + (available.width() - outer.width()) / 2,
                 available.y() + (available.height() - outer.height()) / 2, outer.width(), outer.height());
}
