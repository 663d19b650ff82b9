#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
# Copyright The Tesmar Gyrano authors
"""Drives the built program under a real Wayland compositor: weston, nested in a virtual X
server that gives it a seat, so that key presses and pointer moves reach the program through
the compositor as a person's would. Checks that the keyboard is in the main window after
start-up, that a tooltip shows, and that a run saved as BMP is the curve computed here.

usage: tst_desktop_wayland.py <executable> <output folder>
Exits 0 on success, 1 on a failure and 77 (skipped) when the tools are not installed.
"""

import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # nothing lands in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tst_desktop  # noqa: E402
from tst_desktop import (BLACK, CANVAS_BORDER, CENTRE, START_BUTTON, VIEWPORT_DESIGN_SIZE, WHITE,  # noqa: E402
                         Desktop, Failure, centre_of, compare, curve_pixels, ole_to_rgb, px, read_bmp, read_xwd,
                         wait_until)

TOOLS = ("Xvfb", "xdotool", "xwd", "weston")
OUTPUT = (1280, 1024)  # weston's window, at the X screen's corner
SOCKET = "gyrano-desktop-test"
BAND = ole_to_rgb(0xFFC0C0)
TIP = ole_to_rgb(0xEC6842)
LEFT_BAND_TOP = 600  # twips below the client area's top
LEFT_BAND_WIDTH = 1935
# The compositor's own on-screen keyboard would pop up over the windows at every text box.
WESTON_INI = """[core]
idle-time=0
[input-method]
path=/bin/true
"""


class WaylandDesktop(Desktop):
    def start(self):
        # Weston's headless backend has no seat, so nothing could hold the keyboard there; its
        # X11 backend on a virtual X server is just as headless and has one.
        self.start_server((OUTPUT[0] + 100, OUTPUT[1] + 100))  # room for the pointer beside weston
        runtime = self.env["XDG_RUNTIME_DIR"]
        os.chmod(runtime, 0o700)
        ini = os.path.join(self.home, "weston.ini")
        with open(ini, "w") as f:
            f.write(WESTON_INI)
        log = open(os.path.join(self.out_dir, "weston.log"), "w")
        self.processes.append(subprocess.Popen(
            ["weston", "--backend=x11-backend.so", f"--socket={SOCKET}", f"--width={OUTPUT[0]}",
             f"--height={OUTPUT[1]}", "--use-pixman", f"--config={ini}"],
            stdout=log, stderr=log, env=self.env))
        wait_until(lambda: os.path.exists(os.path.join(runtime, SOCKET)), 30, "weston's socket")
        self.output = wait_until(self._weston_window, 30, "weston's window")
        # Weston follows the X pointer by its moves from where it entered the window: the
        # pointer starts outside, so that its first move in is an entry.
        self.run(["xdotool", "mousemove", "--sync", str(OUTPUT[0] + 50), str(OUTPUT[1] + 50)])

    def _weston_window(self):
        found = self.run(["xdotool", "search", "--class", "weston"], check=False).stdout.split()
        return int(found[0]) if found else None

    def program_environment(self):
        env = dict(self.env)
        del env["DISPLAY"]  # the program must not fall back to X11
        env.update({"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": SOCKET})
        # A sanitizer build: whole call chains, so that the suppressions see the Wayland libraries.
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "fast_unwind_on_malloc=0"]))
        return env

    def screenshot(self, name=None):
        """What weston shows on its output."""
        picture = read_xwd(self.run(["xwd", "-id", str(self.output), "-silent"]).stdout)
        if name:
            picture.save_png(os.path.join(self.out_dir, name))
        return picture

    def key(self, *keys):
        self.run(["xdotool", "key", "--clearmodifiers"] + list(keys))

    def type(self, text):
        self.run(["xdotool", "type", "--delay", "40", text])

    def point(self, x, y):
        """Moves the pointer to a point of weston's output, which fills the X screen from its corner."""
        self.run(["xdotool", "mousemove", "--sync", str(x), str(y)])

    def click(self, x, y):
        self.point(x, y)
        self.run(["xdotool", "click", "1"])


def band_top_left(shot):
    """The top-left pixel of the main window's left band: the topmost row where a run of band
    colour exactly as wide as the band starts. The Colors window's band is narrower."""
    width = px(LEFT_BAND_WIDTH)
    for y, row in enumerate(shot.pixels):
        x = 0
        while x < len(row):
            if row[x] != BAND:
                x += 1
                continue
            start = x
            while x < len(row) and row[x] == BAND:
                x += 1
            if x - start == width:
                return start, y
    return None


