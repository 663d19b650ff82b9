#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
# Copyright The Tesmar Gyrano authors
"""Drives the built program on a virtual X display as a person would: real key presses and
mouse moves through xdotool, with a window manager, and checks what it draws pixel by pixel
against the curve computed here.

usage: tst_desktop.py <executable> <output folder>
Exits 0 on success, 1 on a failure and 77 (skipped) when no X server can be had.
"""

import math
import os
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

SKIP = 77
TOOLS = ("Xvfb", "xdotool", "openbox", "xwd", "xwininfo", "xprop")
SCREEN = (1280, 1024)
TWIPS_PER_PIXEL = 15  # 96 dpi, pinned below

# Design places, twips, from the top-left of the main window's client area below the menu bar.
START_BUTTON = (240, 720, 1455, 375)
PEN_COLOUR_BUTTON = (120, 3480, 615, 375)
PEN_WIDTH_BOX = (720, 1440 + 600, 495, 285)  # in the left band, which starts below the top band
VIEWPORT = (2040, 720)
VIEWPORT_DESIGN_SIZE = (6975, 4095)  # also the canvas's outer size at start-up
VIEWPORT_MARGINS = (240, 2400)  # taken from the outer window size, frame included
LEFT_BAND_TOP = 600
BOTTOM_BANDS = (375, 720, 450)  # status bar, circles band, progress band; from the bottom up
GRAPHIC_LEVEL_BAR = (6600 - 240, 200 - 120, 2535, 255)  # inside the progress band
PROGRESS_BOX = (240 - 240, 200 - 120, 4815, 255)
CANVAS_BORDER = 2
# The curve centre at start-up: half the viewport's design size, in pixels, halves to even.
CENTRE = tuple(round(v / 2 / TWIPS_PER_PIXEL) for v in VIEWPORT_DESIGN_SIZE)
# Examples window, client twips.
EXAMPLES_OK = (3360, 4560, 1575, 375)
EXAMPLES_APPLY = (3360, 4920, 1575, 375)

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)


class Failure(Exception):
    pass


def px(twips):
    return int(round(twips / TWIPS_PER_PIXEL))


def centre_of(rect):
    x, y, w, h = (px(v) for v in rect)
    return x + w // 2, y + h // 2


# ---- The curve, computed from its geometry with the same single and double steps.

def f32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


PI = 4.0 * math.atan(1.0)


def turn_count(R, r):
    q = R / r
    if q == math.floor(q):
        return 1.0
    for i in range(1, R + 1):
        e = abs((r * i) / R)
        if e == math.floor(e) and e != 0:
            return e
    raise AssertionError("no closing turn")


def curve_pixels(R, r, d, level, centre):
    """Pixels of a run at pen width 1, in drawing-area coordinates."""
    if r == 0:
        r = 10
    turns = int(turn_count(R, r))
    step = f32(f32(level) * PI / 11520.0)
    end = f32(2.0 * PI)
    k = (R + r) / r
    p = f32(f32(float(r)) + f32(float(d)))
    cx, cy = centre
    pixels = set()
    for i in range(1, turns + 1):
        s = 0.0
        while s <= end:
            t = (2 * i) * PI + s
            m = k * t
            x = (R + r) * math.cos(t) - p * math.cos(m)
            y = (R + r) * math.sin(t) - p * math.sin(m)
            # round() takes halves to the even neighbour, as the program does.
            pixels.add((round(cx + x), round(cy + y)))
            s = f32(s + step)
    return pixels


def ole_to_rgb(colour):
    return (colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF)


# ---- Pictures: BMP and XWD in, PNG out.

class Picture:
    def __init__(self, width, height, pixels):
        self.width = width
        self.height = height
        self.pixels = pixels  # rows of (r, g, b)

    def at(self, x, y):
        return self.pixels[y][x]

    def paste(self, other, x, y):
        for j in range(max(0, -y), min(other.height, self.height - y)):
            row = self.pixels[y + j]
            for i in range(max(0, -x), min(other.width, self.width - x)):
                row[x + i] = other.at(i, j)

    def crop(self, x, y, w, h):
        return Picture(w, h, [[self.at(i, j) for i in range(x, x + w)] for j in range(y, y + h)])

    def save_png(self, path):
        raw = b"".join(b"\0" + bytes(c for rgb in row for c in rgb) for row in self.pixels)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) +
                    chunk(b"IEND", b""))


