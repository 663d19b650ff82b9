#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
# Copyright The Tesmar Gyrano authors
"""Drives the built program on a virtual X display and checks the outline of the next run on
screen, pixel by pixel, against the curve computed here: it follows a bar, it follows the pointer
in New position mode, and the Tools menu switches it off for good, across a restart.

usage: tst_desktop_outline.py <executable> <output folder>
Exits 0 on success, 1 on a failure and 77 (skipped) when no X server can be had.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tst_desktop import (BLACK, BOTTOM_BANDS, CANVAS_BORDER, CENTRE, GRAPHIC_LEVEL_BAR, START_BUTTON,
                         VIEWPORT_DESIGN_SIZE, Session, curve_pixels, main, px)

# The outline's colour for a black pen on white paper.
OUTLINE = (0x00, 0xE5, 0xFF)
# The left arrow of the first radius's bar, pixels from the top-left of the circles band.
FIRST_RADIUS_LEFT_ARROW = (px(-100) + px(120) + px(120) + px(255) // 2, px(-340) + px(360) + px(270) + px(255) // 2)


class OutlineSession(Session):
    def drawing(self):
        return tuple(px(v) - 2 * CANVAS_BORDER for v in VIEWPORT_DESIGN_SIZE)

    def expect(self, drawn, outline, name):
        """Waits for the canvas to show the drawn pixels in black and the outline wherever
        the pen has not already drawn: the drawing stays visible under its own preview."""
        colours = {xy: OUTLINE for xy in outline}
        colours.update({xy: BLACK for xy in drawn})
        return self.wait_for_drawing(lambda: self.expect_canvas(0, 0, self.drawing(), colours), name)

    def circles_band_top(self):
        x, y, _, h = self.d.geometry(self.main)
        return x, y + h - px(BOTTOM_BANDS[0]) - px(BOTTOM_BANDS[1])

    def pointer_aside(self):
        self.d.xdotool("mousemove", 0, 0)

    def play(self):
        self.log(f"display {self.d.env['DISPLAY']}")
        # A fresh user: the outline is on without being asked for.
        self.start_plain()
        self.pointer_aside()
        level = 1.0  # GraphicLevel at start-up, whatever the bar shows
        self.expect(set(), curve_pixels(50, 32, 10, level, CENTRE), "the outline at start-up")
        self.log("the outline of the start-up settings is on the canvas")

        # The graphic-level bar one step left: the same curve, less dense.
        bx, by = self.progress_band_top()
        gx, gy, _, gh = (px(v) for v in GRAPHIC_LEVEL_BAR)
        self.d.xdotool("mousemove", bx + gx + gh // 2, by + gy + gh // 2, "click", 1)
        self.pointer_aside()
        level = 11.0
        first = curve_pixels(50, 32, 10, level, CENTRE)
        self.expect(set(), first, "the outline after the graphic level moved")
        self.log("the outline follows the graphic-level bar")

        # Start draws exactly the outline's pixels, which then show in black, not as the outline.
        self.d.xdotool("mousemove", *self.at(START_BUTTON), "click", 1)
        self.pointer_aside()
        self.expect(first, first, "the run and the outline after it")
        self.log("the run drew the outline's pixels")

        # The first radius one step smaller: the outline moves off the drawn curve.
        cx, cy = self.circles_band_top()
        self.d.xdotool("mousemove", cx + FIRST_RADIUS_LEFT_ARROW[0], cy + FIRST_RADIUS_LEFT_ARROW[1], "click", 1)
        self.pointer_aside()
        second = curve_pixels(49, 32, 10, level, CENTRE)
        self.expect(first, second, "the outline after the first radius moved")
        self.log("the outline follows the first radius's bar")

        # New position: the outline follows the pointer over the canvas until the click.
        self.wait_focus(self.main, "the main window")
        self.d.xdotool("key", "--clearmodifiers", "alt+t")
        self.d.xdotool("key", "o")
        self.d.xdotool("key", "i")
        vx, vy, _, _ = self.viewport()
        for at in ((150, 110), (300, 160)):
            self.d.xdotool("mousemove", vx + CANVAS_BORDER + at[0], vy + CANVAS_BORDER + at[1])
            shot = self.expect(first, curve_pixels(49, 32, 10, level, at), f"the outline at the pointer {at}")
            if at == (150, 110):
                # The drawn curve and, left of it, where a click would draw the next one.
                x, y, w, h = self.d.geometry(self.main)
                shot.crop(x, y, w, h).save_png(os.path.join(self.out_dir, "outline-new-position.png"))
            self.log(f"in New position mode the outline follows the pointer to {at}")
        self.d.xdotool("click", 1)
        self.pointer_aside()
        self.expect(first, curve_pixels(49, 32, 10, level, (300, 160)), "the outline where the click put it")

        # Tools > Show outline switches it off: the canvas shows the drawing alone.
        self.d.xdotool("key", "--clearmodifiers", "alt+t")
        self.d.xdotool("key", "l")
        self.expect(first, set(), "the canvas with the outline off")
        self.log("the menu item switched the outline off")

        # Closed, answering No to the save question, and started again: it stays off.
        self.close("alt+n")
        self.start_plain("program-restarted.log")
        self.pointer_aside()
        # Long enough for an outline to have come, had it been on.
        time.sleep(2)
        self.expect(set(), set(), "the canvas after a restart")
        self.log("after a restart the outline is still off")
        self.close()


if __name__ == "__main__":
    sys.exit(main(OutlineSession, __doc__))