def count(shot, colour, x0, y0, x1, y1):
    rows = shot.crop(max(0, x0), max(0, y0), min(shot.width, x1) - max(0, x0), min(shot.height, y1) - max(0, y0))
    return sum(row.count(colour) for row in rows.pixels)


class WaylandSession(tst_desktop.Session):
    def play(self):
        self.run()

    def run(self):
        app_log = open(os.path.join(self.out_dir, "program.log"), "w")
        # The pointer waits in a corner, away from the controls with tips.
        self.d.point(OUTPUT[0] - 1, OUTPUT[1] - 1)
        app = subprocess.Popen([self.exe], cwd=self.work, env=self.d.program_environment(), stdout=app_log,
                               stderr=app_log)
        self.d.processes.append(app)

        # 1. The main window appears; before anything is clicked, Ctrl+S opens its save dialog:
        # the compositor gave the keyboard to the main window, not to the Colors window.
        found = {}

        def shown():
            found["shot"] = shot = self.d.screenshot()
            found["band"] = band_top_left(shot)
            return found["band"] is not None and app.poll() is None
        wait_until(shown, 60, "the main window")
        time.sleep(1)  # the Colors window settles too
        self.d.screenshot("01-started.png")
        bx, by = found["band"]
        client = (bx, by - px(LEFT_BAND_TOP))
        self.log(f"main window's client area at {client}")

        before = self.d.screenshot().pixels
        self.d.key("ctrl+s")
        blank = os.path.join(self.work, "first.bmp")
        # The save dialog covers a few hundred rows of the screen when it has opened.
        wait_until(lambda: sum(a != b for a, b in zip(before, self.d.screenshot().pixels)) > 200, 30,
                   "the save dialog")
        time.sleep(0.5)
        self.d.screenshot("02-save-dialog.png")
        self.d.key("ctrl+a")
        self.d.type("first.bmp")
        self.d.key("Return")
        wait_until(lambda: os.path.exists(blank), 30, "the picture saved through the keyboard")
        drawing = tuple(px(v) - 2 * CANVAS_BORDER for v in VIEWPORT_DESIGN_SIZE)
        picture = read_bmp(blank)
        if (picture.width, picture.height) != drawing:
            raise Failure(f"saved picture is {picture.width}x{picture.height}, not {drawing[0]}x{drawing[1]}")
        compare(picture, {(i, j): WHITE for j in range(picture.height) for i in range(picture.width)},
                "the blank picture")
        self.log("the keyboard reached the main window: Ctrl+S saved the new picture")

        # 2. Resting on Start shows its tip below it, painted by the compositor as a popup.
        sx, sy = centre_of(START_BUTTON)
        start = (client[0] + sx, client[1] + sy)
        below = (start[0] - 100, start[1], start[0] + 100, start[1] + 120)
        before = count(self.d.screenshot(), TIP, *below)
        self.d.point(*start)
        state = {}

        def tip_shown():
            state["shot"] = shot = self.d.screenshot()
            return count(shot, TIP, *below) - before > 300
        try:
            wait_until(tip_shown, 15, "the tooltip of Start")
        finally:
            if "shot" in state:
                state["shot"].save_png(os.path.join(self.out_dir, "03-tooltip.png"))
        self.log("the tooltip of Start shows")

        # 3. Start draws the default curve; Ctrl+S saves it under the name given before.
        self.d.click(*start)
        self.d.point(OUTPUT[0] - 1, OUTPUT[1] - 1)
        level = 1.0  # the level the load sets; the bar shows 12 until it is moved
        colours = {xy: BLACK for xy in curve_pixels(50, 32, 10, level, CENTRE)}
        expected = {(i, j): colours.get((i, j), WHITE) for j in range(drawing[1]) for i in range(drawing[0])}

        def drawn():
            stamp = os.stat(blank).st_mtime_ns
            self.d.key("ctrl+s")
            wait_until(lambda: os.stat(blank).st_mtime_ns != stamp, 30, "the save")
            picture = read_bmp(blank)
            return all(picture.at(*xy) == c for xy, c in expected.items())
        try:
            wait_until(drawn, 90, "the saved picture to hold the whole curve")
        except Failure:
            compare(read_bmp(blank), expected, "saved picture")
            raise
        self.d.screenshot("04-drawn.png")
        self.log(f"the saved picture is the curve ({len(colours)} pixels)")

        # 4. Ctrl+Q ends the program; nothing is unsaved, so nothing is asked.
        self.d.key("ctrl+q")
        try:
            status = app.wait(30)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end within 30 s of Ctrl+Q")
        if status != 0:
            raise Failure(f"the program ended with status {status}")
        self.log("closed with status 0")


if __name__ == "__main__":
    sys.exit(tst_desktop.main(WaylandSession, __doc__, WaylandDesktop, TOOLS))