def read_bmp(path):
    data = open(path, "rb").read()
    if data[:2] != b"BM":
        raise Failure(f"{path} is not a BMP file")
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height, _, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    if compression != 0 or bits not in (24, 32):
        raise Failure(f"{path}: unexpected BMP layout ({bits} bits, compression {compression})")
    stride = (width * bits // 8 + 3) & ~3
    rows = []
    for row in range(abs(height)):
        start = offset + row * stride
        line = data[start:start + width * bits // 8]
        step = bits // 8
        rows.append([(line[i + 2], line[i + 1], line[i]) for i in range(0, len(line), step)])
    if height > 0:
        rows.reverse()
    return Picture(width, abs(height), rows)


class Screenshot(Picture):
    """A screenshot decoded pixel by pixel as it is read."""

    def __init__(self, width, height, data, start, stride, bytes_per_pixel, byte_order, masks):
        self.width, self.height = width, height
        self._data, self._start, self._stride = data, start, stride
        self._size, self._order = bytes_per_pixel, byte_order
        self._masks = [(m, (m & -m).bit_length() - 1) for m in masks]

    def at(self, x, y):
        offset = self._start + y * self._stride + self._size * x
        v = int.from_bytes(self._data[offset:offset + self._size], self._order)
        return tuple((v & m) >> s for m, s in self._masks)

    @property
    def pixels(self):
        n = self._size
        if self._order == "little" and [m for m, _ in self._masks] == [0xFF0000, 0xFF00, 0xFF]:
            rows = []
            for y in range(self.height):
                start = self._start + y * self._stride
                line = self._data[start:start + n * self.width]
                rows.append(list(zip(line[2::n], line[1::n], line[0::n])))
            return rows
        return [[self.at(x, y) for x in range(self.width)] for y in range(self.height)]


def read_xwd(data):
    fields = struct.unpack_from(">25I", data, 0)
    header_size, _, pixmap_format, _, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14], fields[15], fields[16]
    ncolors = fields[19]
    if pixmap_format != 2 or bits_per_pixel not in (24, 32):
        raise Failure(f"unexpected screenshot layout: format {pixmap_format}, {bits_per_pixel} bits")
    return Screenshot(width, height, data, header_size + ncolors * 12, bytes_per_line, bits_per_pixel // 8,
                      "little" if byte_order == 0 else "big", (red_mask, green_mask, blue_mask))


# ---- The virtual desktop.

class Desktop:
    def __init__(self, out_dir):
        self.out_dir = out_dir
        self.home = tempfile.mkdtemp(prefix="gyrano-desktop-")
        self.processes = []
        self.program_pid = None
        self.env = self._clean_environment()

    def _clean_environment(self):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("QT_", "XDG_", "DBUS_", "WAYLAND", "GTK", "KDE", "GNOME", "XMODIFIERS",
                                    "SESSION_MANAGER", "DESKTOP_SESSION", "DISPLAY", "XAUTHORITY"))}
        for name in ("config", "cache", "data", "state", "runtime"):
            os.makedirs(os.path.join(self.home, name), mode=0o700, exist_ok=True)
        env.update({
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
            "XDG_CACHE_HOME": os.path.join(self.home, "cache"),
            "XDG_DATA_HOME": os.path.join(self.home, "data"),
            "XDG_STATE_HOME": os.path.join(self.home, "state"),
            "XDG_RUNTIME_DIR": os.path.join(self.home, "runtime"),
            "LC_ALL": "C.UTF-8",
            "LANG": "C.UTF-8",
            # Qt's own widget dialogs and a fixed logical resolution: 15 twips per pixel.
            "QT_QPA_PLATFORM": "xcb",
            "QT_QPA_PLATFORMTHEME": "generic",
            "QT_FONT_DPI": "96",
            "QT_SCALE_FACTOR": "1",
            "QT_ENABLE_HIGHDPI_SCALING": "0",
        })
        # A sanitizer build reports leaks through the exit status; system libraries' own are not ours.
        suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
        env["LSAN_OPTIONS"] = ":".join(filter(None, [f"suppressions={suppressions}", env.get("LSAN_OPTIONS")]))
        return env

    def start(self):
        self.start_server()
        wm_log = open(os.path.join(self.out_dir, "openbox.log"), "w")
        self.processes.append(subprocess.Popen(["openbox", "--sm-disable"], stdout=wm_log, stderr=wm_log,
                                               env=self.env))
        wait_until(lambda: self.run(["xdotool", "get_num_desktops"], check=False).returncode == 0, 30,
                   "the window manager to start")

    def start_server(self, screen=SCREEN):
        read_end, write_end = os.pipe()
        log = open(os.path.join(self.out_dir, "xvfb.log"), "w")
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                 f"{screen[0]}x{screen[1]}x24", "-dpi", "96", "-nolisten", "tcp", "-noreset",
                                 "-fbdir", self.home],
                                pass_fds=(write_end,), stdout=log, stderr=log, env=self.env)
        self.processes.append(xvfb)
        os.close(write_end)
        display = b""
        deadline = time.monotonic() + 30
        while not display.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
            if not ready:
                raise Failure("Xvfb did not report its display within 30 s")
            chunk = os.read(read_end, 64)
            if not chunk:
                raise Failure("Xvfb ended before reporting its display (see xvfb.log)")
            display += chunk
        os.close(read_end)
        self.env["DISPLAY"] = ":" + display.decode().strip()

    def stop(self):
        for p in reversed(self.processes):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait(10)
        shutil.rmtree(self.home, ignore_errors=True)

    def run(self, args, check=True):
        result = subprocess.run(args, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
        if check and result.returncode != 0:
            raise Failure(f"{' '.join(args)} failed: {result.stderr.decode(errors='replace').strip()}")
        return result

    def xdotool(self, *args):
        self.run(["xdotool"] + [str(a) for a in args])

    def windows(self, pid):
        result = self.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "."], check=False)
        return [int(w) for w in result.stdout.split()]

    def title(self, window):
        """The window's caption, or None once it has gone."""
        result = self.run(["xdotool", "getwindowname", str(window)], check=False)
        return result.stdout.decode().rstrip("\n") if result.returncode == 0 else None

    def geometry(self, window):
        """Client area on the screen: x, y, width, height."""
        info = {}
        for line in self.run(["xwininfo", "-id", str(window)]).stdout.decode().splitlines():
            key, _, value = line.strip().partition(":")
            info[key] = value.strip()
        return (int(info["Absolute upper-left X"]), int(info["Absolute upper-left Y"]), int(info["Width"]),
                int(info["Height"]))

    def frame_extents(self, window):
        """Left, right, top and bottom of the frame the window manager adds."""
        out = self.run(["xprop", "-id", str(window), "_NET_FRAME_EXTENTS"]).stdout.decode()
        if "=" not in out:
            return (0, 0, 0, 0)
        return tuple(int(v) for v in out.split("=", 1)[1].split(","))

    def framebuffer(self):
        """The screen as the server shows it. Unlike a capture of the root window, this holds
        what lies below a shaped window's cut-away parts."""
        with open(os.path.join(self.home, "Xvfb_screen0"), "rb") as f:
            return read_xwd(f.read())

    def focused(self):
        return int(self.run(["xdotool", "getwindowfocus", "-f"]).stdout.split()[0])

    def screenshot(self, name=None):
        """The screen as the root window holds it. When it is saved for a person to look at, the
        program's windows are painted in from their own contents, oldest first: under Xvfb the
        root shows the program's second and later windows black although they hold their pixels."""
        picture = read_xwd(self.run(["xwd", "-root", "-silent"]).stdout)
        if name:
            shown = Picture(picture.width, picture.height, picture.pixels)
            for window in sorted(self.windows(self.program_pid)) if self.program_pid else []:
                try:
                    x, y, _, _ = self.geometry(window)
                    shown.paste(read_xwd(self.run(["xwd", "-id", str(window), "-silent"]).stdout), x, y)
                except Failure:
                    continue  # gone meanwhile
            shown.save_png(os.path.join(self.out_dir, name))
        return picture


def write_choices(env, show_outline):
    """The choices the program remembers, written where it reads them at start-up."""
    folder = os.path.join(env["XDG_CONFIG_HOME"], "tesmar-gyrano")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "tesmar-gyrano.conf"), "w") as f:
        f.write(f"[General]\nShowOutline={'true' if show_outline else 'false'}\n")


def wait_until(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {seconds} s waiting for {what}")
        time.sleep(0.1)


def compare(picture, expected, what, limit=10):
    """expected maps (x, y) in the picture to a colour; reports the first few differences."""
    wrong = [(xy, picture.at(*xy), colour) for xy, colour in expected.items() if picture.at(*xy) != colour]
    if wrong:
        listed = ", ".join(f"{xy} is {got} not {want}" for xy, got, want in wrong[:limit])
        raise Failure(f"{what}: {len(wrong)} of {len(expected)} pixels differ: {listed}")


# ---- The scenario.

class Session:
    def __init__(self, desktop, exe, out_dir):
        self.d = desktop
        self.exe = exe
        self.out_dir = out_dir
        # The saved pictures stay for a person to look at, until the next run.
        self.work = os.path.join(out_dir, "work")
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)
        self.app = None
        self.main = None

    def log(self, text):
        print(f"[{time.strftime('%H:%M:%S')}] {text}", flush=True)

    # Positions on the screen.
    def client_top_left(self):
        x, y, _, _ = self.d.geometry(self.main)
        return x, y + self.menu_height

    def at(self, rect_twips, origin=None):
        ox, oy = origin if origin else self.client_top_left()
        cx, cy = centre_of(rect_twips)
        return ox + cx, oy + cy

    def progress_band_top(self):
        x, y, _, h = self.d.geometry(self.main)
        return x, y + h - sum(px(t) for t in BOTTOM_BANDS)

    def viewport(self):
        """The canvas viewport on the screen: x, y, width, height."""
        cx, cy = self.client_top_left()
        _, _, w, h = self.d.geometry(self.main)
        left, right, top, bottom = self.d.frame_extents(self.main)
        outer_w, outer_h = w + left + right, h + top + bottom
        vx, vy = px(VIEWPORT[0]), px(VIEWPORT[1])
        return (cx + vx, cy + vy, px(outer_w * TWIPS_PER_PIXEL - VIEWPORT[0] - VIEWPORT_MARGINS[0]),
                px(outer_h * TWIPS_PER_PIXEL - VIEWPORT[1] - VIEWPORT_MARGINS[1]))

    def covered(self, x, y):
        """Whether another window of the program (with its frame) lies over this point."""
        for w in self.others:
            wx, wy, ww, wh = w
            if wx <= x < wx + ww and wy <= y < wy + wh:
                return True
        return False

    def note_other_windows(self):
        self.others = []
        for w in self.d.windows(self.app.pid):
            if w == self.main:
                continue
            try:
                x, y, ww, wh = self.d.geometry(w)
                left, right, top, bottom = self.d.frame_extents(w)
            except Failure:
                continue  # gone meanwhile
            self.others.append((x - left, y - top, ww + left + right, wh + top + bottom))

    def new_window(self, known, title, what):
        """Waits for a window that was not there before, with the given caption."""
        def found():
            fresh = [w for w in self.d.windows(self.app.pid) if w not in known and self.d.title(w) == title]
            return fresh[0] if fresh else None
        return wait_until(found, 30, f"{what} captioned {title!r}")

    def wait_focus(self, window, what):
        wait_until(lambda: self.d.focused() == window, 30, f"the focus in {what}")

    def expect_canvas(self, canvas_left, canvas_top, drawing_size, colours):
        """Expected colours of the visible, unobstructed drawing area: colours maps drawing-area
        pixels to colours over a white background."""
        vx, vy, vw, vh = self.viewport()
        dw, dh = drawing_size
        expected = {}
        for sy in range(vy, vy + vh):
            for sx in range(vx, vx + vw):
                ax = sx - vx - canvas_left - CANVAS_BORDER
                ay = sy - vy - canvas_top - CANVAS_BORDER
                if 0 <= ax < dw and 0 <= ay < dh and not self.covered(sx, sy):
                    expected[(sx, sy)] = colours.get((ax, ay), WHITE)
        return expected

    def progress_blank(self, shot):
        bx, by = self.progress_band_top()
        x, y, w, h = (px(v) for v in PROGRESS_BOX)
        return all(shot.at(bx + x + i, by + y + j) == WHITE
                   for j in range(CANVAS_BORDER, h - CANVAS_BORDER) for i in range(CANVAS_BORDER, w - CANVAS_BORDER))

    def wait_for_drawing(self, expect, name):
        """A run has ended when the canvas shows the whole curve and the progress box is cleared.
        expect() gives the expected pixels; it is asked again at each look, after the other
        windows are noted afresh, since a window that follows the main one may still be moving."""
        state = {}

        def done():
            self.note_other_windows()
            expected = expect()
            shot = self.d.screenshot()
            state["shot"], state["expected"] = shot, expected
            return self.progress_blank(shot) and all(shot.at(*xy) == c for xy, c in expected.items())

        try:
            wait_until(done, 60, f"the drawing of {name}")
        except Failure:
            state["shot"].save_png(os.path.join(self.out_dir, "failed-" + name.replace(" ", "-") + ".png"))
            compare(state["shot"], state["expected"], f"canvas after {name}")
            raise
        return state["shot"]

    def start_plain(self, log_name="program.log"):
        """Starts the program without arguments and waits for both windows; returns the first
        screenshot."""
        self.launch(None, log_name)

        # 1. Both windows mapped, with their captions.
        def both():
            titles = {self.d.title(w): w for w in self.d.windows(self.app.pid)}
            if "Tesmar Gyrano - New.bmp" in titles and "Colors" in titles:
                return titles
            return None
        titles = wait_until(both, 60, "the main window and the Colors window")
        self.main = titles["Tesmar Gyrano - New.bmp"]
        self.log("main window and Colors window mapped")

        # The client area starts with the menu bar; the left band begins 600 twips below it.
        x, y, w, h = self.d.geometry(self.main)
        band = ole_to_rgb(0xFFC0C0)
        found = {}

        def band_shown():
            found["shot"] = shot = self.d.screenshot()
            found["row"] = next((row for row in range(y, y + h) if shot.at(x + 4, row) == band), None)
            return found["row"] is not None
        wait_until(band_shown, 30, "the left band to be painted")
        self.menu_height = found["row"] - y - px(LEFT_BAND_TOP)
        self.log(f"main window client {w}x{h} at {x},{y}; menu bar {self.menu_height} px")
        self.note_other_windows()
        return found["shot"]

    def play(self):
        self.run()
        self.run_with_files()

    def without_display(self):
        """--help and --version answer without a display; with none, the program says so in one
        line and ends with status 1, instead of aborting in Qt."""
        env = {k: v for k, v in self.d.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        run = lambda *args: subprocess.run([self.exe, *args], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                           timeout=30, text=True)
        shown = run("--help")
        if shown.returncode != 0 or "Usage:" not in shown.stdout or "--version" not in shown.stdout:
            raise Failure(f"--help without a display: status {shown.returncode}, {shown.stdout!r} {shown.stderr!r}")
        version = run("--version")
        if version.returncode != 0 or not version.stdout.startswith("Tesmar Gyrano "):
            raise Failure(f"--version without a display: status {version.returncode}, {version.stdout!r}")
        bare = run()
        lines = bare.stderr.splitlines()
        if bare.returncode != 1 or len(lines) != 1 or "no display" not in lines[0]:
            raise Failure(f"no display: status {bare.returncode}, {bare.stderr!r}")
        two = run("a.bmp", "b.bmp")
        if two.returncode != 1 or "Only one file can be opened" not in two.stderr or "Usage:" not in two.stderr:
            raise Failure(f"two files: status {two.returncode}, {two.stderr!r}")
        self.log("--help, --version, two files and no display answered in the terminal")

    def run(self):
        self.without_display()
        self.log(f"display {self.d.env['DISPLAY']}")
        # The canvas is checked pixel for pixel here; the outline over it has a test of its own.
        write_choices(self.d.env, show_outline=False)
        shot = self.start_plain()
        shot.save_png(os.path.join(self.out_dir, "01-started.png"))
        x, y, w, h = self.d.geometry(self.main)

        # The tip of Start is a balloon even without a compositor: nothing around it turns black.
        tip_colour = ole_to_rgb(0xEC6842)
        sx, sy = self.at(START_BUTTON)
        before = self.d.framebuffer()
        self.d.xdotool("mousemove", sx, sy)
        found = {}

        def tip_shown():
            frame = self.d.framebuffer()
            found["tip"] = [(i, j) for j in range(sy, min(sy + 120, frame.height))
                            for i in range(max(0, sx - 120), min(sx + 120, frame.width))
                            if frame.at(i, j) == tip_colour]
            found["frame"] = frame
            return len(found["tip"]) > 300
        wait_until(tip_shown, 30, "the tooltip of Start")
        frame = found["frame"]
        xs, ys = [p[0] for p in found["tip"]], [p[1] for p in found["tip"]]
        # The pointer's own arrow is black too.
        arrow = lambda i, j: sx <= i < sx + 16 and sy <= j < sy + 24
        blackened = [(i, j) for j in range(min(ys) - 8, max(ys) + 3) for i in range(min(xs) - 3, max(xs) + 4)
                     if frame.at(i, j) == BLACK and before.at(i, j) != BLACK and not arrow(i, j)]
        if blackened:
            frame.save_png(os.path.join(self.out_dir, "failed-tooltip.png"))
            raise Failure(f"the tooltip stands on black: {len(blackened)} pixels, first {blackened[:5]}")
        frame.crop(min(xs) - 40, min(ys) - 40, max(xs) - min(xs) + 80, max(ys) - min(ys) + 60).save_png(
            os.path.join(self.out_dir, "01-tooltip.png"))
        self.d.xdotool("mousemove", 0, 0)
        wait_until(lambda: self.d.framebuffer().at(sx, sy + 30) == before.at(sx, sy + 30), 30, "the tooltip to go")
        self.log("the tooltip of Start is a balloon on the window below")

        # Taken off the screen behind the program's back, the Colors window comes back with the pen
        # colour button. (Openbox minimises it together with the main window, so that is no test.)
        colors = next(w for w in self.d.windows(self.app.pid) if self.d.title(w) == "Colors")
        self.d.xdotool("windowunmap", "--sync", colors)
        wait_until(lambda: colors not in self.d.windows(self.app.pid), 30, "the Colors window to go")
        self.d.xdotool("mousemove", *self.at(PEN_COLOUR_BUTTON), "click", 1, "mousemove", 0, 0)
        wait_until(lambda: colors in self.d.windows(self.app.pid), 30, "the pen colour button to restore Colors")
        self.log("the pen colour button brought the Colors window back")

        # 2. One step of the graphic-level bar: a click on its left arrow (the Colors window may
        # cover the right one). The first status panel, empty until then, shows the new level.
        bx, by = self.progress_band_top()
        gx, gy, gw, gh = (px(v) for v in GRAPHIC_LEVEL_BAR)
        status_top = y + h - px(BOTTOM_BANDS[0])
        panel = lambda s: s.crop(x, status_top, w // 4, px(BOTTOM_BANDS[0])).pixels
        before = panel(shot)
        self.d.xdotool("mousemove", bx + gx + gh // 2, by + gy + gh // 2, "click", 1)
        wait_until(lambda: panel(self.d.screenshot()) != before, 30, "the graphic level to change")
        self.log("graphic-level bar moved")
        # The bar takes the keyboard from Tab only: a click into the pen width box, then four
        # Tabs. Right, Right, Left then take it from 11 to 12 through the real X server, as the
        # thumb moves. Reversed keys would leave it at 10, and the curve below would not match.
        self.wait_focus(self.main, "the main window")
        eleven = panel(self.d.screenshot())
        self.d.xdotool("mousemove", *self.at(PEN_WIDTH_BOX), "click", 1, "mousemove", 0, 0)
        self.d.xdotool("key", "Tab", "Tab", "Tab", "Tab", "Right", "Right", "Left")
        wait_until(lambda: panel(self.d.screenshot()) != eleven, 30, "the arrow keys to move the graphic level")
        level = 12.0
        self.log("Right, Right, Left on the graphic-level bar")

        # Then the pointer goes aside, so that no tooltip waits over the canvas.
        self.d.xdotool("mousemove", *self.at(START_BUTTON), "click", 1, "mousemove", 0, 0)
        drawing = tuple(px(v) - 2 * CANVAS_BORDER for v in VIEWPORT_DESIGN_SIZE)
        first_curve = curve_pixels(50, 32, 10, level, CENTRE)
        colours = {xy: BLACK for xy in first_curve}
        self.wait_for_drawing(lambda: self.expect_canvas(0, 0, drawing, colours), "the first curve")
        self.d.screenshot("02-first-curve.png")
        self.log("first run drawn")

        # Ctrl+S opens the save dialog; a file name typed there and Return save the picture.
        self.wait_focus(self.main, "the main window")
        known = self.d.windows(self.app.pid)
        self.d.xdotool("key", "--clearmodifiers", "ctrl+s")
        dialog = self.new_window(known, "Save As", "the save dialog")
        self.wait_focus(dialog, "the save dialog")
        self.d.screenshot("03-save-dialog.png")
        self.d.xdotool("key", "--clearmodifiers", "ctrl+a")
        self.d.xdotool("type", "--delay", "40", "first.bmp")
        self.d.xdotool("key", "Return")
        saved = os.path.join(self.work, "first.bmp")
        wait_until(lambda: os.path.exists(saved) and self.d.title(self.main) == "Tesmar Gyrano - " + saved, 30,
                   "the picture to be saved and named in the caption")
        self.log("saved " + saved)

        # 3. The saved picture is the curve, pixel for pixel.
        bmp = read_bmp(saved)
        if (bmp.width, bmp.height) != drawing:
            raise Failure(f"saved picture is {bmp.width}x{bmp.height}, not {drawing[0]}x{drawing[1]}")
        compare(bmp, {(i, j): colours.get((i, j), WHITE) for j in range(bmp.height) for i in range(bmp.width)},
                "saved picture")
        self.log(f"saved picture matches the curve ({len(first_curve)} pixels)")

        # 4. Resize through the dialog: Alt+T, Z, then the two fields and Return.
        self.wait_focus(self.main, "the main window")
        known = self.d.windows(self.app.pid)
        self.d.xdotool("key", "--clearmodifiers", "alt+t")
        self.d.xdotool("key", "z")
        resize = self.new_window(known, " ", "the Resize dialog")
        self.wait_focus(resize, "the Resize dialog")
        # The fields take digits only, so the old text is selected with Home and Shift+End.
        self.d.xdotool("key", "Home", "shift+End")
        self.d.xdotool("type", "--delay", "40", "1200")
        self.d.xdotool("key", "Tab")
        self.d.xdotool("type", "--delay", "40", "900")
        self.d.screenshot("04-resize-dialog.png")
        self.d.xdotool("key", "Return")
        wait_until(lambda: resize not in self.d.windows(self.app.pid), 30, "the Resize dialog to close")
        drawing = (1200, 900)  # the fields give the drawing area; the border comes on top
        self.note_other_windows()
        self.wait_for_drawing(lambda: self.expect_canvas(0, 0, drawing, colours), "the resized canvas")
        self.log("canvas resized to 1200 x 900")

        # Drag the canvas up and to the left with the left button.
        vx, vy, vw, vh = self.viewport()
        start = (vx + vw // 2, vy + vh // 2)
        steps, dx, dy = 12, -5, -4
        self.d.xdotool("mousemove", *start)
        self.d.xdotool("mousedown", 1)
        for _ in range(steps):
            self.d.xdotool("mousemove_relative", "--", dx, dy)
            time.sleep(0.03)
        self.d.xdotool("mouseup", 1)
        moved = (steps * dx, steps * dy)
        self.wait_for_drawing(lambda: self.expect_canvas(moved[0], moved[1], drawing, colours), "the dragged canvas")
        self.d.screenshot("05-dragged.png")
        self.log(f"canvas dragged by {moved}")

        # Examples: Alt+T, A; Apply the first step of the first example, then OK.
        known = self.d.windows(self.app.pid)
        self.d.xdotool("key", "--clearmodifiers", "alt+t")
        self.d.xdotool("key", "a")
        examples = self.new_window(known, "Examples", "the Examples window")
        ex, ey, _, _ = self.d.geometry(examples)
        self.d.screenshot("06-examples.png")
        self.d.xdotool("mousemove", *self.at(EXAMPLES_APPLY, (ex, ey)), "click", 1)
        step = (120, -50, 10, 8388608)  # the catalogue's first step: width 1
        self.d.xdotool("mousemove", *self.at(EXAMPLES_OK, (ex, ey)), "click", 1)
        wait_until(lambda: examples not in self.d.windows(self.app.pid), 30, "the Examples window to close")
        self.note_other_windows()

        # Then the pointer goes aside, so that no tooltip waits over the canvas.
        self.d.xdotool("mousemove", *self.at(START_BUTTON), "click", 1, "mousemove", 0, 0)
        second = curve_pixels(step[0], step[1], step[2], level, CENTRE)
        for xy in second:
            colours[xy] = ole_to_rgb(step[3])
        self.wait_for_drawing(lambda: self.expect_canvas(moved[0], moved[1], drawing, colours), "the example's curve")
        self.d.screenshot("07-example-drawn.png")
        self.log(f"example drawn ({len(second)} pixels) where its geometry puts it")

        # A crash: the program killed outright, then started again. It first asks whether to
        # recover the drawing; Yes brings back the canvas, and the name it was saved under.
        self.app.kill()
        self.app.wait(30)
        self.log("program killed")
        app_log = open(os.path.join(self.out_dir, "program-recovered.log"), "w")
        self.app = subprocess.Popen([self.exe], cwd=self.work, env=self.d.env, stdout=app_log, stderr=app_log)
        self.d.processes.append(self.app)
        self.d.program_pid = self.app.pid
        question = self.new_window([], "Tesmar_Gyrano", "the recovery question")
        self.wait_focus(question, "the recovery question")
        self.d.screenshot("07a-recovery-question.png")
        self.d.xdotool("key", "--clearmodifiers", "alt+y")
        recovered = "Tesmar Gyrano - " + saved

        def recovered_windows():
            titles = {self.d.title(w): w for w in self.d.windows(self.app.pid)}
            return titles.get(recovered) if recovered in titles and "Colors" in titles else None
        self.main = wait_until(recovered_windows, 60, "the recovered drawing's caption and the Colors window")
        self.note_other_windows()
        self.wait_for_drawing(lambda: self.expect_canvas(0, 0, drawing, colours), "the recovered drawing")
        self.d.screenshot("07b-recovered.png")
        self.log("killed, started again, recovered: the canvas and its name are back")

        # 5. Close the window; Yes to the save question; the process ends with status 0.
        self.close("alt+y", "08-save-question.png")
        bmp = read_bmp(saved)
        if (bmp.width, bmp.height) != drawing:
            raise Failure(f"picture saved on closing is {bmp.width}x{bmp.height}")
        compare(bmp, {(i, j): colours.get((i, j), WHITE) for j in range(bmp.height) for i in range(bmp.width)},
                "picture saved on closing")
        self.log("closed with status 0; the picture saved on closing holds both curves")

    def launch(self, argument, log_name):
        """Starts the program with one command-line argument, or none."""
        app_log = open(os.path.join(self.out_dir, log_name), "w")
        self.app = subprocess.Popen([self.exe] + ([argument] if argument else []), cwd=self.work, env=self.d.env,
                                    stdout=app_log, stderr=app_log)
        self.d.processes.append(self.app)
        self.d.program_pid = self.app.pid

    def start_with(self, argument, main_title, log_name):
        """Starts the program with one command-line argument and waits for its windows."""
        self.launch(argument, log_name)

        def found():
            titles = {self.d.title(w): w for w in self.d.windows(self.app.pid)}
            return titles if main_title in titles and "Colors" in titles else None
        titles = wait_until(found, 60, f"the main window captioned {main_title!r}")
        self.main = titles[main_title]
        self.note_other_windows()

    def close(self, answer=None, shot=None):
        """Closes the main window, answering the save question if one is given, and expects the
        program to end with status 0."""
        self.wait_focus(self.main, "the main window")
        known = self.d.windows(self.app.pid)
        self.d.xdotool("key", "--clearmodifiers", "alt+F4")
        if answer:
            question = self.new_window(known, "Tesmar_Gyrano", "the save question")
            self.wait_focus(question, "the save question")
            if shot:
                self.d.screenshot(shot)
            self.d.xdotool("key", "--clearmodifiers", answer)
        try:
            status = self.app.wait(30)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end within 30 s of closing")
        if status != 0:
            raise Failure(f"the program ended with status {status}")

    def run_with_files(self):
        """6. A picture named on the command line is loaded at start, as Load would; a file that
        is no picture leaves the new picture and a message that says why."""
        picture = os.path.join(self.work, "first.bmp")
        bmp = read_bmp(picture)
        self.start_with(picture, "Tesmar Gyrano - " + picture, "program-file.log")
        colours = {(i, j): bmp.at(i, j) for j in range(bmp.height) for i in range(bmp.width)}
        self.wait_for_drawing(lambda: self.expect_canvas(0, 0, (bmp.width, bmp.height), colours), "the picture named at start")
        self.d.screenshot("09-started-with-file.png")
        self.log("started with " + picture)

        # A double click on the first radius's caption opens a field: 149 typed, then Return.
        x, y, w, h = self.d.geometry(self.main)
        band_top = y + h - px(BOTTOM_BANDS[0]) - px(BOTTOM_BANDS[1])
        self.d.xdotool("mousemove", x + px(20) + 40, band_top + px(20) + 6, "click", "--repeat", "2", "--delay",
                       "60", 1)
        time.sleep(0.5)
        self.d.xdotool("type", "--delay", "40", "149")
        self.d.screenshot("10-typed-value.png")
        self.d.xdotool("key", "Return")
        # Start draws R = 149 at graphic level 1, the level until the bar first moves.
        self.d.xdotool("mousemove", *self.at(START_BUTTON), "click", 1, "mousemove", 0, 0)
        for xy in curve_pixels(149, 32, 10, 1.0, CENTRE):
            colours[xy] = BLACK
        self.wait_for_drawing(lambda: self.expect_canvas(0, 0, (bmp.width, bmp.height), colours), "the typed radius")
        self.log("149 typed into the first radius; the run drew R = 149")

        # The Runs window, from the Tools menu, lists that run.
        known = self.d.windows(self.app.pid)
        self.d.xdotool("key", "--clearmodifiers", "alt+t")
        self.d.xdotool("key", "u")
        runs = self.new_window(known, "Runs", "the Runs window")
        self.wait_focus(runs, "the Runs window")
        self.d.screenshot("11-runs-window.png")
        self.d.xdotool("key", "--clearmodifiers", "alt+c")
        wait_until(lambda: runs not in self.d.windows(self.app.pid), 30, "the Runs window to close")
        # Escape closes it too, as it closes the dialogs.
        self.wait_focus(self.main, "the main window")
        known = self.d.windows(self.app.pid)
        self.d.xdotool("key", "--clearmodifiers", "alt+t")
        self.d.xdotool("key", "u")
        runs = self.new_window(known, "Runs", "the Runs window again")
        self.wait_focus(runs, "the Runs window")
        self.d.xdotool("key", "Escape")
        wait_until(lambda: runs not in self.d.windows(self.app.pid), 30, "Escape to close the Runs window")
        self.log("the Runs window closed with Alt+C, and again with Escape")
        self.close("alt+n")

        junk = os.path.join(self.work, "not-a-picture.bmp")
        with open(junk, "wb") as f:
            f.write(b"BM but nothing more")
        self.launch(junk, "program-junk.log")
        box = self.new_window([], "Tesmar_Gyrano", "the message about the file")
        self.wait_focus(box, "the message about the file")
        self.d.screenshot("12-file-refused.png")
        self.d.xdotool("key", "Return")
        titles = wait_until(lambda: [self.d.title(w) for w in self.d.windows(self.app.pid)
                                     if self.d.title(w) == "Tesmar Gyrano - New.bmp"], 30,
                            "the new picture after the refusal")
        self.main = [w for w in self.d.windows(self.app.pid) if self.d.title(w) == titles[0]][0]
        self.close()
        self.log("a file that is no picture was refused with a message; the new picture stayed")


def main(scenario=Session, doc=__doc__, desktop_kind=Desktop, tools=TOOLS):
    if len(sys.argv) != 3:
        print(doc)
        return 2
    exe, out_dir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    missing = [t for t in tools if shutil.which(t) is None]
    if missing:
        print(f"SKIPPED: {', '.join(missing)} not installed (./gyrano.sh test installs them)")
        return SKIP
    os.makedirs(out_dir, exist_ok=True)
    for old in os.listdir(out_dir):
        if old.endswith(".png"):
            os.remove(os.path.join(out_dir, old))
    desktop = desktop_kind(out_dir)
    try:
        desktop.start()
        scenario(desktop, exe, out_dir).play()
    except Exception as failure:  # a tool that hangs or breaks fails the test like a wrong pixel
        print(f"FAILED: {failure}")
        try:
            desktop.screenshot("failed.png")
        except Exception:
            pass
        return 1
    finally:
        desktop.stop()
    print("PASSED")
    return 0


if __name__ == "__main__":
    sys.exit(main())
